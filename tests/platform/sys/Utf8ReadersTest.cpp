// UTF-8 is decoded, cut and counted in platform/sys/TextCodec only: the sources hold no other
// reading of lead and continuation bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Whether a line tells lead and continuation bytes apart: it holds one of these once blanks are
// left out and letters are made small.
bool ReadsByHand(const std::string& line) {
    static const char* const kForms[] = {
        "&0xc0)==0x80", "&0xc0)!=0x80",                   // a continuation byte
        "&0xe0)==0xc0", "&0xf0)==0xe0", "&0xf8)==0xf0",  // lead bytes by their high bits
        ">>5)==0x6",    ">>4)==0xe",    ">>3)==0x1e",    // the same by shifts
        "0x3f>>",                                         // a lead byte's payload
    };
    std::string packed;
    for (char c : line)
        if (c != ' ' && c != '\t') packed += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return std::any_of(std::begin(kForms), std::end(kForms),
                       [&](const char* form) { return packed.find(form) != std::string::npos; });
}

// The forms the sources used before the one reader took their place.
TEST(Utf8Readers, TheCheckSeesEveryHandWrittenForm) {
    for (const char* line : {
             "while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;",
             "if ((next & 0xC0) != 0x80) good = false;",
             ": (lead & 0xE0) == 0xC0 ? 1",
             ": (lead & 0xF0) == 0xE0 ? 2",
             ": (lead & 0xf8) == 0xf0 ? 3",
             "const size_t extra = lead < 0x80 ? 0 : (lead >> 5) == 0x6 ? 1 : (lead >> 4) == 0xE ? 2 : 3;",
             "(lead >> 3) == 0x1E ? 3 : 4;",
             "char32_t c = extra == 0 ? lead : lead & (0x3F >> extra);",
         }) {
        EXPECT_TRUE(ReadsByHand(line)) << line;
    }
    for (const char* line : {"out += static_cast<char>(0xC0 | (c >> 6));", "if (c < 0x80) return 1;",
                             "const bool frame = marker >= 0xC0 && marker <= 0xCF;"}) {
        EXPECT_FALSE(ReadsByHand(line)) << line;
    }
}

TEST(Utf8Readers, NoSourceDecodesOrCutsUtf8ByHand) {
    const char* root = std::getenv("TAVLIN_SOURCE_DIR");
    ASSERT_NE(root, nullptr);
    const std::set<std::string> allowed = {
        "platform/sys/TextCodec.cpp",
        // A length code of the wire format that borrows UTF-8's form; no text.
        "library/common/ByteStream.cpp",
    };
    std::vector<std::string> found;
    size_t files = 0;
    for (const char* folder : {"platform", "library", "webadapter", "tavlin_client", "tools", "bench", "fuzz"}) {
        const fs::path top = fs::path(root) / folder;
        if (!fs::is_directory(top)) continue;
        for (const auto& entry : fs::recursive_directory_iterator(top)) {
            const std::string extension = entry.path().extension().string();
            if (!entry.is_regular_file() || (extension != ".cpp" && extension != ".h" && extension != ".c")) continue;
            const std::string name = entry.path().lexically_relative(root).generic_string();
            ++files;
            if (allowed.count(name)) continue;
            std::ifstream in(entry.path());
            std::string line;
            for (int number = 1; std::getline(in, line); ++number)
                if (ReadsByHand(line)) found.push_back(name + ":" + std::to_string(number) + ": " + line);
        }
    }
    EXPECT_GT(files, 100u);
    for (const std::string& place : found) ADD_FAILURE() << "UTF-8 read by hand (use platform/sys/TextCodec.h): " << place;
}

}  // namespace

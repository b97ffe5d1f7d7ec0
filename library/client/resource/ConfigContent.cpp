/*
 * Turns a configuration file on disk into an INI store and a flat list of the resources it names.
 * Read first loads the raw bytes and checks that they look like INI text, and only then builds the
 * store and collects the entries, so a damaged or foreign file gives null instead of an empty
 * configuration. The only shared state is a read counter kept separately for each thread, which
 * needs no lock.
 */
#include "library/client/resource/ConfigContent.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string_view>

#include "library/common/ConfigSectionType.h"
#include "library/common/IniConfig.h"
#include "library/common/Logger.h"

namespace tavlin {

namespace {

thread_local size_t tReads = 0;

// The item-part words in the order their entries are listed.
constexpr const char* kSectionWords[] = {"Bone", "Mesh", "Animation", "Texture", "Bounding", "Cfg", "Camera"};

// The file's bytes, or nothing when it is no regular, readable file.
std::optional<std::string> ReadBytes(const std::string& path) {
    // With the error code a missing or unreachable path gives false here instead of throwing.
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) return std::nullopt;
    std::ifstream file(path, std::ios::binary);
    if (!file) return std::nullopt;
    std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // A read that broke off midway is discarded, so a truncated text is not taken for the whole
    // file.
    if (file.bad()) return std::nullopt;
    return bytes;
}

std::string_view Trimmed(std::string_view line) {
    constexpr std::string_view kBlanks = " \t\r";
    const size_t first = line.find_first_not_of(kBlanks);
    if (first == std::string_view::npos) return {};
    // For "  [Bone]\r" the first kept index is 2 and the last 7, giving length 6 and "[Bone]".
    // Dropping "\r" matters for files with Windows line ends, whose headers would otherwise not
    // end in "]".
    return line.substr(first, line.find_last_not_of(kBlanks) - first + 1);
}

// INI text of at least one section: no zero byte, and every line blank, a comment, a section
// header or a key with "=" inside a section. Binary junk and an HTML page fail.
bool IsConfigText(std::string_view text) {
    constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    if (text.find('\0') != std::string_view::npos) return false;
    // A leading byte order mark would hide the "[" of the first header and make the file fail.
    if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark) text.remove_prefix(kByteOrderMark.size());
    bool inSection = false;
    while (!text.empty()) {
        const size_t end = std::min(text.find('\n'), text.size());
        const std::string_view line = Trimmed(text.substr(0, end));
        // A last line without a newline has end equal to the size: for "a=1" that is 3, and end +
        // 1 would be 4, past the end, so it is capped at 3.
        text.remove_prefix(std::min(end + 1, text.size()));
        if (line.empty() || line.front() == ';' || line.front() == '#') continue;
        if (line.front() == '[') {
            if (line.back() != ']') return false;
            inSection = true;
        } else if (!inSection || line.find('=') == std::string_view::npos) {
            return false;
        }
    }
    // Empty text, or text of comments alone, gets this far without a header and is refused.
    return inSection;
}

}  // namespace

std::shared_ptr<ConfigContent> ConfigContent::Read(const std::string& name, const std::string& path,
                                                   const ConfigSectionType& words) {
    // Counted before the file is opened, so missing and rejected files count as well.
    ++tReads;
    const std::optional<std::string> bytes = ReadBytes(path);
    if (!bytes) return nullptr;
    if (!IsConfigText(*bytes)) {
        TV_LOG_ERROR("no configuration text " << TV_NV(path));
        return nullptr;
    }
    // The store is built from the path, not from the bytes just checked, which serve the check
    // alone.
    auto content = std::make_shared<ConfigContent>(name, std::make_unique<IniConfig>(path));
    content->ReadEntries(words);
    return content;
}

size_t ConfigContent::ReadsOnThisThread() { return tReads; }

ConfigContent::ConfigContent(std::string name, std::unique_ptr<IniConfig> store)
    : mStore(std::move(store)), mName(std::move(name)) {}

ConfigContent::~ConfigContent() = default;

void ConfigContent::ReadEntries(const ConfigSectionType& words) {
    std::vector<std::string> keys;
    for (const char* word : kSectionWords) {
        mStore->GetKeys(word, keys);
        const int32_t type = words.GetType(word);
        for (const std::string& key : keys) {
            // A key listed under two words gives two entries, each with the type and value of its
            // own section.
            mEntries.push_back({type, key, mStore->GetString(word, key.c_str(), "")});
        }
    }
}

}  // namespace tavlin

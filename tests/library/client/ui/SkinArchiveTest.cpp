/*
 * Checks that a skin archive replaces its target folder as a whole or leaves it untouched. Each
 * fixture test starts with a folder holding an old picture, writes an archive beside it and
 * unpacks that; the old picture's presence then tells whether the folder was replaced. Picture
 * names are checked on their own at the end.
 */
#include "library/client/ui/SkinArchive.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/library/client/ui/SkinArchiveWriter.h"
#include "tests/support/TempFolder.h"

namespace {

namespace fs = std::filesystem;
using tavlin::test::ZipEntry;

class SkinArchiveTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The folder already holds a skin that a refused archive must leave alone.
        fs::create_directories(mRoot.File("skin"));
        // The temporary stream closes at the end of the statement, so the file is complete before
        // a test reads it.
        std::ofstream(mRoot.File("skin/1.png")) << "old";
    }

    // A missing file reads as an empty string, which differs from the contents the tests expect.
    std::string ReadFile(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    tavlin::test::TempFolder mRoot{"tavlin-skinarchive"};
};

TEST_F(SkinArchiveTest, UnpacksPicturesIntoTheFolderWhole) {
    tavlin::test::WriteZip(mRoot.File("skin.urf"), {{"111.png", "a"}, {"29.BMP", "bb"}});
    std::string error;
    ASSERT_TRUE(tavlin::UnpackSkinArchive(mRoot.File("skin.urf"), mRoot.File("skin"), error)) << error;
    EXPECT_EQ(ReadFile(mRoot.File("skin/111.png")), "a");
    EXPECT_EQ(ReadFile(mRoot.File("skin/29.BMP")), "bb");
    EXPECT_FALSE(fs::exists(mRoot.File("skin/1.png")));
    // Two entries, the archive and the skin folder, mean that no working folder was left beside
    // them.
    EXPECT_EQ(std::distance(fs::directory_iterator(mRoot.Path()), fs::directory_iterator()), 2);
}

TEST_F(SkinArchiveTest, RefusesHostileArchivesAndKeepsTheFolder) {
    const std::string big(9u << 20, 'x');
    // One reason for refusal per archive: a path that climbs out, an absolute path, a symbolic
    // link, a picture of 9 MiB (9,437,184 bytes), a name that is no picture, and a folder. The
    // first archive opens with a good picture, so a bad later entry must undo the whole unpacking.
    const std::vector<std::vector<ZipEntry>> cases = {
        {{"111.png", "a"}, {"../112.png", "b"}},
        {{"/tmp/113.png", "c"}},
        {{"114.png", "", AE_IFLNK, "/etc/passwd"}},
        {{"115.png", big}},
        {{"readme.txt", "d"}},
        {{"sub/", "", AE_IFDIR}},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        tavlin::test::WriteZip(mRoot.File("skin.urf"), cases[i]);
        std::string error;
        EXPECT_FALSE(tavlin::UnpackSkinArchive(mRoot.File("skin.urf"), mRoot.File("skin"), error)) << i;
        EXPECT_FALSE(error.empty()) << i;
        EXPECT_EQ(ReadFile(mRoot.File("skin/1.png")), "old") << i;
        EXPECT_EQ(std::distance(fs::directory_iterator(mRoot.Path()), fs::directory_iterator()), 2) << i;
    }
}

TEST_F(SkinArchiveTest, RefusesArchivesOverTheLimits) {
    tavlin::test::WriteZip(mRoot.File("skin.urf"), {{"1.png", "a"}, {"2.png", "b"}, {"3.png", "c"}});
    std::string error;
    // Three pictures against a limit of two entries.
    EXPECT_FALSE(tavlin::UnpackSkinArchive(mRoot.File("skin.urf"), mRoot.File("skin"), error, {8u << 20, 64u << 20, 2}));
    // The pictures hold 3 bytes together, yet the zip file around them is larger than 100: its
    // headers take at least 76 bytes per entry.
    EXPECT_FALSE(tavlin::UnpackSkinArchive(mRoot.File("skin.urf"), mRoot.File("skin"), error, {8u << 20, 100, 4096}));
    EXPECT_FALSE(tavlin::UnpackSkinArchive(mRoot.File("missing.urf"), mRoot.File("skin"), error));
    std::ofstream(mRoot.File("junk.urf")) << "not a zip";
    EXPECT_FALSE(tavlin::UnpackSkinArchive(mRoot.File("junk.urf"), mRoot.File("skin"), error));
    EXPECT_EQ(ReadFile(mRoot.File("skin/1.png")), "old");
}

TEST(SkinPictureName, AcceptsOnlyElementPictures) {
    for (const char* name : {"29.png", "111.PNG", "7.bmp", "8.jpg", "9.gif", "10.dds"}) {
        EXPECT_TRUE(tavlin::IsSkinPictureName(name)) << name;
    }
    // A name must be digits followed directly by one picture extension, with no path around it.
    // The last one is refused for its ten digits, although 1234567890 would still fit in an
    // int32_t.
    for (const char* name : {".png", "a.png", "1.txt", "1", "1.png/", "../1.png", "1.png.exe", "1234567890.png"}) {
        EXPECT_FALSE(tavlin::IsSkinPictureName(name)) << name;
    }
}

}  // namespace

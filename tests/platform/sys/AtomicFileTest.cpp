#include "platform/sys/AtomicFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "tests/support/TempFolder.h"

namespace {

namespace fs = std::filesystem;

class AtomicFileTest : public ::testing::Test {
protected:
    std::string Read() const {
        std::ifstream in(mPath);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    size_t Entries() const { return size_t(std::distance(fs::directory_iterator(mFolder.Path()), {})); }

    tavlin::test::TempFolder mFolder{"tavlin-atomic-test"};
    std::string mPath = mFolder.File("file.txt");
};

TEST_F(AtomicFileTest, ALinkAtThePathIsReplacedAndItsTargetLeftAlone) {
    const std::string elsewhere = mFolder.File("elsewhere.txt");
    ASSERT_TRUE(sys::WriteFileAtomic(elsewhere, "kept", 4));
    fs::create_symlink(elsewhere, mPath);
    ASSERT_TRUE(sys::WriteFileAtomic(mPath, "new", 3));
    EXPECT_FALSE(fs::is_symlink(mPath));
    EXPECT_EQ(Read(), "new");
    std::ifstream target(elsewhere);
    std::string text;
    target >> text;
    EXPECT_EQ(text, "kept");
}

TEST_F(AtomicFileTest, ReplacesWholeKeepingThePermissions) {
    ASSERT_TRUE(sys::WriteFileAtomic(mPath, "old", 3));
    fs::permissions(mPath, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    sys::AtomicFile file(mPath);
    ASSERT_TRUE(file.IsOpen());
    ASSERT_TRUE(file.Write("new ", 4));
    ASSERT_TRUE(file.Write("text", 4));
    EXPECT_EQ(Read(), "old");  // nothing changes before the commit
    ASSERT_TRUE(file.Commit());
    EXPECT_EQ(Read(), "new text");
    EXPECT_EQ(fs::status(mPath).permissions(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(Entries(), 1u);  // no temporary file left
}

TEST_F(AtomicFileTest, WithoutACommitNothingChangesAndNothingStays) {
    ASSERT_TRUE(sys::WriteFileAtomic(mPath, "kept", 4));
    {
        sys::AtomicFile file(mPath);
        ASSERT_TRUE(file.Write("lost", 4));
    }
    EXPECT_EQ(Read(), "kept");
    EXPECT_EQ(Entries(), 1u);
    sys::AtomicFile elsewhere(mFolder.File("missing/file.txt"));
    EXPECT_FALSE(elsewhere.IsOpen());
    EXPECT_FALSE(elsewhere.Write("x", 1));
    EXPECT_FALSE(elsewhere.Commit());
    EXPECT_FALSE(fs::exists(mFolder.File("missing")));
}

}  // namespace

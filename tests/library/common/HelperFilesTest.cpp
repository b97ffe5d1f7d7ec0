/*
 * Checks the file functions of Helper against real files in a temporary folder: existence and
 * size, reading, creating folders, locks and temporary names. Write places a file there and
 * returns its path for the call under test. Failures are checked by return value and, for the
 * folder functions, by the error they log.
 */
#include <gtest/gtest.h>

#include <sys/file.h>

#include <filesystem>
#include <fstream>

#include <fcntl.h>
#include <unistd.h>

#include "library/common/Helper.h"
#include "tests/library/common/LogCapture.h"
#include "tests/support/TempFolder.h"

namespace tavlin {
namespace {

namespace fs = std::filesystem;

class HelperFilesTest : public ::testing::Test {
protected:
    test::TempFolder temp{"helper-files"};
    fs::path folder = temp.Path();

    std::string Write(const std::string& name, const std::string& bytes) {
        const std::string path = (folder / name).string();
        // The temporary stream is closed when the statement ends, so the bytes are on file before
        // the path is returned.
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

};

TEST_F(HelperFilesTest, ExistenceAndSizeOfFiles) {
    const std::string path = Write("a.bin", std::string(5, 'x'));
    EXPECT_TRUE(Helper::IsFileExist(path));
    EXPECT_EQ(Helper::GetFileSize(path), 5u);
    EXPECT_FALSE(Helper::IsFileExist((folder / "missing").string()));
    EXPECT_EQ(Helper::GetFileSize((folder / "missing").string()), 0u);
    EXPECT_FALSE(Helper::IsFileExist(folder.string()));  // a folder is not a file
}

TEST_F(HelperFilesTest, LoadFileBlockReadsEveryByte) {
    // The explicit length keeps the bytes after the embedded zero, where a plain C string would
    // end after "a". The block starts with six bytes, so it must also shrink to four.
    const std::string bytes("a\0b\xff", 4);
    std::vector<uint8_t> block{9, 9, 9, 9, 9, 9};
    ASSERT_TRUE(Helper::LoadFileBlock(Write("b.bin", bytes), block));
    EXPECT_EQ(block, (std::vector<uint8_t>{'a', 0, 'b', 0xff}));
    EXPECT_FALSE(Helper::LoadFileBlock((folder / "missing").string(), block));
    EXPECT_FALSE(Helper::LoadFileBlock(folder.string(), block));
}

TEST_F(HelperFilesTest, CreateDirectoryAcceptsAnExistingFolderWithoutALogLine) {
    test::LogCapture log;
    const std::string path = (folder / "one").string();
    EXPECT_TRUE(Helper::CreateDirectoryA(path));
    EXPECT_TRUE(Helper::CreateDirectoryA(path));
    EXPECT_TRUE(log.Lines().empty());
    // Creates a single level only: "no" doesn't exist, so "such" can't be made inside it.
    EXPECT_FALSE(Helper::CreateDirectoryA((folder / "no" / "such").string()));
    EXPECT_TRUE(log.Has(LogLevel::Error, "cannot create directory: "));
}

TEST_F(HelperFilesTest, CreateAppDirectoryMakesEveryLevel) {
    // Both slash forms separate levels, so "x\y/z" makes three nested folders. The base folder is
    // passed with its closing slash.
    EXPECT_TRUE(Helper::CreateAppDirectory("x\\y/z", folder.string() + "/"));
    EXPECT_TRUE(fs::is_directory(folder / "x" / "y" / "z"));
    test::LogCapture log;
    Write("file", "");
    // "file" is an ordinary file, so no folder can be made below it, and the log names the
    // relative path.
    EXPECT_FALSE(Helper::CreateAppDirectory("file/sub", folder.string() + "/"));
    EXPECT_TRUE(log.Has(LogLevel::Error, "cannot create directory: file/sub"));
}

TEST_F(HelperFilesTest, FileInUse) {
    EXPECT_FALSE(Helper::IsFileInUse(""));
    // A file that can't be opened counts as in use, even when it is missing, whereas an empty path
    // does not.
    EXPECT_TRUE(Helper::IsFileInUse((folder / "missing").string()));
    const std::string path = Write("c.bin", "c");
    EXPECT_FALSE(Helper::IsFileInUse(path));
    const int holder = ::open(path.c_str(), O_RDONLY);
    // A flock lock belongs to the open descriptor, not to the process, so the check's own open of
    // the same file collides with it even within this test.
    ASSERT_EQ(::flock(holder, LOCK_EX), 0);
    EXPECT_TRUE(Helper::IsFileInUse(path));
    ::close(holder);
}

TEST_F(HelperFilesTest, TempFileNamesAreNewEmptyFiles) {
    std::string first, second;
    ASSERT_TRUE(Helper::GetTempFileNameA(first));
    ASSERT_TRUE(Helper::GetTempFileNameA(second));
    EXPECT_NE(first, second);
    EXPECT_EQ(fs::path(first).filename().string().rfind("tv", 0), 0u);
    EXPECT_TRUE(fs::exists(first));
    EXPECT_EQ(fs::file_size(first), 0u);
    // The call creates the file along with the name, so removing it is left to the caller.
    fs::remove(first);
    fs::remove(second);
}

}  // namespace
}  // namespace tavlin

/*
 * Checks that the temporary folder is private to its owner and that file names are either created
 * uniquely or merely formed from a given number.
 */
#include "platform/sys/TempFile.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "tests/platform/sys/PrivateEnv.h"

namespace {

TEST(TempFile, PrivateFolderAndCreatedUniqueNames) {
    PrivateEnv env;
    std::string folder = sys::GetTempPath();
    ASSERT_EQ(folder, env.Root() + "run/tavlin/tmp/");
    struct stat info {};
    ASSERT_EQ(::stat(folder.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    // Number 0 asks for a fresh name and creates the file, which keeps the second call from
    // returning the same one.
    std::string a = sys::GetTempFileNameA(folder, "tv", 0);
    std::string b = sys::GetTempFileNameA(folder, "tv", 0);
    ASSERT_FALSE(a.empty());
    EXPECT_NE(a, b);
    EXPECT_TRUE(std::filesystem::exists(a));
    EXPECT_EQ(std::filesystem::path(a).filename().string().substr(0, 2), "tv");
    EXPECT_EQ(std::filesystem::path(a).extension(), ".tmp");
}

TEST(TempFile, GivenNumberFormsNameOnly) {
    PrivateEnv env;
    std::string name = sys::GetTempFileNameA("/some/dir", "tavlin", 0x1A2B);
    // The prefix is cut to three characters, the number is written in hexadecimal, and the missing
    // '/' is added.
    EXPECT_EQ(name, "/some/dir/tav1A2B.tmp");
    EXPECT_FALSE(std::filesystem::exists(name));
}

}  // namespace

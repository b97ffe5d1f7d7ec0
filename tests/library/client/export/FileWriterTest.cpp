#include "library/client/export/FileWriter.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "GifTestSupport.h"

namespace tavlin {
namespace {

TEST(FileWriterTest, WritesWholeFileAndLeavesNoTemporary) {
    test::TempFolder folder;
    FileWriter writer;
    const std::string path = folder.Path() + "/a.gif";
    ASSERT_TRUE(writer.Write(path, "GIF89a", 6));
    EXPECT_EQ(test::ReadFile(path), "GIF89a");
    EXPECT_TRUE(writer.CheckLastWrite(path));
    size_t files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder.Path())) ++files;
    EXPECT_EQ(files, 1u);
}

TEST(FileWriterTest, MissingFolderFailsAndIsRemembered) {
    test::TempFolder folder;
    FileWriter writer;
    const std::string good = folder.Path() + "/a.gif";
    ASSERT_TRUE(writer.Write(good, "x", 1));
    EXPECT_FALSE(writer.Write(folder.Path() + "/none/b.gif", "x", 1));
    EXPECT_FALSE(writer.CheckLastWrite(good));
}

TEST(FileWriterTest, EmptyFileDoesNotCount) {
    test::TempFolder folder;
    FileWriter writer;
    const std::string path = folder.Path() + "/empty.gif";
    ASSERT_TRUE(writer.Write(path, "", 0));
    EXPECT_FALSE(writer.CheckLastWrite(path));
}

}  // namespace
}  // namespace tavlin

/*
 * Checks that a file written through FileWriter appears complete or not at all, whether in one
 * Write or in pieces between Open and Finish. CheckLastWrite answers for the most recent attempt,
 * so a later failure on another path turns its answer false.
 */
#include "library/client/export/FileWriter.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "GifTestSupport.h"
#include "platform/sys/AtomicFile.h"

namespace tavlin {
namespace {

TEST(FileWriterTest, WritesWholeFileAndLeavesNoTemporary) {
    test::TempFolder folder;
    FileWriter writer;
    const std::string path = folder.Path() + "a.gif";
    ASSERT_TRUE(writer.Write(path, "GIF89a", 6));
    EXPECT_EQ(test::ReadFile(path), "GIF89a");
    EXPECT_TRUE(writer.CheckLastWrite(path));
    size_t files = 0;
    // Counts what is left in the folder; a temporary file left behind would make it 2.
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder.Path())) ++files;
    EXPECT_EQ(files, 1u);
}

TEST(FileWriterTest, MissingFolderFailsAndIsRemembered) {
    test::TempFolder folder;
    FileWriter writer;
    const std::string good = folder.Path() + "a.gif";
    ASSERT_TRUE(writer.Write(good, "x", 1));
    EXPECT_FALSE(writer.Write(folder.Path() + "none/b.gif", "x", 1));
    EXPECT_FALSE(writer.CheckLastWrite(good));
}

// A file written in pieces appears whole at Finish, and only then.
TEST(FileWriterTest, PiecesAppearWholeAtFinish) {
    test::TempFolder folder;
    FileWriter writer;
    const std::string path = folder.Path() + "pieces.gif";
    std::unique_ptr<sys::AtomicFile> file = writer.Open(path);
    ASSERT_NE(file, nullptr);
    ASSERT_TRUE(file->Write("GIF", 3));
    ASSERT_TRUE(file->Write("89a", 3));
    EXPECT_FALSE(std::filesystem::exists(path));
    ASSERT_TRUE(writer.Finish(path, *file));
    EXPECT_EQ(test::ReadFile(path), "GIF89a");
    EXPECT_TRUE(writer.CheckLastWrite(path));
    // A failed Open counts as the last attempt too; otherwise the check on the finished file would
    // still be true.
    EXPECT_EQ(writer.Open(folder.Path() + "none/b.gif"), nullptr);
    EXPECT_FALSE(writer.CheckLastWrite(path));
}

TEST(FileWriterTest, EmptyFileDoesNotCount) {
    test::TempFolder folder;
    FileWriter writer;
    const std::string path = folder.Path() + "empty.gif";
    // Writing zero bytes succeeds, but CheckLastWrite does not accept an empty file as a result,
    // so the two answers differ here.
    ASSERT_TRUE(writer.Write(path, "", 0));
    EXPECT_FALSE(writer.CheckLastWrite(path));
}

}  // namespace
}  // namespace tavlin

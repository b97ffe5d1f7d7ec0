/*
 * Checks an output buffer that FFmpeg can write to and seek in as if it were a file. Writes and
 * seeks change bytes that GetBytes shows, and the target path receives them when Close succeeds
 * after an Open.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "GifTestSupport.h"
#include "library/client/export/FFmpegIOWrapper.h"
#include "library/client/export/FileWriter.h"

namespace tavlin {
namespace {

using test::FileExists;
using test::ReadFile;

// Views the characters as bytes without a copy; callers pass the length, so the closing zero is
// not written.
const uint8_t* Bytes(const char* text) {
    return reinterpret_cast<const uint8_t*>(text);
}

class FFmpegIOWrapperTest : public ::testing::Test {
protected:
    void SetUp() override { FileWriter::Create(); }
    void TearDown() override { FileWriter::Destroy(); }
    test::TempFolder mFolder;
};

TEST_F(FFmpegIOWrapperTest, WritesAndSeeksLikeAFile) {
    FFmpegIOWrapper output(mFolder.Path() + "out.bin");
    EXPECT_EQ(output.Write(Bytes("abcdef"), 6), 6);
    // Writing in the middle overwrites: abcdef becomes abXYef, with the position at 4.
    EXPECT_EQ(output.Seek(2, SEEK_SET), 2);
    EXPECT_EQ(output.Write(Bytes("XY"), 2), 2);
    // One before the end of six bytes is 5; Zgh then replaces the f and grows the content to 8
    // bytes.
    EXPECT_EQ(output.Seek(-1, SEEK_END), 5);
    EXPECT_EQ(output.Write(Bytes("Zgh"), 3), 3);
    // From position 8 back by 7 is 1, so the last write replaces the b.
    EXPECT_EQ(output.Seek(-7, SEEK_CUR), 1);
    EXPECT_EQ(output.Write(Bytes("1"), 1), 1);
    EXPECT_EQ(output.GetBytes(), "a1XYeZgh");
}

TEST_F(FFmpegIOWrapperTest, RefusedSeeks) {
    FFmpegIOWrapper output(mFolder.Path() + "out.bin");
    // Position and length are both 4 from here on, so adding INT64_MAX to the position would
    // overflow.
    output.Write(Bytes("abcd"), 4);
    struct Case {
        int64_t offset;
        int32_t whence;
    };
    // Before the start, past the end, FFmpeg's size query (0x10000) and an unknown whence.
    for (const Case& c : {Case{-1, SEEK_SET}, Case{5, SEEK_SET}, Case{1, SEEK_END}, Case{INT64_MAX, SEEK_CUR},
                          Case{0, 0x10000}, Case{0, 7}})
        EXPECT_EQ(output.Seek(c.offset, c.whence), -1) << c.offset << " " << c.whence;
    // A refused seek leaves the position alone: the next byte still lands at 4.
    EXPECT_EQ(output.Write(Bytes("e"), 1), 1);
    EXPECT_EQ(output.GetBytes(), "abcde");
}

TEST_F(FFmpegIOWrapperTest, CloseWritesTheFileThroughTheContext) {
    const std::string path = mFolder.Path() + "out.bin";
    FFmpegIOWrapper output(path);
    ASSERT_NE(output.Open(), nullptr);
    // Repeated calls give the same context, not a new one.
    EXPECT_EQ(output.Open(), output.Open());
    output.Write(Bytes("whole"), 5);
    ASSERT_TRUE(output.Close());
    EXPECT_EQ(ReadFile(path), "whole");
}

TEST_F(FFmpegIOWrapperTest, FailedCloseLeavesNoFile) {
    const std::string path = mFolder.Path() + "missing/out.bin";
    FFmpegIOWrapper output(path);
    // Open succeeds although the folder is missing; the failure shows at Close.
    ASSERT_NE(output.Open(), nullptr);
    output.Write(Bytes("lost"), 4);
    EXPECT_FALSE(output.Close());
    EXPECT_FALSE(FileExists(path));

    FFmpegIOWrapper unopened(mFolder.Path() + "unopened.bin");
    EXPECT_FALSE(unopened.Close());
    EXPECT_FALSE(FileExists(mFolder.Path() + "unopened.bin"));
}

}  // namespace
}  // namespace tavlin

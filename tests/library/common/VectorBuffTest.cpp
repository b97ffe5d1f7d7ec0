/*
 * Checks a byte buffer that keeps separate read and write positions over a public vector. The
 * tests set the vector and the positions directly to reach states that ordinary calls would not
 * produce, then compare the returned byte counts, the contents and the log. Reaching the end of
 * the data is logged at debug level, while a position beyond the size is logged as an error. A
 * LogCapture is created before the calls whose messages a test examines.
 */
#include <gtest/gtest.h>

#include <array>

#include "library/common/VectorBuff.h"
#include "tests/library/common/LogCapture.h"

namespace tavlin {
namespace {

using Bytes = std::vector<uint8_t>;

TEST(VectorBuffTest, NewBufferHoldsZeroBytes) {
    VectorBuff buff(3);
    EXPECT_EQ(buff.mBuff, Bytes(3, 0));
    EXPECT_EQ(buff.mWritePos, 0u);
    EXPECT_EQ(buff.mReadPos, 0u);
    EXPECT_EQ(VectorBuff().Ptr(), nullptr);
}

TEST(VectorBuffTest, WriteFillsUpToTheSizeAndNeverGrows) {
    test::LogCapture log;
    VectorBuff buff(4);
    const Bytes source{1, 2, 3, 4, 5, 6};
    EXPECT_EQ(buff.Write(source.data(), 3), 3u);
    // Three bytes are in and one is free, so only the first of these three is taken: a write may
    // be partial, and the caller must look at the count.
    EXPECT_EQ(buff.Write(source.data() + 3, 3), 1u);
    EXPECT_EQ(buff.mBuff, (Bytes{1, 2, 3, 4}));
    EXPECT_EQ(buff.Write(source.data(), 1), 0u);
    EXPECT_TRUE(log.Has(LogLevel::Debug, "write end"));
    EXPECT_EQ(buff.mBuff.size(), 4u);
}

TEST(VectorBuffTest, ShrunkVectorRefusesWritesAndKeepsThePosition) {
    test::LogCapture log;
    VectorBuff buff(4);
    buff.mWritePos = 3;
    // The write position 3 now lies beyond the size 2. Computing the room as 2 - 3 in unsigned
    // arithmetic would give a huge number, so this state has to be caught before any copy.
    buff.mBuff.resize(2);
    const uint8_t byte = 1;
    EXPECT_EQ(buff.Write(&byte, 1), 0u);
    EXPECT_EQ(buff.mWritePos, 3u);
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0].level, LogLevel::Error);
    EXPECT_EQ(log.Lines()[0].text, "write fail (mWritePos)=3 ");
    EXPECT_EQ(log.Lines()[0].function, "tavlin::VectorBuff::Write(): ");
}

TEST(VectorBuffTest, ReadGivesTheRemainingBytesThenNothing) {
    test::LogCapture log;
    VectorBuff buff(0);
    buff.mBuff = {1, 2, 3, 4, 5};
    std::array<uint8_t, 3> out{};
    EXPECT_EQ(buff.Read(out.data(), 3), 3u);
    EXPECT_EQ(out, (std::array<uint8_t, 3>{1, 2, 3}));
    // Two of five bytes remain, so a request for three returns 2 and sets only the first two
    // elements of out.
    EXPECT_EQ(buff.Read(out.data(), 3), 2u);
    EXPECT_EQ(out[0], 4);
    EXPECT_EQ(out[1], 5);
    EXPECT_TRUE(log.Lines().empty());
    EXPECT_EQ(buff.Read(out.data(), 3), 0u);
    EXPECT_TRUE(log.Has(LogLevel::Debug, "read end"));

    // Position 5 was the plain end of the data and gave a debug line; 9 is beyond the size of 5
    // and gives an error. Both return 0.
    buff.mReadPos = 9;
    EXPECT_EQ(buff.Read(out.data(), 1), 0u);
    EXPECT_TRUE(log.Has(LogLevel::Error, "read fail check mReadPos=9 "));
}

TEST(VectorBuffTest, ReadIntoAnotherBufferOverwritesItsStart) {
    test::LogCapture log;
    VectorBuff source(0);
    source.mBuff = {1, 2, 3};
    VectorBuff target(5);
    // The target's write position plays no part: the bytes land at index 0 and the position stays
    // at 1. Only the source's read position advances.
    target.mWritePos = 1;
    EXPECT_EQ(source.Read(target, 2), 2u);
    EXPECT_EQ(target.mBuff, (Bytes{1, 2, 0, 0, 0}));
    EXPECT_EQ(target.mWritePos, 1u);
    EXPECT_EQ(source.mReadPos, 2u);

    source.mReadPos = 4;
    EXPECT_EQ(source.Read(target, 1), 0u);
    EXPECT_TRUE(log.Has(LogLevel::Error, "read fail check mReadPos=4 mBuff.size()=3 "));
}

TEST(VectorBuffTest, ReadIntoItselfMovesTheRestToTheStart) {
    VectorBuff buff(0);
    buff.mBuff = {1, 2, 3, 4, 5, 6};
    buff.mReadPos = 2;
    // Source range 2 to 5 and target range 0 to 3 overlap, so the copy must cope with overlap. The
    // last two bytes keep their old values, which is why 5, 6 appears twice.
    EXPECT_EQ(buff.Read(buff, 4), 4u);
    EXPECT_EQ(buff.mBuff, (Bytes{3, 4, 5, 6, 5, 6}));
    EXPECT_EQ(buff.mReadPos, 6u);
}

TEST(VectorBuffTest, ReadIntoASmallerBufferSizesIt) {
    VectorBuff source(0);
    source.mBuff = {7, 8, 9};
    VectorBuff target(0);
    // Unlike Write, a read into another buffer enlarges the target when it is too small, here from
    // 0 to 3 bytes.
    EXPECT_EQ(source.Read(target, 3), 3u);
    EXPECT_EQ(target.mBuff, (Bytes{7, 8, 9}));
}

TEST(VectorBuffTest, PositionsBeyondTheSizeAreRefused) {
    test::LogCapture log;
    VectorBuff buff(4);
    // The size itself is a valid position, meaning the end; 5 and 6 are the refused values, and a
    // refusal leaves the old position in place.
    buff.SetWritePos(4);
    buff.SetReadPos(2);
    EXPECT_EQ(buff.mWritePos, 4u);
    EXPECT_EQ(buff.mReadPos, 2u);
    EXPECT_TRUE(log.Lines().empty());
    buff.SetReadPos(5);
    buff.SetWritePos(6);
    EXPECT_EQ(buff.mReadPos, 2u);
    EXPECT_EQ(buff.mWritePos, 4u);
    EXPECT_TRUE(log.Has(LogLevel::Error, "fail setmBuff.size()=4 val=5 "));
    EXPECT_TRUE(log.Has(LogLevel::Error, "fail setmBuff.size()=4 val=6 "));
}

TEST(VectorBuffTest, PointersAndReset) {
    VectorBuff buff(3);
    EXPECT_EQ(buff.Ptr(), buff.mBuff.data());
    buff.SetReadPos(1);
    EXPECT_EQ(buff.GetReadData(), buff.mBuff.data() + 1);
    // At the end there is no byte to point at, so the result is null rather than a pointer one
    // past the data.
    buff.SetReadPos(3);
    EXPECT_EQ(buff.GetReadData(), nullptr);
    buff.mWritePos = 2;
    buff.Reset();
    EXPECT_TRUE(buff.mBuff.empty());
    EXPECT_EQ(buff.mWritePos, 0u);
    EXPECT_EQ(buff.mReadPos, 0u);
    EXPECT_EQ(buff.Ptr(), nullptr);
    EXPECT_EQ(buff.GetReadData(), nullptr);
}

}  // namespace
}  // namespace tavlin

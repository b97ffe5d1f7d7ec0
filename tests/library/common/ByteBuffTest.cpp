/*
 * Checks how the buffer limits writes and positions, and when it logs. Running out of space is
 * reported through the returned count and a Notice line.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "library/common/ByteBuff.h"
#include "tests/library/common/LogCapture.h"

namespace tavlin {
namespace {

TEST(ByteBuffTest, EmptyBufferLogsAndAcceptsNothing) {
    // The capture comes first because the constructor itself logs.
    test::LogCapture log;
    ByteBuff buff(0u);
    EXPECT_TRUE(log.Has(LogLevel::Notice, "size=0 "));
    EXPECT_EQ(log.Lines()[0].function, "tavlin::ByteBuff::ByteBuff(): ");
    const uint8_t byte = 7;
    EXPECT_EQ(buff.Write(&byte, 1), 0u);
    EXPECT_TRUE(log.Has(LogLevel::Notice, "writeSize=0 "));
}

TEST(ByteBuffTest, WriteIsCutToTheFreeSpace) {
    test::LogCapture log;
    ByteBuff buff(4u);
    const std::array<uint8_t, 6> source{1, 2, 3, 4, 5, 6};
    EXPECT_EQ(buff.Write(source.data(), 3), 3u);
    // Only one of the four bytes is free, so one of three is taken. A cut write is not logged; a
    // write that takes nothing is.
    EXPECT_EQ(buff.Write(source.data() + 3, 3), 1u);
    EXPECT_EQ(buff.GetWritePos(), 4u);
    EXPECT_EQ(std::memcmp(buff.GetData(), source.data(), 4), 0);
    EXPECT_TRUE(log.Lines().empty());
    EXPECT_EQ(buff.Write(source.data(), 1), 0u);
    EXPECT_TRUE(log.Has(LogLevel::Notice, "writeSize=0 "));
}

TEST(ByteBuffTest, PositionsClampToTheSize) {
    test::LogCapture log;
    ByteBuff buff(8u);
    struct Case {
        uint32_t pos;
        uint32_t expected;
        bool logged;
    } cases[] = {{0, 0, false}, {7, 7, false}, {8, 8, true}, {100, 8, true}};
    // Position 8 is valid as the end of an 8 byte buffer, yet it is logged just like 100. Each
    // setter logs for itself, hence two lines.
    for (const Case& c : cases) {
        log.Clear();
        buff.SetWritePos(c.pos);
        buff.SetReadPos(c.pos);
        EXPECT_EQ(buff.GetWritePos(), c.expected) << c.pos;
        EXPECT_EQ(buff.GetReadPos(), c.expected) << c.pos;
        EXPECT_EQ(log.Lines().size(), c.logged ? 2u : 0u) << c.pos;
        if (c.logged) {
            EXPECT_EQ(log.Lines()[0].text, "pos is end");
        }
    }
}

// The inner block ends the buffer before the memory is compared, so its destructor is covered too.
// Writing from position 2 leaves room for two of the three bytes.
TEST(ByteBuffTest, BorrowedMemoryIsWrittenInPlaceAndLeftAlone) {
    std::array<uint8_t, 4> memory{9, 9, 9, 9};
    {
        ByteBuff buff(memory.data(), 4u);
        EXPECT_FALSE(buff.IsOwned());
        EXPECT_EQ(buff.GetData(), memory.data());
        buff.SetWritePos(2);
        const uint8_t bytes[] = {1, 2, 3};
        EXPECT_EQ(buff.Write(bytes, 3), 2u);
    }
    EXPECT_EQ(memory, (std::array<uint8_t, 4>{9, 9, 1, 2}));
}

}  // namespace
}  // namespace tavlin

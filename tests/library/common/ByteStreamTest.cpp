/*
 * Checks the byte layout that the stream writes and how it reads that layout back, including
 * damaged input. Strings carry a length code in front of their bytes, and integers have a fixed
 * size. A read that fails marks the whole stream as failed, which callers can test through Good.
 */
#include "library/common/ByteStream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tavlin {
namespace {

using Bytes = std::vector<uint8_t>;

TEST(ByteStreamTest, IntegersAreFourBytesMostSignificantFirst) {
    ByteStream out;
    out.WriteInt32(0x01020304);
    // Negative numbers are written in two's complement, so -2 becomes FF FF FF FE.
    out.WriteInt32(-2);
    EXPECT_EQ(out.Bytes(), (Bytes{1, 2, 3, 4, 0xFF, 0xFF, 0xFF, 0xFE}));
    ByteStream in(out.Bytes());
    int32_t a = 0;
    int32_t b = 0;
    EXPECT_TRUE(in.ReadInt32(a));
    EXPECT_TRUE(in.ReadInt32(b));
    EXPECT_EQ(a, 0x01020304);
    EXPECT_EQ(b, -2);
}

struct LengthCase {
    uint32_t length;
    Bytes code;
};

class ByteStreamLengthTest : public ::testing::TestWithParam<LengthCase> {};

// The length is coded as UTF-8 would code a character of that number: 128 is binary 10 000000,
// which gives C2 80.
TEST_P(ByteStreamLengthTest, LengthCodeHasUtf8BitLayoutAndRoundTrips) {
    const LengthCase& c = GetParam();
    const std::string text(c.length, 'x');
    ByteStream out;
    out.WriteString(text);
    ASSERT_TRUE(out.Good());
    // Must stop the test on a mismatch, because the next check steps code.size() bytes into the
    // output.
    ASSERT_EQ(out.Bytes().size(), c.code.size() + c.length);
    EXPECT_EQ(Bytes(out.Bytes().begin(), out.Bytes().begin() + static_cast<std::ptrdiff_t>(c.code.size())),
              c.code);
    ByteStream in(out.Bytes());
    std::string back;
    EXPECT_TRUE(in.ReadString(back));
    EXPECT_EQ(back, text);
}

// The lengths lie on both sides of each step from one to four code bytes, up to 1114111, which is
// 0x10FFFF.
INSTANTIATE_TEST_SUITE_P(Lengths, ByteStreamLengthTest,
                         ::testing::Values(LengthCase{0, {0x00}}, LengthCase{127, {0x7F}},
                                           LengthCase{128, {0xC2, 0x80}}, LengthCase{2047, {0xDF, 0xBF}},
                                           LengthCase{2048, {0xE0, 0xA0, 0x80}},
                                           LengthCase{65535, {0xEF, 0xBF, 0xBF}},
                                           LengthCase{65536, {0xF0, 0x90, 0x80, 0x80}},
                                           LengthCase{1114111, {0xF4, 0x8F, 0xBF, 0xBF}}));

TEST(ByteStreamTest, TooLongStringWritesNothingAndFails) {
    ByteStream out;
    out.WriteString(std::string(ByteStream::kMaxStringLength + 1, 'x'));
    EXPECT_FALSE(out.Good());
    EXPECT_TRUE(out.Bytes().empty());
}

struct ShortCase {
    const char* name;
    Bytes bytes;
    std::string taken;
};

class ByteStreamShortReadTest : public ::testing::TestWithParam<ShortCase> {};

// The old text must be replaced by whatever could be read, and the following integer read must
// fail and set 0.
TEST_P(ByteStreamShortReadTest, StringTakesTheRestAndFailsTheStream) {
    ByteStream in(GetParam().bytes);
    std::string value = "old";
    EXPECT_FALSE(in.ReadString(value));
    EXPECT_EQ(value, GetParam().taken);
    EXPECT_FALSE(in.Good());
    int32_t after = 7;
    EXPECT_FALSE(in.ReadInt32(after));
    EXPECT_EQ(after, 0);
}

// BodyCut promises five bytes but holds two, and these two are kept. The other cases fail in the
// length code and give an empty text; BeyondLimit decodes to 0x110000, one past the largest length
// tested above.
INSTANTIATE_TEST_SUITE_P(Cases, ByteStreamShortReadTest,
                         ::testing::Values(ShortCase{"Empty", {}, ""},
                                           ShortCase{"BodyCut", {0x05, 'a', 'b'}, "ab"},
                                           ShortCase{"CodeCut", {0xC2}, ""},
                                           ShortCase{"NoContinuation", {0xC2, 0x41}, ""},
                                           ShortCase{"NoLeadByte", {0x80}, ""},
                                           ShortCase{"FiveByteLead", {0xF8, 0x80, 0x80, 0x80, 0x80}, ""},
                                           ShortCase{"BeyondLimit", {0xF4, 0x90, 0x80, 0x80}, ""}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ByteStreamTest, ShortIntegerFailsWithZero) {
    ByteStream in(Bytes{1, 2, 3});
    int32_t value = 7;
    EXPECT_FALSE(in.ReadInt32(value));
    EXPECT_EQ(value, 0);
    EXPECT_FALSE(in.Good());
}

}  // namespace
}  // namespace tavlin

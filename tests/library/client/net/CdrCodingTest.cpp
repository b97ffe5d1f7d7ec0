/*
 * Pins the byte layout of the CDR helpers by comparing written streams with hex text and reading
 * them back. Numbers are little-endian, strings and sequences start with a two-byte count, and a
 * four-byte int is padded with zeros to a multiple of four from the start of the stream. The later
 * tests feed bad counts, oversized values and short records, and check that a refusal leaves no
 * partial result.
 */
#include "library/client/net/CdrCoding.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "library/client/net/CdrStreams.h"

namespace tavlin {
namespace {

std::string Hex(const std::string& bytes) {
    static const char* digits = "0123456789ABCDEF";
    std::string text;
    // Unsigned, because a negative char from 0x80 up would index before the digits.
    for (unsigned char c : bytes) {
        if (!text.empty()) text += ' ';
        text += digits[c >> 4];
        text += digits[c & 15];
    }
    return text;
}

// The count and "abc" take 5 bytes, one zero aligns the next count at 6, and the int starts at 8
// and ends at 12.
TEST(CdrCodingTest, StringThenIntSequenceGivesTheTwelveBytesWithZeroPadding) {
    CdrOutput out;
    ASSERT_TRUE(CdrWriteString(out, "abc"));
    ASSERT_TRUE(CdrWriteIntSequence(out, {7}));
    const std::string bytes = CdrBytes(out);
    EXPECT_EQ(Hex(bytes), "03 00 61 62 63 00 01 00 07 00 00 00");

    // Read back from a buffer that is deliberately not 8-aligned.
    std::string shifted = "x" + bytes;
    CdrInput in(shifted.data() + 1, bytes.size());
    std::string text;
    // Filled beforehand to show that the sequence reader replaces the old contents, whereas the
    // string reader appends.
    std::vector<int32_t> values{9, 9};
    EXPECT_TRUE(CdrReadString(in, text));
    EXPECT_TRUE(CdrReadIntSequence(in, values));
    EXPECT_EQ(text, "abc");
    EXPECT_EQ(values, std::vector<int32_t>{7});
}

TEST(CdrCodingTest, CommandWithIntAndStringMatchesTheLogoutExample) {
    CdrOutput out;
    // 20005 is 0x4E25, sent low byte first; two zeros then bring the int to offset 4.
    CdrWriteShort(out, 20005);
    CdrWriteInt(out, 7);
    ASSERT_TRUE(CdrWriteString(out, "ab"));
    EXPECT_EQ(Hex(CdrBytes(out)), "25 4E 00 00 07 00 00 00 02 00 61 62");
}

TEST(CdrCodingTest, IntAfterOneByteStringIsPaddedToOffsetTwelve) {
    CdrOutput out;
    CdrWriteShort(out, 1);
    CdrWriteInt(out, 2);
    // The count sits at 8 and the letter at 10, so one zero at 11 brings the next int to 12.
    CdrWriteString(out, "z");
    CdrWriteInt(out, 3);
    EXPECT_EQ(Hex(CdrBytes(out)), "01 00 00 00 02 00 00 00 01 00 7A 00 03 00 00 00");
}

TEST(CdrCodingTest, EmptyValuesAreBareCounts) {
    CdrOutput out;
    CdrWriteString(out, "");
    CdrWriteStringSequence(out, {});
    EXPECT_EQ(Hex(CdrBytes(out)), "00 00 00 00");
}

TEST(CdrCodingTest, ChineseTextTravelsAsGbk) {
    CdrOutput out;
    // The count is of GBK bytes: two characters are six bytes in UTF-8 but four here.
    ASSERT_TRUE(CdrWriteString(out, "中文"));
    const std::string bytes = CdrBytes(out);
    EXPECT_EQ(Hex(bytes), "04 00 D6 D0 CE C4");
    CdrInput in(bytes.data(), bytes.size());
    std::string text = "x";
    EXPECT_TRUE(CdrReadString(in, text));
    EXPECT_EQ(text, "x中文");  // the reader appends
}

TEST(CdrCodingTest, UnconvertibleCharacterBecomesQuestionMark) {
    CdrOutput out;
    // Four UTF-8 bytes form one character and give one question mark, hence a count of 3. The
    // literal is split because "b" would otherwise be read as part of the hex escape.
    ASSERT_TRUE(CdrWriteString(out, "a\xF0\x9F\x98\x80" "b"));
    EXPECT_EQ(Hex(CdrBytes(out)), "03 00 61 3F 62");
}

struct BadInput {
    const char* name;
    std::string bytes;
};

class CdrRefusalTest : public ::testing::TestWithParam<BadInput> {};

TEST_P(CdrRefusalTest, SequenceReadersFailAndLeaveTheTargetEmpty) {
    const std::string& bytes = GetParam().bytes;
    {
        CdrInput in(bytes.data(), bytes.size());
        // Filled beforehand, so an empty result proves that the reader clears the target on
        // failure.
        std::vector<int32_t> values{1, 2, 3};
        EXPECT_FALSE(CdrReadIntSequence(in, values));
        EXPECT_TRUE(values.empty());
        EXPECT_FALSE(CdrGood(in));
    }
    {
        CdrInput in(bytes.data(), bytes.size());
        std::vector<std::string> values{"a"};
        EXPECT_FALSE(CdrReadStringSequence(in, values));
        EXPECT_TRUE(values.empty());
    }
    {
        CdrInput in(bytes.data(), bytes.size());
        std::string text;
        EXPECT_FALSE(CdrReadString(in, text));
        EXPECT_TRUE(text.empty());
    }
}

// As signed 16-bit counts the first two are -1 and -32768. The third promises five elements with
// four bytes left, too few even for a string, and the last lacks half of its count. Lengths are
// given explicitly because the literals contain zero bytes.
INSTANTIATE_TEST_SUITE_P(
    Cases, CdrRefusalTest,
    ::testing::Values(BadInput{"minus_one", std::string("\xFF\xFF\x00\x00", 4)},
                      BadInput{"most_negative", std::string("\x00\x80", 2)},
                      BadInput{"beyond_the_bytes_left", std::string("\x05\x00" "abcd", 6)},
                      BadInput{"no_count", std::string("\x01", 1)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CdrCodingTest, LargestSequenceRoundTripsAndOneMoreIsRefused) {
    std::vector<int32_t> values(kCdrMaxCount);
    // Each value is different and the first two are negative (-5, -2, 1), so lost, shifted or
    // sign-damaged elements would show.
    for (size_t i = 0; i < values.size(); ++i) values[i] = static_cast<int32_t>(i * 3 - 5);
    CdrOutput out;
    ASSERT_TRUE(CdrWriteIntSequence(out, values));
    const std::string bytes = CdrBytes(out);
    CdrInput in(bytes.data(), bytes.size());
    std::vector<int32_t> back;
    EXPECT_TRUE(CdrReadIntSequence(in, back));
    EXPECT_EQ(back, values);

    // One element over the limit must be refused before the count is written; a total length of 0
    // shows that the stream stays usable for other data.
    values.push_back(0);
    CdrOutput tooLong;
    EXPECT_FALSE(CdrWriteIntSequence(tooLong, values));
    EXPECT_EQ(tooLong.total_length(), 0u);
    CdrOutput longText;
    EXPECT_FALSE(CdrWriteString(longText, std::string(kCdrMaxCount + 1, 'a')));
    EXPECT_EQ(longText.total_length(), 0u);
}

TEST(CdrCodingTest, ShortRecordReadFailsAndStaysFailed) {
    const std::string bytes("\x07\x00\x00", 3);
    CdrInput in(bytes.data(), bytes.size());
    int32_t value = 0;
    CdrReadInt(in, value);
    EXPECT_FALSE(CdrGood(in));
    uint16_t code = 0;
    // Three bytes would be enough for a short, but the failed int read has already marked the
    // stream, so checking once after several reads is enough.
    CdrReadShort(in, code);
    EXPECT_FALSE(CdrGood(in));
}

}  // namespace
}  // namespace tavlin

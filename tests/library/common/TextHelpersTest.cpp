/*
 * Pins down how texts are measured, cut and judged blank. Lengths are counted in units, not in
 * bytes or characters: an ASCII character is one unit, and a longer UTF-8 character is two,
 * whether it takes three bytes or four. CutText takes its limit in the same units.
 */
#include <gtest/gtest.h>

#include "library/common/TextHelpers.h"

namespace tavlin {
namespace {

// "中" and "文" are three UTF-8 bytes each and count as two.
const std::string kZhong = "\xE4\xB8\xAD";
const std::string kWen = "\xE6\x96\x87";

TEST(TextHelpersTest, CountTextBytes) {
    EXPECT_EQ(CountTextBytes(""), 0u);
    EXPECT_EQ(CountTextBytes("abc"), 3u);
    EXPECT_EQ(CountTextBytes("a" + kZhong + kWen), 5u);
    EXPECT_EQ(CountTextBytes("\xF0\x9F\x98\x80"), 2u);  // a four-byte character
    EXPECT_EQ(CountTextBytes("\xE4\xB8"), 4u);          // a cut character: two stray bytes
}

TEST(TextHelpersTest, CutText) {
    struct Case {
        std::string text;
        int32_t limit;
        std::string expected;
    } cases[] = {
        {"0123456789", 4, "0123..."},
        {"0123456789", 0, "0123456789"},
        {"0123456789", 10, "0123456789"},
        {"0123456789", 9, "012345678..."},
        {"0123456789", -1, "0123456789"},
        {"ab" + kZhong + kWen, 4, "ab" + kZhong + "..."},
        {"ab" + kZhong + kWen, 3, "ab..."},  // never inside a character
        {"ab" + kZhong + kWen, 6, "ab" + kZhong + kWen},
        {kZhong + kWen, 1, "..."},
    };
    // The limit does not include the added dots, and zero or less means no limit. "ab" with both
    // characters counts 2 + 2 + 2 = 6, so limit 3 leaves one unit after "ab", too little for the
    // next character.
    for (const Case& c : cases)
        EXPECT_EQ(Helper::CutText(c.text, c.limit), c.expected) << c.text << " " << c.limit;
}

TEST(TextHelpersTest, IsBlankText) {
    // This is the ideographic space U+3000, blank like the ordinary space, while tab, newline and
    // its first two bytes alone are not.
    const std::string fullWidth = "\xE3\x80\x80";
    struct Case {
        std::string text;
        bool blank;
    } cases[] = {
        {"", true},
        {fullWidth + fullWidth + " ", true},
        {"   ", true},
        {"\t", false},
        {"\n", false},
        {" a ", false},
        {fullWidth + kZhong, false},
        {"\xE3\x80", false},
    };
    for (const Case& c : cases) EXPECT_EQ(Helper::IsBlankText(c.text), c.blank) << c.text;
}

}  // namespace
}  // namespace tavlin

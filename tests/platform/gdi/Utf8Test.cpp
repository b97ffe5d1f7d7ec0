/*
 * Checks UTF-8 encoding byte by byte, and decoding by a round trip.
 */
#include "platform/gdi/Utf8.h"

#include <gtest/gtest.h>

namespace {

TEST(Utf8Test, EncodesEachLengthAndReplacesWhatIsNoCodePoint) {
    struct Case {
        char32_t code;
        std::string bytes;
    };
    // 0x7FF is the last two-byte code. The surrogate 0xD800 and 0x110000, one past the last code
    // point, both become U+FFFD, bytes EF BF BD.
    const Case cases[] = {
        {U'a', "a"},
        {0x7FF, "\xDF\xBF"},
        {0x79EF, "\xE7\xA7\xAF"},
        {0x1F600, "\xF0\x9F\x98\x80"},
        {0xD800, "\xEF\xBF\xBD"},
        {0x110000, "\xEF\xBF\xBD"},
    };
    for (const Case& c : cases) {
        std::string out;
        gdi::AppendUtf8(out, c.code);
        EXPECT_EQ(out, c.bytes) << std::hex << uint32_t(c.code);
    }
}

TEST(Utf8Test, EncodingWhatWasDecodedGivesTheSameBytes) {
    const std::string text = "abc \xE7\xA7\xAF\xE5\x88\x86 \xF0\x9F\x98\x80";
    EXPECT_EQ(gdi::EncodeUtf8(gdi::DecodeUtf8(text)), text);
}

}  // namespace

/*
 * Checks UTF-8 decoding, cutting, counting and GBK conversion against one shared table of cases.
 * The functions must agree on what a character is: a well-formed sequence, or a single malformed
 * byte. The first test establishes this split with DecodeUtf8Char, and the others hold the
 * remaining functions to it.
 */
#include "platform/sys/TextCodec.h"

#include <gtest/gtest.h>

#include "tests/platform/sys/Utf8Cases.h"

namespace {

TEST(TextCodecTest, EachMalformedByteStandsAloneAndOnlyWellFormedTextIsValid) {
    for (const test::Utf8Case& c : test::Utf8Cases()) {
        std::vector<std::string> characters;
        std::u32string codes;
        bool valid = true;
        for (std::string_view rest = c.bytes; !rest.empty();) {
            const sys::Utf8Char one = sys::DecodeUtf8Char(rest);
            characters.emplace_back(rest.substr(0, one.length));
            codes.push_back(one.code);
            valid = valid && one.valid;
            // A malformed byte decodes to U+FFFD and valid text must not, so the table cannot hold
            // a well-formed U+FFFD.
            EXPECT_EQ(one.valid, one.code != U'\uFFFD') << c.name;
            // The loop ends only if the decoder reports a length of at least one, for malformed
            // bytes too.
            rest.remove_prefix(one.length);
        }
        EXPECT_EQ(characters, c.characters) << c.name;
        EXPECT_EQ(codes, c.codes) << c.name;
        EXPECT_EQ(sys::IsValidUtf8(c.bytes), valid) << c.name;
    }
}

TEST(TextCodecTest, TextIsCutCountedAndMeasuredByTheSameCharacters) {
    for (const test::Utf8Case& c : test::Utf8Cases()) {
        EXPECT_EQ(sys::CountUtf8Chars(c.bytes), c.characters.size()) << c.name;
        size_t columns = 0;
        // ASCII takes one column and everything else two, including the U+FFFD that stands for a
        // malformed byte.
        for (char32_t code : c.codes) columns += code < 0x80 ? 1 : 2;
        EXPECT_EQ(sys::CountColumns(c.bytes), columns) << c.name;
        // Each cut keeps the whole characters that fit.
        for (size_t maxBytes = 0; maxBytes <= c.bytes.size() + 1; ++maxBytes) {
            std::string kept;
            for (const std::string& character : c.characters) {
                // Stops at the first character that does not fit; a shorter one behind it must not
                // be taken instead.
                if (kept.size() + character.size() > maxBytes) break;
                kept += character;
            }
            EXPECT_EQ(sys::CutUtf8(c.bytes, maxBytes), kept) << c.name << " at " << maxBytes;
        }
    }
    // A cut inside a character behind others.
    EXPECT_EQ(sys::CutUtf8("ab\xE4\xB8\xAD\xF0\x9F\x98\x80", 8), "ab\xE4\xB8\xAD");
    // The characters take 1, 1, 3 and 4 bytes. All 9 fit here, while a limit of 8 falls back to
    // the 5 before the last.
    EXPECT_EQ(sys::CutUtf8("ab\xE4\xB8\xAD\xF0\x9F\x98\x80", 9), "ab\xE4\xB8\xAD\xF0\x9F\x98\x80");
    EXPECT_EQ(sys::CutUtf8("\x80\x80\x80\x80\x80", 3), "\x80\x80\x80");
}

TEST(TextCodecTest, GbkRoundTripsAndAnUnconvertibleCharacterFailsOrIsReplacedOrLeftOut) {
    std::string utf8;
    ASSERT_TRUE(sys::GbkToUtf8("a\xD6\xD0\xCE\xC4", utf8));
    EXPECT_EQ(utf8, "a\xE4\xB8\xAD\xE6\x96\x87");  // "a中文"
    std::string gbk;
    ASSERT_TRUE(sys::Utf8ToGbk(utf8, gbk));
    EXPECT_EQ(gbk, "a\xD6\xD0\xCE\xC4");

    // The literal is split because the hex escape would otherwise take the 'b' as another digit.
    const std::string emoji = "a\xF0\x9F\x98\x80" "b";  // no GBK counterpart
    std::string out = "kept";
    EXPECT_FALSE(sys::Utf8ToGbk(emoji, out));
    // A failed conversion leaves the output as it was.
    EXPECT_EQ(out, "kept");
    ASSERT_TRUE(sys::Utf8ToGbk(emoji, out, sys::Unconvertible::Replace));
    // The four bytes of the emoji are one character and so give one '?'.
    EXPECT_EQ(out, "a?b");
    ASSERT_TRUE(sys::Utf8ToGbk(emoji, out, sys::Unconvertible::Skip));
    EXPECT_EQ(out, "ab");
    // A malformed byte is one character: "a", two stray bytes, "b".
    ASSERT_TRUE(sys::Utf8ToGbk("a\xE4\xB8" "b", out, sys::Unconvertible::Replace));
    EXPECT_EQ(out, "a??b");
    ASSERT_TRUE(sys::GbkToUtf8("a\xFF" "b", out, sys::Unconvertible::Replace));
    EXPECT_EQ(out, "a?b");
}

}  // namespace

#include <gtest/gtest.h>

#include "tests/platform/sys/Utf8Cases.h"

// After the test framework: Xlib's None would stand for its own.
#include "platform/win/detail/X11InputMethod.h"

namespace {

// Text an input method commits: each well-formed character is typed, nothing else is.
TEST(TypedCharactersTest, OnlyWellFormedCharactersAreTyped) {
    for (const test::Utf8Case& c : test::Utf8Cases()) {
        std::u32string typed = c.codes;
        std::erase(typed, U'\uFFFD');
        EXPECT_EQ(win::detail::TypedCharacters(c.bytes), typed) << c.name;
    }
    // An overlong slash, a surrogate and a value past U+10FFFF among typed text.
    EXPECT_EQ(win::detail::TypedCharacters("a\xE0\x80\xAF" "b\xED\xA0\x80" "c\xF4\x90\x80\x80"), U"abc");
}

TEST(TypedCharactersTest, ControlCharactersButEnterBackspaceTabAndEscapeAreLeftOut) {
    EXPECT_EQ(win::detail::TypedCharacters("\r\b\t\x1B"), U"\r\b\t\x1B");
    EXPECT_EQ(win::detail::TypedCharacters(std::string("a\0\x01\n\x7F" "b", 6)), U"ab");
    EXPECT_EQ(win::detail::TypedCharacters("\xEF\xBF\xBD"), U"\uFFFD");  // the replacement character itself
}

}  // namespace

/*
 * Holds a table of byte strings, each paired with the pieces it splits into and the code points it
 * decodes to, for tests to loop over. In every row the pieces joined in order give back the input,
 * and there is one code point for each piece.
 */
#pragma once

#include <string>
#include <vector>

namespace test {

// Well-formed and malformed UTF-8, with the characters the decoder reads: each malformed byte stands
// alone as U+FFFD. Shared by every reader of text, so that they split it alike.
struct Utf8Case {
    const char* name;
    std::string bytes;
    // A malformed byte keeps its raw value here and becomes U+FFFD in codes: "a\xE4\xB8" gives the
    // pieces a, E4, B8.
    std::vector<std::string> characters;
    std::u32string codes;
};

inline const std::vector<Utf8Case>& Utf8Cases() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. A literal is split where a hex escape would swallow the next letter, as in "\x80"
    // "b".
    static const std::vector<Utf8Case> cases = {
        {"ascii", "a~", {"a", "~"}, U"a~"},
        {"two bytes", "\xC2\xA9", {"\xC2\xA9"}, U"\u00A9"},
        {"three bytes", "\xE4\xB8\xAD", {"\xE4\xB8\xAD"}, U"\u4E2D"},
        {"four bytes", "\xF0\x9F\x98\x80", {"\xF0\x9F\x98\x80"}, U"\U0001F600"},
        {"the highest code point", "\xF4\x8F\xBF\xBF", {"\xF4\x8F\xBF\xBF"}, U"\U0010FFFF"},
        {"a stray continuation byte", "a\x80" "b", {"a", "\x80", "b"}, U"a\uFFFDb"},
        {"a cut character at the end", "a\xE4\xB8", {"a", "\xE4", "\xB8"}, U"a\uFFFD\uFFFD"},
        {"a lead byte before ascii", "\xE4" "a", {"\xE4", "a"}, U"\uFFFDa"},
        {"an overlong slash", "\xC0\xAF", {"\xC0", "\xAF"}, U"\uFFFD\uFFFD"},
        {"an overlong three-byte form", "\xE0\x80\xAF", {"\xE0", "\x80", "\xAF"}, U"\uFFFD\uFFFD\uFFFD"},
        {"a surrogate", "\xED\xA0\x80", {"\xED", "\xA0", "\x80"}, U"\uFFFD\uFFFD\uFFFD"},
        {"past U+10FFFF", "\xF4\x90\x80\x80", {"\xF4", "\x90", "\x80", "\x80"}, U"\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"a five-byte lead", "\xF8\x88\x80\x80\x80", {"\xF8", "\x88", "\x80", "\x80", "\x80"},
         U"\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"bytes that are never UTF-8", "\xFE\xFF", {"\xFE", "\xFF"}, U"\uFFFD\uFFFD"},
        {"a GBK word", "\xD6\xD0\xCE\xC4", {"\xD6", "\xD0", "\xCE", "\xC4"}, U"\uFFFD\uFFFD\uFFFD\uFFFD"},
    };
    return cases;
}

}  // namespace test

#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace sys {

// The one reading of UTF-8 and of GBK (code page 936) in the program: the platform, the framework
// and the client count, wrap and convert text through it, so they agree on every byte.

// The character at the start of `text` (not empty). A malformed sequence (a stray continuation
// byte, a lead byte without its continuations, an overlong form, a surrogate, a value past
// U+10FFFF, a byte above 0xF7) gives `valid` false, U+FFFD and length 1: each of its bytes stands
// alone.
struct Utf8Char {
    char32_t code = 0;
    size_t length = 1;
    bool valid = false;
};
Utf8Char DecodeUtf8Char(std::string_view text);

// True when the bytes are well-formed UTF-8.
bool IsValidUtf8(std::string_view text);

// The longest start of the text of at most `maxBytes` bytes that ends between two characters as
// DecodeUtf8Char reads them (a malformed byte is a character of its own).
std::string_view CutUtf8(std::string_view text, size_t maxBytes);

// The characters of the text, each malformed byte one.
size_t CountUtf8Chars(std::string_view text);

// Columns a character takes, as the service's code page counts them: 1 for ASCII, 2 for any other
// character and for a malformed byte.
size_t ColumnsOf(const Utf8Char& c);
size_t CountColumns(std::string_view text);

// A mark that closes what it follows (a comma, a full stop, a closing bracket or quote, full-width
// ones too): a wrapped line keeps it at its end rather than start the next line with it.
bool IsClosingMark(char32_t code);

// What a conversion does with a character that has no counterpart in the target encoding.
enum class Unconvertible {
    Fail,     // the conversion fails and the output is left unchanged
    Replace,  // the character (one UTF-8 character or one byte) becomes '?'
    Skip,     // the character (one UTF-8 character or one byte) is left out
};

// Converts GBK bytes to UTF-8 and back (iconv, one converter a thread and direction). The output
// may be the input's own string.
bool GbkToUtf8(std::string_view gbk, std::string& utf8, Unconvertible mode = Unconvertible::Fail);
bool Utf8ToGbk(std::string_view utf8, std::string& gbk, Unconvertible mode = Unconvertible::Fail);

}  // namespace sys

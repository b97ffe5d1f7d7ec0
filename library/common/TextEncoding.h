#pragma once

#include <string>
#include <string_view>

namespace tavlin {

// True when the bytes are well-formed UTF-8 (no overlong forms, surrogates or values above U+10FFFF).
bool IsValidUtf8(std::string_view text);

// The text with every byte that starts no well-formed UTF-8 character replaced by U+FFFD.
std::string ReplaceMalformedUtf8(std::string_view text);

// The text as XML 1.0 allows it in a document: malformed bytes and characters the standard
// forbids (control characters but tab, line feed and carriage return; U+FFFE, U+FFFF) become U+FFFD.
std::string ToXmlText(std::string_view text);

// What a conversion does with a character that has no counterpart in the target encoding.
enum class Unconvertible {
    Fail,     // the conversion fails and the output is left unchanged
    Replace,  // the character (one UTF-8 character or one byte) becomes '?'
};

// Converts GBK (code page 936) bytes to UTF-8 and back. The output may be the input's own string.
bool GbkToUtf8(std::string_view gbk, std::string& utf8, Unconvertible mode = Unconvertible::Fail);
bool Utf8ToGbk(std::string_view utf8, std::string& gbk, Unconvertible mode = Unconvertible::Fail);

// Text read from a file of the service: kept as it is when valid UTF-8, otherwise read as GBK.
// Gives false (and leaves the text unchanged) when it is neither.
bool ToUtf8FromForeign(std::string& text);

}  // namespace tavlin

#pragma once

#include <string>
#include <string_view>

namespace tavlin {

// True when the bytes are well-formed UTF-8 (no overlong forms, surrogates or values above U+10FFFF).
bool IsValidUtf8(std::string_view text);

// Converts GBK (code page 936) bytes to UTF-8; false when the input is not valid GBK.
bool GbkToUtf8(std::string_view gbk, std::string& utf8);

// Text read from a file of the service: kept as it is when valid UTF-8, otherwise read as GBK.
// Gives false (and leaves the text unchanged) when it is neither.
bool ToUtf8FromForeign(std::string& text);

}  // namespace tavlin

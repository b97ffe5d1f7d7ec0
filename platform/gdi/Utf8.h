#pragma once

#include <string>
#include <string_view>

namespace gdi {

// Decodes UTF-8 by sys::DecodeUtf8Char; each malformed byte becomes U+FFFD.
std::u32string DecodeUtf8(std::string_view text);
// Appends one code point; surrogates and values past U+10FFFF become U+FFFD.
void AppendUtf8(std::string& out, char32_t c);
std::string EncodeUtf8(std::u32string_view text);

}  // namespace gdi

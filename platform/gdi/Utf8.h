#pragma once

#include <string>
#include <string_view>

namespace gdi {

// Decodes UTF-8; each malformed byte becomes U+FFFD.
std::u32string DecodeUtf8(std::string_view text);

}  // namespace gdi

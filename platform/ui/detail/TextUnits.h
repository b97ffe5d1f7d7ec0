#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/gdi/Utf8.h"

// Text of the controls: code points inside, UTF-8 outside, lengths counted as GBK counts bytes.
namespace ui::detail {

using gdi::EncodeUtf8;
// ASCII counts 1, any other character 2.
size_t GbkLength(std::u32string_view text);
// Text from the clipboard: UTF-8 kept, anything else read as GBK (unconvertible bytes dropped).
std::u32string DecodeForeignText(std::string_view bytes);

}  // namespace ui::detail

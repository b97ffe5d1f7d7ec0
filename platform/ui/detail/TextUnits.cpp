/*
 * Measures text in GBK bytes and decodes bytes of unknown encoding, trying UTF-8 before GBK.
 */
#include "platform/ui/detail/TextUnits.h"

#include "platform/gdi/Utf8.h"
#include "platform/sys/TextCodec.h"

namespace ui::detail {

size_t GbkLength(std::u32string_view text) {
    size_t length = 0;
    for (char32_t c : text) length += c < 0x80 ? 1 : 2;
    return length;
}

std::u32string DecodeForeignText(std::string_view bytes) {
    std::u32string decoded = gdi::DecodeUtf8(bytes);
    // Bytes that come back unchanged from decoding and encoding were UTF-8.
    if (EncodeUtf8(decoded) == bytes) return decoded;
    std::string utf8;
    if (!sys::GbkToUtf8(bytes, utf8, sys::Unconvertible::Skip)) return decoded;  // a byte GBK does not know is left out
    return gdi::DecodeUtf8(utf8);
}

}  // namespace ui::detail

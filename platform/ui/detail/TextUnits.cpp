#include "platform/ui/detail/TextUnits.h"

#include <iconv.h>

#include <vector>

#include "platform/gdi/Utf8.h"

namespace ui::detail {

std::string EncodeUtf8(std::u32string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char32_t c : text) {
        if (c >= 0xD800 && c <= 0xDFFF) c = 0xFFFD;
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c <= 0x10FFFF) {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

size_t GbkLength(std::u32string_view text) {
    size_t length = 0;
    for (char32_t c : text) length += c < 0x80 ? 1 : 2;
    return length;
}

std::u32string DecodeForeignText(std::string_view bytes) {
    std::u32string decoded = gdi::DecodeUtf8(bytes);
    if (EncodeUtf8(decoded) == bytes) return decoded;
    iconv_t converter = iconv_open("UTF-8", "GBK");
    if (converter == reinterpret_cast<iconv_t>(-1)) return decoded;
    std::string in(bytes);
    std::vector<char> out(in.size() * 2 + 4);
    char* inPtr = in.data();
    size_t inLeft = in.size();
    char* outPtr = out.data();
    size_t outLeft = out.size();
    while (inLeft > 0) {
        if (iconv(converter, &inPtr, &inLeft, &outPtr, &outLeft) != static_cast<size_t>(-1)) break;
        ++inPtr;  // a byte GBK does not know
        --inLeft;
    }
    iconv_close(converter);
    return gdi::DecodeUtf8(std::string_view(out.data(), static_cast<size_t>(outPtr - out.data())));
}

}  // namespace ui::detail

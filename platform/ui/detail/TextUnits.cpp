#include "platform/ui/detail/TextUnits.h"

#include <iconv.h>

#include <vector>

#include "platform/gdi/Utf8.h"

namespace ui::detail {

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

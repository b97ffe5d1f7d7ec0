#include "library/common/TextEncoding.h"

#include <iconv.h>

#include <cerrno>
#include <cstdint>

namespace tavlin {

bool IsValidUtf8(std::string_view text) {
    const auto* p = reinterpret_cast<const uint8_t*>(text.data());
    const uint8_t* end = p + text.size();
    while (p < end) {
        const uint8_t lead = *p;
        if (lead < 0x80) {
            ++p;
            continue;
        }
        int length;
        uint32_t code;
        uint32_t minimum;
        if ((lead & 0xE0) == 0xC0) {
            length = 2, code = lead & 0x1F, minimum = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3, code = lead & 0x0F, minimum = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4, code = lead & 0x07, minimum = 0x10000;
        } else {
            return false;
        }
        if (end - p < length) return false;
        for (int i = 1; i < length; ++i) {
            if ((p[i] & 0xC0) != 0x80) return false;
            code = (code << 6) | (p[i] & 0x3F);
        }
        if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
        p += length;
    }
    return true;
}

bool GbkToUtf8(std::string_view gbk, std::string& utf8) {
    iconv_t converter = iconv_open("UTF-8", "GBK");
    if (converter == reinterpret_cast<iconv_t>(-1)) return false;
    std::string out(gbk.size() * 3 / 2 + 4, '\0');
    char* in = const_cast<char*>(gbk.data());
    size_t inLeft = gbk.size();
    size_t written = 0;
    bool ok = true;
    while (inLeft > 0) {
        char* dest = out.data() + written;
        size_t destLeft = out.size() - written;
        const size_t rc = iconv(converter, &in, &inLeft, &dest, &destLeft);
        written = out.size() - destLeft;
        if (rc != static_cast<size_t>(-1)) continue;
        if (errno == E2BIG) {
            out.resize(out.size() * 2);
        } else {
            ok = false;
            break;
        }
    }
    iconv_close(converter);
    if (!ok) return false;
    out.resize(written);
    utf8 = std::move(out);
    return true;
}

bool ToUtf8FromForeign(std::string& text) {
    if (IsValidUtf8(text)) return true;
    return GbkToUtf8(text, text);
}

}  // namespace tavlin

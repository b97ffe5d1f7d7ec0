#include "library/common/TextEncoding.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

namespace tavlin {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

// The character at p (moved past it), or false (p moved one byte) when the bytes there are no
// well-formed UTF-8 character.
bool NextUtf8(const uint8_t*& p, const uint8_t* end, uint32_t& code) {
    const uint8_t lead = *p;
    if (lead < 0x80) {
        code = lead;
        ++p;
        return true;
    }
    int length;
    uint32_t minimum;
    if ((lead & 0xE0) == 0xC0) {
        length = 2, code = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, code = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, code = lead & 0x07, minimum = 0x10000;
    } else {
        ++p;
        return false;
    }
    if (end - p < length) {
        ++p;
        return false;
    }
    for (int i = 1; i < length; ++i) {
        if ((p[i] & 0xC0) != 0x80) {
            ++p;
            return false;
        }
        code = (code << 6) | (p[i] & 0x3F);
    }
    if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
        ++p;
        return false;
    }
    p += length;
    return true;
}

// Allowed in an XML 1.0 document.
bool IsXmlChar(uint32_t code) {
    return code == 0x9 || code == 0xA || code == 0xD || (code >= 0x20 && code <= 0xD7FF) ||
           (code >= 0xE000 && code <= 0xFFFD) || code >= 0x10000;
}

}  // namespace

bool IsValidUtf8(std::string_view text) {
    const auto* p = reinterpret_cast<const uint8_t*>(text.data());
    const uint8_t* end = p + text.size();
    uint32_t code = 0;
    while (p < end) {
        if (!NextUtf8(p, end, code)) return false;
    }
    return true;
}

namespace {

// The text with every malformed byte, and every character `keep` refuses, replaced by U+FFFD.
template <class Keep>
std::string ReplaceChars(std::string_view text, Keep keep) {
    std::string out;
    out.reserve(text.size());
    const auto* p = reinterpret_cast<const uint8_t*>(text.data());
    const uint8_t* end = p + text.size();
    uint32_t code = 0;
    while (p < end) {
        const uint8_t* at = p;
        if (NextUtf8(p, end, code) && keep(code)) {
            out.append(reinterpret_cast<const char*>(at), static_cast<size_t>(p - at));
        } else {
            out += kReplacement;
        }
    }
    return out;
}

}  // namespace

std::string ReplaceMalformedUtf8(std::string_view text) {
    return ReplaceChars(text, [](uint32_t) { return true; });
}

std::string ToXmlText(std::string_view text) { return ReplaceChars(text, IsXmlChar); }

namespace {

size_t Utf8CharLength(unsigned char lead) {
    if (lead >= 0xF0) return 4;
    if (lead >= 0xE0) return 3;
    if (lead >= 0xC0) return 2;
    return 1;
}

// One converter per thread and direction: iconv descriptors keep state and are not thread-safe.
class Converter {
public:
    Converter(const char* to, const char* from) : mHandle(iconv_open(to, from)) {}
    ~Converter() {
        if (IsOpen()) iconv_close(mHandle);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    bool Run(std::string_view in, std::string& out, bool utf8Input, Unconvertible mode) {
        if (std::all_of(in.begin(), in.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
            out.assign(in);  // ASCII is the same in both encodings
            return true;
        }
        if (!IsOpen()) {
            if (mode == Unconvertible::Fail) return false;
            out.assign(in.size(), '?');
            return true;
        }
        iconv(mHandle, nullptr, nullptr, nullptr, nullptr);
        std::string result(in.size() * 2 + 8, '\0');
        char* src = const_cast<char*>(in.data());
        size_t srcLeft = in.size();
        size_t used = 0;
        while (srcLeft > 0) {
            char* dst = result.data() + used;
            size_t dstLeft = result.size() - used;
            const size_t rc = iconv(mHandle, &src, &srcLeft, &dst, &dstLeft);
            used = result.size() - dstLeft;
            if (rc != static_cast<size_t>(-1)) break;
            if (errno == E2BIG) {
                result.resize(result.size() * 2);
                continue;
            }
            if (mode == Unconvertible::Fail) return false;
            // EILSEQ or EINVAL: replace one character and go on.
            const size_t skip = std::min(utf8Input ? Utf8CharLength(static_cast<unsigned char>(*src)) : 1, srcLeft);
            src += skip;
            srcLeft -= skip;
            if (used == result.size()) result.resize(result.size() * 2);
            result[used++] = '?';
        }
        result.resize(used);
        out = std::move(result);
        return true;
    }

private:
    bool IsOpen() const { return mHandle != reinterpret_cast<iconv_t>(-1); }

    iconv_t mHandle;
};

}  // namespace

bool GbkToUtf8(std::string_view gbk, std::string& utf8, Unconvertible mode) {
    thread_local Converter converter("UTF-8", "GBK");
    return converter.Run(gbk, utf8, false, mode);
}

bool Utf8ToGbk(std::string_view utf8, std::string& gbk, Unconvertible mode) {
    thread_local Converter converter("GBK", "UTF-8");
    return converter.Run(utf8, gbk, true, mode);
}

bool ToUtf8FromForeign(std::string& text) {
    if (IsValidUtf8(text)) return true;
    return GbkToUtf8(text, text);
}

}  // namespace tavlin

/*
 * Converts between UTF-8 bytes and code points, one character at a time in both directions.
 * Decoding leaves malformed input to the sys decoder, while encoding replaces what UTF-8 cannot
 * carry before choosing the byte count.
 */
#include "platform/gdi/Utf8.h"

#include "platform/sys/TextCodec.h"

namespace gdi {

std::u32string DecodeUtf8(std::string_view text) {
    std::u32string out;
    // A code point takes at least one byte, so this is enough.
    out.reserve(text.size());
    while (!text.empty()) {
        const sys::Utf8Char c = sys::DecodeUtf8Char(text);
        out.push_back(c.code);
        text.remove_prefix(c.length);
    }
    return out;
}

void AppendUtf8(std::string& out, char32_t c) {
    // Replaced first, so that U+FFFD itself takes the three-byte branch.
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        // U+20AC, for example, becomes E2 82 AC.
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

std::string EncodeUtf8(std::u32string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char32_t c : text) AppendUtf8(out, c);
    return out;
}

}  // namespace gdi

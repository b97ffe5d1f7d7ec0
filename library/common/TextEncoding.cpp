#include "library/common/TextEncoding.h"

namespace tavlin {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

// Allowed in an XML 1.0 document.
bool IsXmlChar(char32_t code) {
    return code == 0x9 || code == 0xA || code == 0xD || (code >= 0x20 && code <= 0xD7FF) ||
           (code >= 0xE000 && code <= 0xFFFD) || code >= 0x10000;
}

// The text with every malformed byte, and every character `keep` refuses, replaced by U+FFFD.
template <class Keep>
std::string ReplaceChars(std::string_view text, Keep keep) {
    std::string out;
    out.reserve(text.size());
    while (!text.empty()) {
        const Utf8Char c = DecodeUtf8Char(text);
        if (c.valid && keep(c.code))
            out.append(text.substr(0, c.length));
        else
            out += kReplacement;
        text.remove_prefix(c.length);
    }
    return out;
}

}  // namespace

std::string ReplaceMalformedUtf8(std::string_view text) {
    return ReplaceChars(text, [](char32_t) { return true; });
}

std::string ToXmlText(std::string_view text) { return ReplaceChars(text, IsXmlChar); }

bool ToUtf8FromForeign(std::string& text) {
    if (IsValidUtf8(text)) return true;
    return GbkToUtf8(text, text);
}

}  // namespace tavlin

/*
 * Measures and cuts UTF-8 text by its width in the service's code page, stepping over whole
 * characters so that none is split.
 */
#include "library/common/TextHelpers.h"

#include "library/common/TextEncoding.h"

namespace tavlin {
namespace {

constexpr std::string_view kFullWidthSpace = "\xE3\x80\x80";

}  // namespace

TextChar FirstTextChar(std::string_view text) {
    const Utf8Char c = DecodeUtf8Char(text);
    return {c.length, sys::ColumnsOf(c)};
}

size_t CountTextBytes(std::string_view text) {
    return sys::CountColumns(text);
}

namespace Helper {

std::string CutText(const std::string& text, int32_t limit) {
    if (limit <= 0 || static_cast<size_t>(limit) >= CountTextBytes(text)) return text;
    std::string_view rest = text;
    size_t bytes = 0;
    size_t cut = 0;
    while (!rest.empty()) {
        const TextChar c = FirstTextChar(rest);
        bytes += c.width;
        // Width decides when to stop, while cut counts UTF-8 bytes: three full-width spaces with
        // limit 5 reach widths 2, 4 and 6, so two characters, 6 bytes, are kept. The dots come on
        // top of the limit.
        if (bytes > static_cast<size_t>(limit)) break;
        cut += c.length;
        rest.remove_prefix(c.length);
    }
    return text.substr(0, cut) + "...";
}

bool IsBlankText(std::string_view text) {
    while (!text.empty()) {
        if (text[0] == ' ') {
            text.remove_prefix(1);
        } else if (text.substr(0, kFullWidthSpace.size()) == kFullWidthSpace) {
            text.remove_prefix(kFullWidthSpace.size());
        } else {
            return false;
        }
    }
    return true;
}

}  // namespace Helper
}  // namespace tavlin

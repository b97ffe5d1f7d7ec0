#include "library/common/TextHelpers.h"

namespace tavlin {
namespace {

// Length in bytes of the UTF-8 character at the start of text; a malformed byte stands alone.
size_t CharLength(std::string_view text) {
    const auto lead = static_cast<uint8_t>(text[0]);
    size_t length = 1;
    if (lead >= 0xF0 && lead <= 0xF7)
        length = 4;
    else if (lead >= 0xE0)
        length = 3;
    else if (lead >= 0xC0)
        length = 2;
    if (lead > 0xF7 || length > text.size()) return 1;
    for (size_t i = 1; i < length; ++i) {
        if ((static_cast<uint8_t>(text[i]) & 0xC0) != 0x80) return 1;
    }
    return length;
}

size_t CharWidth(size_t length, char lead) {
    return length == 1 && static_cast<uint8_t>(lead) < 0x80 ? 1 : 2;
}

constexpr std::string_view kFullWidthSpace = "\xE3\x80\x80";

}  // namespace

size_t CountTextBytes(std::string_view text) {
    size_t bytes = 0;
    while (!text.empty()) {
        const size_t length = CharLength(text);
        bytes += CharWidth(length, text[0]);
        text.remove_prefix(length);
    }
    return bytes;
}

namespace Helper {

std::string CutText(const std::string& text, int32_t limit) {
    if (limit <= 0 || static_cast<size_t>(limit) >= CountTextBytes(text)) return text;
    std::string_view rest = text;
    size_t bytes = 0;
    size_t cut = 0;
    while (!rest.empty()) {
        const size_t length = CharLength(rest);
        bytes += CharWidth(length, rest[0]);
        if (bytes > static_cast<size_t>(limit)) break;
        cut += length;
        rest.remove_prefix(length);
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

#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tavlin {

// The character at the start of text (not empty) as the service's code page counts it: its length
// in UTF-8 bytes (a malformed byte stands alone) and its width, 1 for ASCII and 2 for any other.
struct TextChar {
    size_t length = 1;
    size_t width = 1;
};
TextChar FirstTextChar(std::string_view text);

// Bytes the text takes in the service's code page: the sum of its characters' widths (UTF-8 inside
// the program; GBK on the wire and in stored files).
size_t CountTextBytes(std::string_view text);

namespace Helper {

// When 0 < limit < the text's bytes: the longest run of whole characters from the start that fits
// in limit bytes, followed by "..."; otherwise the whole text.
std::string CutText(const std::string& text, int32_t limit);

// True when nothing is left after removing every ASCII space and every full-width space (U+3000).
bool IsBlankText(std::string_view text);

}  // namespace Helper
}  // namespace tavlin

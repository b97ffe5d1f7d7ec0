/*
 * Converts GUIDs between their binary form and the braced text form. Parse checks the length and
 * punctuation before it reads digits at fixed positions, and ToString writes the same layout in
 * upper case.
 */
#include "platform/com/Guid.h"

#include <cstdio>

namespace com {
namespace {

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Reads `digits` hex digits at `pos`.
std::optional<uint32_t> ReadHex(std::string_view text, size_t pos, size_t digits) {
    uint32_t value = 0;
    for (size_t i = 0; i < digits; ++i) {
        int digit = HexValue(text[pos + i]);
        if (digit < 0) return std::nullopt;
        // Each digit adds four bits: "1F" gives 1, then 1 * 16 + 15 = 31. Eight digits just fill
        // the 32 bits.
        value = value << 4 | static_cast<uint32_t>(digit);
    }
    return value;
}

}  // namespace

std::optional<Guid> Guid::Parse(std::string_view text) {
    constexpr std::string_view kShape = "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}";
    // ReadHex does not check bounds, so the exact length has to be settled first.
    if (text.size() != kShape.size()) return std::nullopt;
    for (size_t i = 0; i < kShape.size(); ++i)
        if (kShape[i] != 'X' && text[i] != kShape[i]) return std::nullopt;
    Guid guid;
    auto d1 = ReadHex(text, 1, 8);
    auto d2 = ReadHex(text, 10, 4);
    auto d3 = ReadHex(text, 15, 4);
    if (!d1 || !d2 || !d3) return std::nullopt;
    guid.data1 = *d1;
    guid.data2 = static_cast<uint16_t>(*d2);
    guid.data3 = static_cast<uint16_t>(*d3);
    // Where each byte's two digits start; the step from 22 to 25 skips the dash at 24.
    constexpr size_t kByteAt[8] = {20, 22, 25, 27, 29, 31, 33, 35};
    for (size_t i = 0; i < 8; ++i) {
        auto byte = ReadHex(text, kByteAt[i], 2);
        if (!byte) return std::nullopt;
        guid.data4[i] = static_cast<uint8_t>(*byte);
    }
    return guid;
}

std::string Guid::ToString() const {
    // 38 characters and the closing zero.
    char text[39];
    std::snprintf(text, sizeof(text), "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", data1, data2,
                  data3, data4[0], data4[1], data4[2], data4[3], data4[4], data4[5], data4[6], data4[7]);
    return text;
}

}  // namespace com

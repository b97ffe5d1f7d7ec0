/*
 * Converts GUIDs between their text and their fields, and keeps the last error text separately for
 * each thread.
 */
#include "platform/dx/xfile/XFileTypes.h"

#include <cstdio>

namespace dx {

namespace {

thread_local std::string tLastError;

// Reads exactly `count` digits of either case and ignores what follows them. More than 16 digits
// would push the first ones out of the 64-bit value.
bool ParseHex(std::string_view text, size_t count, uint64_t* out) {
    if (text.size() < count) return false;
    uint64_t value = 0;
    for (size_t i = 0; i < count; ++i) {
        const char c = text[i];
        int digit = 0;
        if (c >= '0' && c <= '9') digit = c - '0';
        else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
        else return false;
        value = value << 4 | static_cast<uint64_t>(digit);
    }
    *out = value;
    return true;
}

}  // namespace

bool ParseGuid(std::string_view text, GUID* out) {
    // 38 characters are the 36 of the bare form plus two braces; a single brace fails the length
    // check below.
    if (text.size() == 38 && text.front() == '{' && text.back() == '}') text = text.substr(1, 36);
    if (text.size() != 36 || text[8] != '-' || text[13] != '-' || text[18] != '-' || text[23] != '-') return false;
    uint64_t v = 0;
    GUID g;
    if (!ParseHex(text.substr(0, 8), 8, &v)) return false;
    g.Data1 = static_cast<uint32_t>(v);
    if (!ParseHex(text.substr(9, 4), 4, &v)) return false;
    g.Data2 = static_cast<uint16_t>(v);
    if (!ParseHex(text.substr(14, 4), 4, &v)) return false;
    g.Data3 = static_cast<uint16_t>(v);
    for (size_t i = 0; i < 8; ++i) {
        // Skips the dash at 23: bytes 0 and 1 are read at 19 and 21, bytes 2 to 7 at 24 to 34.
        const size_t at = i < 2 ? 19 + 2 * i : 24 + 2 * (i - 2);
        if (!ParseHex(text.substr(at, 2), 2, &v)) return false;
        g.Data4[i] = static_cast<uint8_t>(v);
    }
    *out = g;
    return true;
}

std::string FormatGuid(const GUID& g) {
    // The text takes 38 characters and its terminating zero, 39 in all.
    char text[40];
    std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g.Data1, g.Data2, g.Data3,
                  g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
    return text;
}

const std::string& GetLastXFileError() { return tLastError; }
void SetLastXFileError(std::string text) { tLastError = std::move(text); }

}  // namespace dx

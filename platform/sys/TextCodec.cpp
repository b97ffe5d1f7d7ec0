/*
 * Decodes UTF-8 one character at a time and converts between GBK and UTF-8 through iconv.
 * DecodeUtf8Char is the base: checking, cutting, counting and measuring columns all rely on the
 * length it returns, which is at least 1, so their loops also end on malformed input. Both
 * conversions go through Converter::Run, which uses the same decoder to step over a UTF-8
 * character that iconv refuses.
 */
#include "platform/sys/TextCodec.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

namespace sys {

Utf8Char DecodeUtf8Char(std::string_view text) {
    const auto lead = static_cast<uint8_t>(text[0]);
    if (lead < 0x80) return {lead, 1, true};
    // The number of continuation bytes the lead byte asks for; 0 stands for a byte that cannot
    // start a character, either a stray continuation or 0xF8 and above.
    const size_t extra = (lead & 0xE0) == 0xC0 ? 1 : (lead & 0xF0) == 0xE0 ? 2 : (lead & 0xF8) == 0xF0 ? 3 : 0;
    const Utf8Char malformed{U'\uFFFD', 1, false};
    if (extra == 0 || extra >= text.size()) return malformed;
    // The mask keeps the lead byte's own bits: 0x1F, 0x0F or 0x07 for 1, 2 or 3 continuations. For
    // E4 B8 AD the code starts as 4, becomes 0x138 and ends as 0x4E2D.
    char32_t code = lead & (0x3F >> extra);
    for (size_t i = 1; i <= extra; ++i) {
        const auto next = static_cast<uint8_t>(text[i]);
        if ((next & 0xC0) != 0x80) return malformed;
        code = (code << 6) | (next & 0x3F);
    }
    static constexpr char32_t kMinimum[] = {0, 0x80, 0x800, 0x10000};
    // Refuses a code that a shorter form could hold: C0 80 decodes to 0, below the 0x80 that two
    // bytes must reach.
    if (code < kMinimum[extra] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return malformed;
    return {code, extra + 1, true};
}

bool IsValidUtf8(std::string_view text) {
    while (!text.empty()) {
        // Runs of ASCII at once.
        const auto ascii = std::find_if(text.begin(), text.end(), [](char b) { return (b & 0x80) != 0; });
        text.remove_prefix(static_cast<size_t>(ascii - text.begin()));
        if (text.empty()) break;
        const Utf8Char c = DecodeUtf8Char(text);
        if (!c.valid) return false;
        text.remove_prefix(c.length);
    }
    return true;
}

std::string_view CutUtf8(std::string_view text, size_t maxBytes) {
    if (text.size() <= maxBytes) return text;
    // A lead byte never lies inside a well-formed character: the nearest one before the cut starts
    // the only character that can cross it.
    for (size_t start = maxBytes; start > 0 && maxBytes - start < 3;) {
        --start;
        if ((static_cast<uint8_t>(text[start]) & 0xC0) == 0x80) continue;
        // For "a" followed by E4 B8 AD and maxBytes 3, the search passes B8 and stops at E4 (start
        // 1); 1 + 3 is past 3, so only "a" is kept. Three steps back are enough, as a character
        // has at most four bytes.
        if (start + DecodeUtf8Char(text.substr(start)).length > maxBytes) return text.substr(0, start);
        break;
    }
    return text.substr(0, maxBytes);
}

size_t CountUtf8Chars(std::string_view text) {
    size_t count = 0;
    for (; !text.empty(); ++count) text.remove_prefix(DecodeUtf8Char(text).length);
    return count;
}

size_t ColumnsOf(const Utf8Char& c) {
    return c.valid && c.code < 0x80 ? 1 : 2;
}

size_t CountColumns(std::string_view text) {
    size_t columns = 0;
    while (!text.empty()) {
        const Utf8Char c = DecodeUtf8Char(text);
        columns += ColumnsOf(c);
        text.remove_prefix(c.length);
    }
    return columns;
}

bool IsClosingMark(char32_t code) {
    static constexpr std::u32string_view kMarks = U",.!?;:)]}，。！？；：、）》」』”’…";
    return kMarks.find(code) != std::u32string_view::npos;
}

namespace {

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
            out.assign(mode == Unconvertible::Replace ? in.size() : 0, '?');
            return true;
        }
        // Resets the descriptor, which may hold state from an earlier run that stopped midway.
        iconv(mHandle, nullptr, nullptr, nullptr, nullptr);
        // A separate buffer, because `in` may view `out` itself and a failed conversion must leave
        // `out` as it was.
        std::string result(in.size() * 2 + 8, '\0');
        char* src = const_cast<char*>(in.data());
        size_t srcLeft = in.size();
        size_t used = 0;
        while (srcLeft > 0) {
            // Worked out anew in each pass, since a resize can move the buffer.
            char* dst = result.data() + used;
            size_t dstLeft = result.size() - used;
            const size_t rc = iconv(mHandle, &src, &srcLeft, &dst, &dstLeft);
            used = result.size() - dstLeft;
            if (rc != static_cast<size_t>(-1)) break;
            // iconv has already moved src past what it converted, so the next pass carries on from
            // there with more room.
            if (errno == E2BIG) {
                result.resize(result.size() * 2);
                continue;
            }
            if (mode == Unconvertible::Fail) return false;
            // EILSEQ or EINVAL: replace or leave out one character and go on.
            const size_t skip = utf8Input ? DecodeUtf8Char(std::string_view(src, srcLeft)).length : 1;
            src += skip;
            srcLeft -= skip;
            if (mode == Unconvertible::Skip) continue;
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

}  // namespace sys

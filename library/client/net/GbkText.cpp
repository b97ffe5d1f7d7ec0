/*
 * Converts text between UTF-8 and GBK through iconv, writing '?' where a character cannot be
 * converted. EncodeGbk and DecodeGbk each keep their own converter per thread, opened on first use
 * and closed when the thread ends. Run takes a shortcut for pure ASCII, and otherwise loops over
 * iconv, growing the output or skipping bad input until the source is used up.
 */
#include "library/client/net/GbkText.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>

namespace tavlin {
namespace {

// One converter per thread and direction: iconv descriptors keep state and are not thread-safe.
class Converter {
public:
    Converter(const char* to, const char* from) : mHandle(iconv_open(to, from)) {}
    ~Converter() {
        if (mHandle != reinterpret_cast<iconv_t>(-1)) {
            iconv_close(mHandle);
        }
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // Converts all of in; an unconvertible character (one UTF-8 character or one byte) becomes '?'.
    void Run(std::string_view in, std::string& out, bool utf8Input) {
        // The input must not view the output string, which is emptied before the input is read.
        out.clear();
        if (std::all_of(in.begin(), in.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
            out.assign(in);  // ASCII is the same in both encodings
            return;
        }
        if (mHandle == reinterpret_cast<iconv_t>(-1)) {
            // Without a converter the count goes by bytes, so a three-byte UTF-8 character gives
            // three '?'.
            out.assign(in.size(), '?');
            return;
        }
        // Puts the reused descriptor back into its initial state, so nothing carries over from an
        // earlier text.
        iconv(mHandle, nullptr, nullptr, nullptr, nullptr);
        out.resize(in.size() * 2 + 8);
        char* src = const_cast<char*>(in.data());
        size_t srcLeft = in.size();
        size_t used = 0;
        while (srcLeft > 0) {
            // Taken anew in each round, because a resize may have moved the buffer.
            char* dst = out.data() + used;
            size_t dstLeft = out.size() - used;
            size_t rc = iconv(mHandle, &src, &srcLeft, &dst, &dstLeft);
            // iconv advances its pointers even when it fails, so the part converted before the
            // error is kept.
            used = out.size() - dstLeft;
            if (rc != static_cast<size_t>(-1)) {
                break;
            }
            if (errno == E2BIG) {
                out.resize(out.size() * 2);
                continue;
            }
            // EILSEQ or EINVAL: replace one character and go on.
            size_t skip = utf8Input ? Utf8CharLength(static_cast<unsigned char>(*src)) : 1;
            // A character cut off at the end can claim more bytes than remain: lead 0xE4 as the
            // last byte asks for 3 and skips 1.
            skip = std::min(skip, srcLeft);
            src += skip;
            srcLeft -= skip;
            if (used == out.size()) {
                out.resize(out.size() * 2);
            }
            out[used++] = '?';
        }
        out.resize(used);
    }

private:
    static size_t Utf8CharLength(unsigned char lead) {
        if (lead >= 0xF0) return 4;
        if (lead >= 0xE0) return 3;
        if (lead >= 0xC0) return 2;
        return 1;
    }

    iconv_t mHandle;
};

}  // namespace

void EncodeGbk(std::string_view utf8, std::string& gbk) {
    thread_local Converter converter("GBK", "UTF-8");
    converter.Run(utf8, gbk, true);
}

void DecodeGbk(std::string_view gbk, std::string& utf8) {
    thread_local Converter converter("UTF-8", "GBK");
    converter.Run(gbk, utf8, false);
}

}  // namespace tavlin

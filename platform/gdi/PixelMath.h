#pragma once

#include <algorithm>
#include <cstdint>

namespace gdi {

// a * b / 255, rounded to nearest, for a and b in 0..255.
constexpr uint32_t Mul255(uint32_t a, uint32_t b) {
    const uint32_t t = a * b + 128;
    return (t + (t >> 8)) >> 8;
}

constexpr uint32_t Channel(uint32_t px, int shift) { return (px >> shift) & 0xFF; }

// One pixel of AlphaBlend (all four channels, bytes B, G, R, A):
// without AC_SRC_ALPHA: d = s * k / 255 + d * (255 - k) / 255, each product rounded;
// with AC_SRC_ALPHA: s' = s * k / 255 (s itself when k is 255), then d = s' + d * (255 - s'.a) / 255.
constexpr uint32_t BlendPixel(uint32_t src, uint32_t dst, uint32_t constantAlpha, bool perPixel) {
    uint32_t out = 0;
    if (!perPixel) {
        for (int shift = 0; shift < 32; shift += 8) {
            const uint32_t v = Mul255(Channel(src, shift), constantAlpha) + Mul255(Channel(dst, shift), 255 - constantAlpha);
            out |= std::min<uint32_t>(v, 255) << shift;
        }
        return out;
    }
    if (constantAlpha == 255) {
        if ((src >> 24) == 255) return src;
        if (src == 0) return dst;
    }
    uint32_t s = src;
    if (constantAlpha != 255) {
        s = 0;
        for (int shift = 0; shift < 32; shift += 8) s |= Mul255(Channel(src, shift), constantAlpha) << shift;
    }
    const uint32_t inverse = 255 - Channel(s, 24);
    for (int shift = 0; shift < 32; shift += 8) {
        const uint32_t v = Channel(s, shift) + Mul255(Channel(dst, shift), inverse);
        out |= std::min<uint32_t>(v, 255) << shift;
    }
    return out;
}

}  // namespace gdi

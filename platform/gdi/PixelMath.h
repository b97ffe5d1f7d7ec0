#pragma once

#include <cstdint>

namespace gdi {

// a * b / 255, rounded to nearest, for a and b in 0..255.
constexpr uint32_t Mul255(uint32_t a, uint32_t b) {
    const uint32_t t = a * b + 128;
    return (t + (t >> 8)) >> 8;
}

constexpr uint32_t Channel(uint32_t px, int shift) { return (px >> shift) & 0xFF; }

namespace detail {

// Mul255 on the two channels held in the low bytes of each 16-bit lane (0x00XX00YY).
constexpr uint32_t MulLanes(uint32_t lanes, uint32_t a) {
    const uint32_t t = lanes * a + 0x00800080u;
    return ((t + ((t >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
}

// Lanes above 255 become 255.
constexpr uint32_t SaturateLanes(uint32_t lanes) {
    const uint32_t over = (lanes >> 8) & 0x00010001u;
    return (lanes | (over * 0xFFu)) & 0x00FF00FFu;
}

// Mul255 of all four channels by a.
constexpr uint32_t Scale(uint32_t px, uint32_t a) {
    return MulLanes(px & 0x00FF00FFu, a) | (MulLanes((px >> 8) & 0x00FF00FFu, a) << 8);
}

// Per channel: min(x + y, 255).
constexpr uint32_t AddSaturated(uint32_t x, uint32_t y) {
    const uint32_t low = SaturateLanes((x & 0x00FF00FFu) + (y & 0x00FF00FFu));
    const uint32_t high = SaturateLanes(((x >> 8) & 0x00FF00FFu) + ((y >> 8) & 0x00FF00FFu));
    return low | (high << 8);
}

}  // namespace detail

// One pixel of AlphaBlend (all four channels, bytes B, G, R, A):
// without AC_SRC_ALPHA: d = s * k / 255 + d * (255 - k) / 255, each product rounded;
// with AC_SRC_ALPHA: s' = s * k / 255 (s itself when k is 255), then d = s' + d * (255 - s'.a) / 255;
// every sum saturates at 255.
constexpr uint32_t BlendPixel(uint32_t src, uint32_t dst, uint32_t constantAlpha, bool perPixel) {
    if (!perPixel) return detail::AddSaturated(detail::Scale(src, constantAlpha), detail::Scale(dst, 255 - constantAlpha));
    if (constantAlpha == 255) {
        if ((src >> 24) == 255) return src;
        if (src == 0) return dst;
    }
    const uint32_t s = constantAlpha == 255 ? src : detail::Scale(src, constantAlpha);
    return detail::AddSaturated(s, detail::Scale(dst, 255 - (s >> 24)));
}

}  // namespace gdi

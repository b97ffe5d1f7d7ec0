/*
 * Works on 32-bit premultiplied BGRA pixels one 8-bit channel at a time: scaling by an alpha,
 * blending, and testing against a colour key.
 */
#pragma once

#include <cstdint>

#include "platform/win/Types.h"

namespace win::detail {

inline uint32_t ScalePremultiplied(uint32_t pixel, uint32_t alpha) {
    if (alpha == 255) return pixel;
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        uint32_t channel = (pixel >> shift) & 0xFF;
        // Adding 127 rounds to nearest: channel 3 at alpha 128 gives 511 / 255 = 2, where plain
        // division gives 1.
        out |= ((channel * alpha + 127) / 255) << shift;
    }
    return out;
}

// Source over destination, both premultiplied BGRA.
inline uint32_t BlendOver(uint32_t source, uint32_t destination) {
    uint32_t inverse = 255 - (source >> 24);
    if (inverse == 0) return source;
    if (inverse == 255) return destination;
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        uint32_t s = (source >> shift) & 0xFF;
        uint32_t d = (destination >> shift) & 0xFF;
        uint32_t v = s + (d * inverse + 127) / 255;
        // A source colour larger than its alpha could pass 255 and spill into the next channel.
        out |= (v > 255 ? 255 : v) << shift;
    }
    return out;
}

// COLORREF (0x00BBGGRR) against the colour bytes of a BGRA pixel.
inline bool MatchesColorKey(uint32_t pixel, COLORREF key) {
    uint32_t rgb = ((key & 0xFF) << 16) | (key & 0xFF00) | ((key >> 16) & 0xFF);
    return (pixel & 0x00FFFFFF) == rgb;
}

}  // namespace win::detail

#pragma once

#include <cstdint>

#include "platform/win/Constants.h"
#include "platform/win/Types.h"

namespace gdi {

// The window layer's types: colours 0x00BBGGRR, as they cross INI files and callers.
using ColorRef = win::COLORREF;
using Point = win::POINT;
using Size = win::SIZE;
using Rect = win::RECT;
using BlendFunction = win::BLENDFUNCTION;

constexpr ColorRef Rgb(uint8_t r, uint8_t g, uint8_t b) {
    return win::RGB(r, g, b);
}
constexpr uint8_t RedOf(ColorRef c) { return uint8_t(c); }
constexpr uint8_t GreenOf(ColorRef c) { return uint8_t(c >> 8); }
constexpr uint8_t BlueOf(ColorRef c) { return uint8_t(c >> 16); }

// A pixel in memory: bytes B, G, R, A, read as one little-endian 0xAARRGGBB value.
constexpr uint32_t Bgra(uint8_t b, uint8_t g, uint8_t r, uint8_t a) {
    return uint32_t(b) | (uint32_t(g) << 8) | (uint32_t(r) << 16) | (uint32_t(a) << 24);
}
// The pixel that GDI writes for a colour: alpha byte 0.
constexpr uint32_t PixelOf(ColorRef c) { return Bgra(BlueOf(c), GreenOf(c), RedOf(c), 0); }

// DrawText flags.
constexpr uint32_t DT_TOP = 0x0;
constexpr uint32_t DT_LEFT = 0x0;
constexpr uint32_t DT_CENTER = 0x1;
constexpr uint32_t DT_RIGHT = 0x2;
constexpr uint32_t DT_VCENTER = 0x4;
constexpr uint32_t DT_BOTTOM = 0x8;
constexpr uint32_t DT_WORDBREAK = 0x10;
constexpr uint32_t DT_SINGLELINE = 0x20;
constexpr uint32_t DT_NOCLIP = 0x100;
constexpr uint32_t DT_CALCRECT = 0x400;
constexpr uint32_t DT_NOPREFIX = 0x800;

// Background modes.
constexpr int32_t TRANSPARENT = 1;
constexpr int32_t OPAQUE = 2;

// Stretch modes.
constexpr int32_t BLACKONWHITE = 1;
constexpr int32_t COLORONCOLOR = 3;
constexpr int32_t HALFTONE = 4;

// Raster operation of BitBlt and StretchBlt (the only one supported).
constexpr uint32_t SRCCOPY = 0x00CC0020;

// Blend function of AlphaBlend.
using win::AC_SRC_ALPHA;
using win::AC_SRC_OVER;

// Region combine modes.
constexpr int32_t RGN_AND = 1;
constexpr int32_t RGN_OR = 2;
constexpr int32_t RGN_XOR = 3;
constexpr int32_t RGN_DIFF = 4;
constexpr int32_t RGN_COPY = 5;

// Region kinds returned by clipping calls.
constexpr int32_t RGN_ERROR = 0;
constexpr int32_t NULLREGION = 1;
constexpr int32_t SIMPLEREGION = 2;
constexpr int32_t COMPLEXREGION = 3;

}  // namespace gdi

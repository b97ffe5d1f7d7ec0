#pragma once

#include <cstdint>

#include "platform/d3d/PixelPipe.h"

namespace d3d {

// The vector instructions the hard-wired span paths use: the best the build and the CPU offer, unless
// the environment holds them to less (TAVLIN_SIMD=off or sse2). The pixels are the same at every level.
enum class Simd { kOff, kSse2, kAvx2 };
Simd SimdLevel();
Simd BestSimd();
// A level above BestSimd() is held to it.
void SetSimdLevel(Simd level);

// One row of a triangle: the attributes (z, 1/w, then r, g, b, a, u, v times 1/w) at its first pixel
// and their steps per pixel; pixel i has start + step * i. Colour and depth rows hold room pixels from
// the first on (room >= count) and lead pixels before it; pixels outside the span may be read and
// written back unchanged.
struct Span {
    const float* start;
    const float* step;
    int count, room, lead;
    uint32_t* color;
    uint16_t* depth;
};

// Shades spans (rows of one triangle from top to bottom: no two share a pixel or a row, all one step)
// through a hard-wired path (kOpaque, kBlended or, eight at a time only, kTested; textured) several
// pixels at a time, giving exactly the pixels of PixelPipe::Shade at each pixel.
using SpanShader = void (*)(const PixelPipe& pipe, const Span* spans, int count, bool linear);

// The vector span loop for this set-up and path at the present level; null where there is none.
SpanShader ChooseSpanShader(const PixelPipe& pipe, PixelPipe::FastPath path);

// A row of a small triangle: pixels left to left + count - 1 of row y, colour and depth at left.
struct PackedRow {
    int y, left, count;
    uint32_t* color;
    uint16_t* depth;
};
// A triangle's attribute planes: at pixel i of a row, (base + step * left + rise * y) + step * i, the value
// the span loops give it.
struct Planes {
    const float* base;
    const float* step;
    const float* rise;
};
// Shades the pixels of rows of one triangle eight at a time whatever rows they lie in (a narrow triangle's
// rows hold a pixel or two each), giving the pixels of the SpanShader of the same set-up and path.
using PackedShader = void (*)(const PixelPipe& pipe, const Planes& planes, const PackedRow* rows, int count,
                              bool linear);
// The packed loop for this set-up and path at the present level; null where there is none.
PackedShader ChoosePackedShader(const PixelPipe& pipe, PixelPipe::FastPath path);

}  // namespace d3d

#pragma once

#include <cstdint>

#include "platform/d3d/PixelPipe.h"

namespace d3d {

// The vector instructions the hard-wired span paths and the eight-vertex stages use: the best the build and
// the CPU offer, unless the environment holds them to less (TAVLIN_SIMD=off or sse2). The pixels are the same
// at every level.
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

// A small triangle for the packed loop: rows of at most eight pixels (xMax - xMin < 8), edges A*x + B*y + C
// >= 0 inside with A and B at most RowEndsInLanes::kMaxCoefficient in size. Its attribute planes give pixel
// i of the row that starts at left (base + step * left + rise * y) + step * i, the value the span loops give
// it; attribute k's lie at [k * planeStride] of each. Row y of colour and depth starts pitch bytes after row
// y - 1.
struct SmallTriangle {
    const float* base;
    const float* step;
    const float* rise;
    int planeStride;
    const int64_t (*edges)[3];
    int yBegin, yEnd, xMin, xMax;
    uint8_t* color;
    uint8_t* depth;
    int colorPitch, depthPitch;
};

// Pixels of small triangles of one draw call waiting to be shaded eight at a time, whatever triangles and
// rows they lie in (a narrow triangle's rows hold a pixel or two each). No two of them are the same pixel:
// one that a waiting pixel holds is shaded before it is taken again.
struct PackedPixels {
    static constexpr int kLanes = 8;
    // The planes of the waiting pixels' triangles, attribute by attribute.
    alignas(32) float base[8][kLanes];
    alignas(32) float step[8][kLanes];
    alignas(32) float rise[8][kLanes];
    // Pixel j < count (fewer than eight wait between triangles): pixel i[j] of the row y[j] of triangle[j]
    // that starts at left[j].
    alignas(32) int y[kLanes] = {};
    alignas(32) int left[kLanes] = {};
    alignas(32) int i[kLanes] = {};
    alignas(32) int triangle[kLanes] = {};
    // Triangles whose pixels may wait; the slot of the planes the next triangle takes.
    int count = 0, triangles = 0, next = 0;
    bool linear = false;
    // The render target's and the depth buffer's first rows and the bytes from a row to the next.
    uint8_t* color = nullptr;
    uint8_t* depth = nullptr;
    int colorPitch = 0, depthPitch = 0;
};

// Takes the pixels of a small triangle, shading them eight at a time, giving the pixels of the SpanShader of
// the same set-up and path; some may wait in pixels for the triangles after it.
using PackedShader = void (*)(const PixelPipe& pipe, const SmallTriangle& triangle, PackedPixels& pixels,
                              bool linear);
// Shades the waiting pixels; pixels is empty after.
using PackedFlush = void (*)(const PixelPipe& pipe, PackedPixels& pixels);
// The packed loop for this set-up and path at the present level, and its flush; null where there is none.
PackedShader ChoosePackedShader(const PixelPipe& pipe, PixelPipe::FastPath path);
PackedFlush ChoosePackedFlush(const PixelPipe& pipe, PixelPipe::FastPath path);

}  // namespace d3d

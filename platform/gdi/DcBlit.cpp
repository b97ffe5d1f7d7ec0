/*
 * Copies pixels from one device context to another: plainly, scaled, blended or with a transparent
 * colour. Each operation checks its arguments, maps source and destination through their own
 * contexts' origins and lets ForEachDrawable clip the destination. A visible pixel finds its
 * source by its distance from the unclipped destination corner, so clipping does not shift or
 * rescale the picture. BitBlt trims a source rectangle that sticks out of its bitmap, while the
 * other three refuse it. The source's clip region plays no part.
 */
#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/gdi/Dc.h"
#include "platform/gdi/PixelMath.h"

namespace gdi {

namespace {

// Source index of destination index i when n source pixels map to m destination pixels (centre sampling).
inline int32_t Nearest(int32_t i, int32_t n, int32_t m) { return int32_t((int64_t(2 * i + 1) * n) / (2 * int64_t(m))); }

// Area weights along one axis: destination pixel i covers [i * n, (i + 1) * n) and source pixel k covers
// [k * m, (k + 1) * m) in units of 1 / (n * m) of the span; the weights of each destination pixel add up to n.
// Only destination pixels begin..end are weighed: the cost follows what is visible, not the stretch.
struct AxisWeights {
    // Destination index held in entry 0 of the tables; lookups subtract it, so they are valid only
    // for indices from begin up to end.
    int32_t begin;
    std::vector<int32_t> first;   // first source index of each destination pixel
    std::vector<int32_t> offset;  // start of each destination pixel's weights in `weights`
    std::vector<uint32_t> weights;

    // For n = 3 source and m = 2 destination pixels, pixel 0 covers [0, 3) and weighs sources 0
    // and 1 by 2 and 1; pixel 1 covers [3, 6) and weighs sources 1 and 2 by 1 and 2. The products
    // are 64-bit because index times size can exceed 32 bits.
    AxisWeights(int32_t n, int32_t m, int32_t begin, int32_t end) : begin(begin) {
        for (int32_t i = begin; i < end; ++i) {
            const int64_t lo = int64_t(i) * n, hi = int64_t(i + 1) * n;
            const int32_t k0 = int32_t(lo / m);
            first.push_back(k0);
            offset.push_back(int32_t(weights.size()));
            for (int32_t k = k0; int64_t(k) * m < hi && k < n; ++k) {
                const int64_t a = std::max(lo, int64_t(k) * m), b = std::min(hi, int64_t(k + 1) * m);
                weights.push_back(uint32_t(b - a));
            }
        }
        // A closing entry lets Count subtract neighbouring offsets for the last pixel too.
        offset.push_back(int32_t(weights.size()));
    }
    int32_t First(int32_t i) const { return first[size_t(i - begin)]; }
    int32_t Count(int32_t i) const { return offset[size_t(i - begin) + 1] - offset[size_t(i - begin)]; }
    uint32_t Weight(int32_t i, int32_t j) const { return weights[size_t(offset[size_t(i - begin)] + j)]; }
};

// Destination indices [begin, end) of a span of length at offset that fall within [0, limit).
std::pair<int32_t, int32_t> VisibleSpan(int32_t offset, int32_t length, int32_t limit) {
    // Offset -10, length 100 and limit 50 give [10, 60): the first ten pixels lie before the edge.
    const int64_t begin = std::max<int64_t>(0, -int64_t{offset});
    const int64_t end = std::min<int64_t>(length, int64_t{limit} - offset);
    // A span wholly outside comes out empty, not reversed: offset 60, length 10 and limit 50 give
    // end -10, raised to 0.
    return {int32_t(begin), int32_t(std::max(begin, end))};
}

}  // namespace

bool Dc::SourceInside(const Dc& src, const Rect& deviceSource) const {
    // Intersect alters a rectangle that reaches past the bitmap, so equality means it lies wholly
    // inside.
    return src.mBitmap && !deviceSource.IsEmpty() && deviceSource.Intersect(src.mBitmap->Bounds()) == deviceSource;
}

bool Dc::BitBlt(int32_t x, int32_t y, int32_t width, int32_t height, const Dc& src, int32_t sx, int32_t sy,
                uint32_t rop) {
    if (rop != SRCCOPY || !mBitmap || !src.mBitmap || width <= 0 || height <= 0) return false;
    const Point d = ToDevice(Point{x, y});
    const Point s = src.ToDevice(Point{sx, sy});
    // Keep only the part whose source lies inside the source bitmap.
    const Rect srcRect = Rect{s.x, s.y, s.x + width, s.y + height}.Intersect(src.mBitmap->Bounds());
    // Nothing left to copy counts as success, unlike bad arguments.
    if (srcRect.IsEmpty()) return true;
    // Taken from the untrimmed corners, so trimming keeps pixels in place: with s.x = -5, source
    // column 0 lands at d.x + 5.
    const int32_t dx = d.x - s.x, dy = d.y - s.y;
    const bool same = mBitmap == src.mBitmap;
    std::vector<uint32_t> row;
    ForEachDrawable(srcRect.Offset(dx, dy), [&](int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
        const size_t n = size_t(x1 - x0);
        // Copying within one bitmap: walk rows away from the overlap.
        const bool upward = same && dy > 0;
        // Within a piece, a downward move in one bitmap starts at the bottom row. With dy = 1,
        // going from the top would overwrite row 1 before it is copied to row 2.
        for (int32_t k = 0; k < y1 - y0; ++k) {
            const int32_t yy = upward ? y1 - 1 - k : y0 + k;
            const uint32_t* from = src.mBitmap->Row(yy - dy) + (x0 - dx);
            // The row goes through a buffer because source and destination may overlap sideways,
            // which memcpy does not allow.
            row.assign(from, from + n);
            std::memcpy(mBitmap->Row(yy) + x0, row.data(), n * 4);
        }
    });
    return true;
}

bool Dc::StretchBlt(int32_t x, int32_t y, int32_t width, int32_t height, const Dc& src, int32_t sx, int32_t sy,
                    int32_t sw, int32_t sh, uint32_t rop) {
    if (rop != SRCCOPY || !mBitmap || width <= 0 || height <= 0) return false;
    const Point s = src.ToDevice(Point{sx, sy});
    if (!SourceInside(src, {s.x, s.y, s.x + sw, s.y + sh})) return false;
    // Equal sizes need no scaling. The logical coordinates are passed on, since BitBlt applies the
    // origins itself.
    if (sw == width && sh == height) return BitBlt(x, y, width, height, src, sx, sy, rop);
    const Point d = ToDevice(Point{x, y});
    const Bitmap& from = *src.mBitmap;

    if (mStretchMode != HALFTONE) {
        ForEachDrawable({d.x, d.y, d.x + width, d.y + height}, [&](int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
            for (int32_t yy = y0; yy < y1; ++yy) {
                const uint32_t* srow = from.Row(s.y + Nearest(yy - d.y, sh, height));
                uint32_t* drow = mBitmap->Row(yy);
                // Samples at pixel centres: stretching 2 source pixels to 4 reads sources 0, 0, 1,
                // 1.
                for (int32_t xx = x0; xx < x1; ++xx) drow[xx] = srow[s.x + Nearest(xx - d.x, sw, width)];
            }
        });
        return true;
    }

    // Area averaging: the exact weighted mean of the covered source area, rounded to nearest.
    const auto [left, right] = VisibleSpan(d.x, width, mBitmap->Width());
    const auto [top, bottom] = VisibleSpan(d.y, height, mBitmap->Height());
    if (left == right || top == bottom) return true;
    // Weights are built once for the visible span and shared by all clip pieces, so a huge stretch
    // costs no more than what shows.
    const AxisWeights wx(sw, width, left, right), wy(sh, height, top, bottom);
    // Column weights add up to sw and row weights to sh, so their products add up to this divisor
    // and a uniform area keeps its colour.
    const uint64_t total = uint64_t(sw) * uint64_t(sh);
    std::vector<uint64_t> acc;
    ForEachDrawable({d.x + left, d.y + top, d.x + right, d.y + bottom}, [&](int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
        for (int32_t yy = y0; yy < y1; ++yy) {
            const int32_t j = yy - d.y;
            // Four channel sums per destination pixel, zeroed for each row.
            acc.assign(size_t(x1 - x0) * 4, 0);
            for (int32_t ky = 0; ky < wy.Count(j); ++ky) {
                const uint64_t weightY = wy.Weight(j, ky);
                const uint32_t* srow = from.Row(s.y + wy.First(j) + ky) + s.x;
                for (int32_t xx = x0; xx < x1; ++xx) {
                    const int32_t i = xx - d.x;
                    // Sums one source row across. The weights add up to sw, so a channel reaches
                    // at most 255 * sw; the row weight is applied afterwards in 64 bits.
                    uint32_t h[4] = {0, 0, 0, 0};
                    const uint32_t* p = srow + wx.First(i);
                    for (int32_t kx = 0; kx < wx.Count(i); ++kx) {
                        const uint32_t w = wx.Weight(i, kx), v = p[kx];
                        h[0] += w * (v & 0xFF);
                        h[1] += w * ((v >> 8) & 0xFF);
                        h[2] += w * ((v >> 16) & 0xFF);
                        h[3] += w * (v >> 24);
                    }
                    uint64_t* a = &acc[size_t(xx - x0) * 4];
                    for (int c = 0; c < 4; ++c) a[c] += weightY * h[c];
                }
            }
            uint32_t* drow = mBitmap->Row(yy);
            for (int32_t xx = x0; xx < x1; ++xx) {
                const uint64_t* a = &acc[size_t(xx - x0) * 4];
                uint32_t v = 0;
                // Adding half the divisor rounds to nearest: with total 6, a sum of 765 is 127.5
                // and gives 128.
                for (int c = 0; c < 4; ++c) v |= uint32_t((a[c] + total / 2) / total) << (8 * c);
                drow[xx] = v;
            }
        }
    });
    return true;
}

bool Dc::AlphaBlend(int32_t x, int32_t y, int32_t width, int32_t height, const Dc& src, int32_t sx, int32_t sy,
                    int32_t sw, int32_t sh, const BlendFunction& blend) {
    if (blend.BlendOp != AC_SRC_OVER || !mBitmap || width <= 0 || height <= 0) return false;
    const Point s = src.ToDevice(Point{sx, sy});
    if (!SourceInside(src, {s.x, s.y, s.x + sw, s.y + sh})) return false;
    const Point d = ToDevice(Point{x, y});
    const Bitmap& from = *src.mBitmap;
    const uint32_t k = blend.SourceConstantAlpha;
    const bool perPixel = (blend.AlphaFormat & AC_SRC_ALPHA) != 0;
    // At equal sizes the offsets are used directly, which spares a division per pixel.
    const bool scaled = sw != width || sh != height;
    ForEachDrawable({d.x, d.y, d.x + width, d.y + height}, [&](int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
        for (int32_t yy = y0; yy < y1; ++yy) {
            const int32_t j = yy - d.y;
            const uint32_t* srow = from.Row(s.y + (scaled ? Nearest(j, sh, height) : j)) + s.x;
            uint32_t* drow = mBitmap->Row(yy);
            for (int32_t xx = x0; xx < x1; ++xx) {
                const int32_t i = xx - d.x;
                // The old destination pixel is an input to the blend, so drawing the same source
                // twice generally differs from drawing it once.
                drow[xx] = BlendPixel(srow[scaled ? Nearest(i, sw, width) : i], drow[xx], k, perPixel);
            }
        }
    });
    return true;
}

bool Dc::TransparentBlt(int32_t x, int32_t y, int32_t width, int32_t height, const Dc& src, int32_t sx, int32_t sy,
                        int32_t sw, int32_t sh, ColorRef transparent) {
    if (!mBitmap || width <= 0 || height <= 0) return false;
    const Point s = src.ToDevice(Point{sx, sy});
    if (!SourceInside(src, {s.x, s.y, s.x + sw, s.y + sh})) return false;
    const Point d = ToDevice(Point{x, y});
    const Bitmap& from = *src.mBitmap;
    // The key is in the bitmap's own pixel layout, so it can be compared without converting each
    // source pixel.
    const uint32_t key = PixelOf(transparent);
    ForEachDrawable({d.x, d.y, d.x + width, d.y + height}, [&](int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
        for (int32_t yy = y0; yy < y1; ++yy) {
            const uint32_t* srow = from.Row(s.y + Nearest(yy - d.y, sh, height)) + s.x;
            uint32_t* drow = mBitmap->Row(yy);
            for (int32_t xx = x0; xx < x1; ++xx) {
                const uint32_t v = srow[Nearest(xx - d.x, sw, width)];
                // Alpha is masked off only for the comparison: 0xFF00FF00 matches a pure green
                // key, while a pixel that differs is copied with its alpha byte. Matches leave the
                // destination untouched.
                if ((v & 0x00FFFFFF) != key) drow[xx] = v;
            }
        }
    });
    return true;
}

}  // namespace gdi

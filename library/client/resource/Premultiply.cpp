/*
 * Converts 32-bit pixels between straight and alpha-multiplied colour, in place for whole bitmaps.
 * Both directions share a row-by-row walk and a helper that maps the three colour bytes and keeps
 * the alpha byte.
 */
#include "library/client/resource/Premultiply.h"

#include <algorithm>

namespace tavlin {

namespace {

template <typename F>
uint32_t MapColours(uint32_t bgra, F f) {
    uint32_t out = bgra & 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8) out |= (f((bgra >> shift) & 0xFF) & 0xFF) << shift;
    return out;
}

template <typename F>
void ForEachPixel(gdi::Bitmap& bitmap, F f) {
    for (int32_t y = 0; y < bitmap.Height(); ++y) {
        uint32_t* row = bitmap.Row(y);
        for (int32_t x = 0; x < bitmap.Width(); ++x) row[x] = f(row[x]);
    }
}

}  // namespace

uint32_t PremultiplyPixel(uint32_t bgra) {
    const uint32_t a = bgra >> 24;
    if (a == 255) return bgra;
    if (a == 0) return 0;
    // Colour 200 at alpha 128 gives 25600 / 255 = 100.
    return MapColours(bgra, [a](uint32_t c) { return c * a / 255; });
}

uint32_t UnpremultiplyPixel(uint32_t bgra) {
    const uint32_t a = bgra >> 24;
    if (a == 0 || a == 255) return bgra;
    // Truncation loses a little on the way back: 100 at alpha 128 gives 25500 / 128 = 199, not
    // 200. The cap matters when a colour exceeds its alpha: 200 at alpha 100 would give 510.
    return MapColours(bgra, [a](uint32_t c) { return std::min<uint32_t>(c * 255 / a, 255); });
}

void Premultiply(gdi::Bitmap& bitmap) { ForEachPixel(bitmap, PremultiplyPixel); }
void Unpremultiply(gdi::Bitmap& bitmap) { ForEachPixel(bitmap, UnpremultiplyPixel); }

}  // namespace tavlin

#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/gdi/Bitmap.h"
#include "platform/gdi/ImageCodec.h"

namespace gdi {

// 32-bit Targa pictures: type 2 (raw) or run-length (any other type), pixels B, G, R, A from byte 18.
// The decoder refuses other depths, data shorter than the pixels, runs longer than their row and
// packets that cross a row's end. Pixels come out as stored (straight alpha), top row first.
// Pictures of more than maxPixels fail.
BitmapPtr DecodeTga(const uint8_t* data, size_t size, uint64_t maxPixels = MaxPixels());
// Writes type 2 (or 10 with runLength), bottom row first, descriptor 8; pixels as given.
bool EncodeTga(const Bitmap& bitmap, bool runLength, std::vector<uint8_t>& out);

}  // namespace gdi

#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/gdi/ImageCodec.h"

namespace gdi {

// The largest picture, in pixels, that a PNG (IHDR), JPEG (first frame header), GIF (logical screen and
// every image descriptor) or BMP (information header) declares; 0 when the headers cannot be read.
// Read before a decoder allocates anything.
uint64_t DeclaredPixels(const uint8_t* data, size_t size, ImageFormat format);

}  // namespace gdi

#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/gdi/ImageCodec.h"

namespace gdi {

// Reads the top mip level of a DDS file: uncompressed 16, 24 or 32-bit RGB(A) given by channel masks,
// or DXT1, DXT3, DXT5 blocks. Every size and offset is checked against the data; anything else fails.
// Larger than maxPixels fails.
DecodedImage DecodeDds(const uint8_t* data, size_t size, uint64_t maxPixels = MaxPixels());

}  // namespace gdi

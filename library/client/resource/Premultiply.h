#pragma once

#include <cstdint>

#include "platform/gdi/Bitmap.h"

namespace tavlin {

// Alpha 0 -> colour 0; alpha 255 unchanged; otherwise each colour c -> c * alpha / 255 (truncated).
uint32_t PremultiplyPixel(uint32_t bgra);
// Alpha 0 unchanged; otherwise each colour c -> c * 255 / alpha (truncated, at most 255).
uint32_t UnpremultiplyPixel(uint32_t bgra);

void Premultiply(gdi::Bitmap& bitmap);
void Unpremultiply(gdi::Bitmap& bitmap);

}  // namespace tavlin

#pragma once

#include <cstdint>

namespace tavlin {

// 2:1 reductions of 32-bit pixels (0xAARRGGBB words); the source rows are fromWidth pixels long and
// destination pixel (i, j) comes from source pixels (2i..2i+1, 2j..2j+1).
// Colour channels are the truncated average; alpha counts the keyed pixels: 0 → 255, 1 → 192, 2 → 128,
// 3 → 64, 4 → 0.
void ScaleTransparenceBuffToBuff(const uint32_t* from, int fromWidth, uint32_t* to, int toWidth, int toHeight,
                                 uint32_t transparentColor);
// Every channel, alpha included, is the truncated average; the key is not looked at.
void ScaleTransparenceBuffToBuffSimd(const uint32_t* from, int fromWidth, uint32_t* to, int toWidth, int toHeight);
// Plain box reduction of the colour channels, alpha 0; the source rows are `fromStride` pixels apart.
void ScaleCopyBuffToBuff(const uint32_t* from, int fromStride, uint32_t* to, int toWidth, int toHeight);
// Colour-key edge smoothing of same-size pictures: interior keyed pixels get the weighted colour of their
// 3 × 3 neighbourhood and an alpha that falls with the number of keyed neighbours; border rows and
// columns of the destination are left alone.
void CopyTransparenceBuffToBuff(const uint32_t* from, uint32_t* to, int width, int height, uint32_t transparentColor);

}  // namespace tavlin

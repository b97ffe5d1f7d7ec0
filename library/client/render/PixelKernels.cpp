/*
 * Shrinks 32-bit pictures to half size and softens colour-key edges on raw pixel memory, without
 * bounds checks. The three reductions differ only in the lambda they hand to ForEachBlock, which
 * gathers each 2 × 2 source block and stores the one pixel packed from it.
 * CopyTransparenceBuffToBuff keeps the size and walks its own window.
 */
#include "library/client/render/PixelKernels.h"

#include "library/common/PerformanceMonitor.h"

namespace tavlin {

namespace {

uint32_t Channel(uint32_t pixel, int shift) { return (pixel >> shift) & 0xFF; }

// Four channels add up to at most 1020, so the shifted sum fits a byte; 255 + 255 + 255 + 254 =
// 1019 gives 254.
uint32_t AverageChannel(const uint32_t (&block)[4], int shift) {
    return ((Channel(block[0], shift) + Channel(block[1], shift) + Channel(block[2], shift) +
             Channel(block[3], shift)) >> 2) & 0xFF;
}

// The source must hold 2 * toHeight rows of at least 2 * toWidth pixels; the destination rows are
// packed without gaps.
template <class Make>
void ForEachBlock(const uint32_t* from, int fromStride, uint32_t* to, int toWidth, int toHeight, Make make) {
    for (int j = 0; j < toHeight; ++j) {
        const uint32_t* top = from + static_cast<ptrdiff_t>(2 * j) * fromStride;
        const uint32_t* bottom = top + fromStride;
        uint32_t* out = to + static_cast<ptrdiff_t>(j) * toWidth;
        for (int i = 0; i < toWidth; ++i) {
            const uint32_t block[4] = {top[2 * i], top[2 * i + 1], bottom[2 * i], bottom[2 * i + 1]};
            out[i] = make(block);
        }
    }
}

uint32_t AverageColour(const uint32_t (&block)[4]) {
    return AverageChannel(block, 16) << 16 | AverageChannel(block, 8) << 8 | AverageChannel(block, 0);
}

}  // namespace

void ScaleTransparenceBuffToBuff(const uint32_t* from, int fromWidth, uint32_t* to, int toWidth, int toHeight,
                                 uint32_t transparentColor) {
    TV_PROFILE();
    static constexpr uint32_t kAlphaByKeyed[5] = {255, 192, 128, 64, 0};
    ForEachBlock(from, fromWidth, to, toWidth, toHeight, [transparentColor](const uint32_t(&block)[4]) {
        int keyed = 0;
        // The whole word is compared, so the key's colour with another alpha byte does not count
        // as keyed.
        for (uint32_t pixel : block) keyed += pixel == transparentColor ? 1 : 0;
        return kAlphaByKeyed[keyed] << 24 | AverageColour(block);
    });
}

void ScaleTransparenceBuffToBuffSimd(const uint32_t* from, int fromWidth, uint32_t* to, int toWidth, int toHeight) {
    TV_PROFILE();
    ForEachBlock(from, fromWidth, to, toWidth, toHeight,
                 [](const uint32_t(&block)[4]) { return AverageChannel(block, 24) << 24 | AverageColour(block); });
}

void ScaleCopyBuffToBuff(const uint32_t* from, int fromStride, uint32_t* to, int toWidth, int toHeight) {
    ForEachBlock(from, fromStride, to, toWidth, toHeight, [](const uint32_t(&block)[4]) { return AverageColour(block); });
}

// The buffers must not overlap, since a pixel already written would no longer match the key when
// its neighbours are worked out.
void CopyTransparenceBuffToBuff(const uint32_t* from, uint32_t* to, int width, int height, uint32_t transparentColor) {
    static constexpr int kColourWeights[9] = {1, 4, 1, 4, 1, 4, 1, 4, 1};
    static constexpr int kKeyWeights[9] = {1, 4, 1, 4, 4, 4, 1, 4, 1};
    for (int j = 1; j <= height - 2; ++j) {
        for (int i = 1; i <= width - 2; ++i) {
            const uint32_t centre = from[static_cast<ptrdiff_t>(j) * width + i];
            uint32_t& out = to[static_cast<ptrdiff_t>(j) * width + i];
            if (centre != transparentColor) {
                out = centre;
                continue;
            }
            uint16_t sums[3] = {0, 0, 0};
            int keyed = 0;
            for (int k = 0; k < 9; ++k) {
                // k runs through the window row by row: k = 5 is row j, column i + 1.
                const uint32_t pixel = from[static_cast<ptrdiff_t>(j - 1 + k / 3) * width + (i - 1 + k % 3)];
                for (int c = 0; c < 3; ++c)
                    sums[c] = static_cast<uint16_t>(sums[c] + kColourWeights[k] * Channel(pixel, 8 * c));
                if (pixel == transparentColor) keyed += kKeyWeights[k];
            }
            // The keyed centre itself adds 4, so alpha is at most 255 - 64 = 191; one keyed side
            // neighbour makes it 127. From 16 on the subtraction would go negative and wrap, hence
            // the 0.
            const uint32_t alpha = keyed <= 15 ? static_cast<uint32_t>(255 - 16 * keyed) : 0;
            out = alpha << 24 | ((sums[2] >> 4) & 0xFFu) << 16 | ((sums[1] >> 4) & 0xFFu) << 8 | ((sums[0] >> 4) & 0xFFu);
        }
    }
}

}  // namespace tavlin

#pragma once

#include <cstdint>

namespace tavlin {

// One frame as the GIF writer takes it. The arrays belong to the frame's producer.
struct GifImage {
    // Sets the pixels and size; clears the index array and the spare field.
    void Init(uint32_t* pixels, int32_t width, int32_t height) {
        mWidth = width;
        mHeight = height;
        mPixels = pixels;
        mIndices = nullptr;
        mIndexBytes = nullptr;
        mSpare = 0;
    }
    uint32_t PixelCount() const { return static_cast<uint32_t>(mWidth) * static_cast<uint32_t>(mHeight); }

    int32_t mWidth = 0;
    int32_t mHeight = 0;
    // width x height colours, rows from the top.
    uint32_t* mPixels = nullptr;
    // width x height palette indices (0-255) in the same order; the encoders point it at the
    // pixel array once they have overwritten the colours with indices.
    const uint32_t* mIndices = nullptr;
    // Or the indices one byte each: the writer reads these when set.
    const uint8_t* mIndexBytes = nullptr;
    int32_t mSpare = 0;
};

}  // namespace tavlin

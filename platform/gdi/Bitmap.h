#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/gdi/Types.h"

namespace gdi {

// A 32-bit BGRA pixel buffer laid out like a DIB section: top-down rows or bottom-up rows.
// Row(y) always addresses the picture's row y counted from the top.
class Bitmap {
public:
    // Fails (null) for a size that is not positive or whose byte count overflows. All pixels 0, unless
    // `cleared` is false: then they are what the memory held (for a picture about to be written whole).
    static std::shared_ptr<Bitmap> Create(int32_t width, int32_t height, bool topDown, bool cleared = true);
    // Top-down rows in memory owned elsewhere (a window's surface), `stride` pixels apart.
    static std::shared_ptr<Bitmap> Wrap(uint32_t* pixels, int32_t width, int32_t height, int32_t stride);

    int32_t Width() const { return mWidth; }
    int32_t Height() const { return mHeight; }
    bool IsTopDown() const { return mTopDown; }
    Rect Bounds() const { return {0, 0, mWidth, mHeight}; }

    // Bytes from one row of the picture to the next one below: negative for bottom-up rows.
    int32_t Pitch() const { return mTopDown ? mStride * 4 : -mStride * 4; }
    // Address of the picture's top row (the last row in memory for bottom-up rows).
    uint8_t* TopRow() { return reinterpret_cast<uint8_t*>(Row(0)); }
    // The whole buffer in memory order.
    uint8_t* Data() { return reinterpret_cast<uint8_t*>(mBase); }
    const uint8_t* Data() const { return reinterpret_cast<const uint8_t*>(mBase); }

    uint32_t* Row(int32_t y) { return mBase + size_t(MemoryRow(y)) * size_t(mStride); }
    const uint32_t* Row(int32_t y) const { return mBase + size_t(MemoryRow(y)) * size_t(mStride); }

    uint32_t Pixel(int32_t x, int32_t y) const { return Row(y)[x]; }
    void SetPixel(int32_t x, int32_t y, uint32_t v) { Row(y)[x] = v; }

    void Fill(uint32_t value);

private:
    Bitmap(int32_t width, int32_t height, bool topDown, uint32_t* external, int32_t stride, bool cleared);
    int32_t MemoryRow(int32_t y) const { return mTopDown ? y : mHeight - 1 - y; }

    int32_t mWidth;
    int32_t mHeight;
    bool mTopDown;
    std::unique_ptr<uint32_t[]> mPixels;  // null for wrapped memory
    uint32_t* mBase;
    int32_t mStride;
};

using BitmapPtr = std::shared_ptr<Bitmap>;

}  // namespace gdi

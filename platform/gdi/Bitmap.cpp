/*
 * Allocates or wraps 32-bit pixel buffers, with one base pointer serving owned and foreign memory
 * alike.
 */
#include "platform/gdi/Bitmap.h"

#include <algorithm>
#include <new>

namespace gdi {

namespace {
// Largest side accepted: keeps every byte offset of a picture inside 32 bits of pitch.
constexpr int32_t kMaxSide = 1 << 15;
}  // namespace

std::shared_ptr<Bitmap> Bitmap::Create(int32_t width, int32_t height, bool topDown, bool cleared) {
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) return nullptr;
    try {
        // The constructor is private, so make_shared could not reach it. A failed allocation of
        // the object or its pixels ends in the catch below.
        return std::shared_ptr<Bitmap>(new Bitmap(width, height, topDown, nullptr, width, cleared));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

// The memory stays the caller's: it is not freed here and must outlive the bitmap.
std::shared_ptr<Bitmap> Bitmap::Wrap(uint32_t* pixels, int32_t width, int32_t height, int32_t stride) {
    if (pixels == nullptr || width <= 0 || height <= 0 || stride < width) return nullptr;
    return std::shared_ptr<Bitmap>(new Bitmap(width, height, true, pixels, stride, false));
}

Bitmap::Bitmap(int32_t width, int32_t height, bool topDown, uint32_t* external, int32_t stride, bool cleared)
    : mWidth(width), mHeight(height), mTopDown(topDown), mStride(stride) {
    if (external == nullptr) {
        const size_t count = size_t(width) * size_t(height);
        mPixels = cleared ? std::make_unique<uint32_t[]>(count) : std::make_unique_for_overwrite<uint32_t[]>(count);
    }
    mBase = external ? external : mPixels.get();
}

void Bitmap::Fill(uint32_t value) {
    // Goes row by row to leave padding alone: a wrapped width of 100 with stride 128 keeps its
    // last 28 pixels.
    for (int32_t y = 0; y < mHeight; ++y) std::fill(Row(y), Row(y) + mWidth, value);
}

}  // namespace gdi

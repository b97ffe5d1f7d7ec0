#include "platform/gdi/Bitmap.h"

#include <algorithm>
#include <new>

namespace gdi {

namespace {
// Largest side accepted: keeps every byte offset of a picture inside 32 bits of pitch.
constexpr int32_t kMaxSide = 1 << 15;
}  // namespace

std::shared_ptr<Bitmap> Bitmap::Create(int32_t width, int32_t height, bool topDown) {
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) return nullptr;
    try {
        return std::shared_ptr<Bitmap>(new Bitmap(width, height, topDown));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

Bitmap::Bitmap(int32_t width, int32_t height, bool topDown)
    : mWidth(width), mHeight(height), mTopDown(topDown), mPixels(size_t(width) * size_t(height), 0u) {}

void Bitmap::Fill(uint32_t value) { std::fill(mPixels.begin(), mPixels.end(), value); }

}  // namespace gdi

#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/gdi/Bitmap.h"
#include "platform/gdi/Dc.h"
#include "platform/gdi/ImageCodec.h"

namespace gdi {

// The picture class of the window toolkit: a 32-bit BGRA DIB with its own device context.
// Only 32 bits per pixel are supported; pictures loaded from opaque formats become 32-bit, opaque,
// without the alpha-channel flag.
class Image {
public:
    static constexpr uint32_t createAlphaChannel = 0x01;
    // The pixels are left as the memory held them, not cleared: for a picture about to be written whole.
    static constexpr uint32_t createUncleared = 0x02;

    Image() = default;
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

    // A negative height makes a top-down picture, a positive one a bottom-up picture. All pixels 0
    // (unless createUncleared).
    bool Create(int32_t width, int32_t height, int32_t bitsPerPixel, uint32_t flags = 0);
    // Takes over a bitmap (a DIB section made elsewhere).
    void Attach(BitmapPtr bitmap, bool hasAlphaChannel);
    BitmapPtr Detach();
    void Destroy();
    bool IsNull() const { return mBitmap == nullptr; }

    int32_t GetWidth() const { return mBitmap ? mBitmap->Width() : 0; }
    int32_t GetHeight() const { return mBitmap ? mBitmap->Height() : 0; }
    int32_t GetBPP() const { return mBitmap ? 32 : 0; }
    // Bytes from one row to the next row below; negative for bottom-up pictures.
    int32_t GetPitch() const { return mBitmap ? mBitmap->Pitch() : 0; }
    // Address of the top row.
    uint8_t* GetBits() { return mBitmap ? mBitmap->TopRow() : nullptr; }
    uint8_t* GetPixelAddress(int32_t x, int32_t y) { return reinterpret_cast<uint8_t*>(mBitmap->Row(y) + x); }
    bool IsDIBSection() const { return true; }
    bool HasAlphaChannel() const { return mHasAlpha; }
    void SetHasAlphaChannel(bool value) { mHasAlpha = value; }
    const BitmapPtr& GetBitmap() const { return mBitmap; }

    // The picture's own device context, shared and counted: every GetDC needs a ReleaseDC.
    Dc* GetDC();
    void ReleaseDC();

    // Pictures with the alpha-channel flag are blended per pixel (premultiplied); others are copied
    // (scaled with the destination's stretch mode when the sizes differ).
    bool Draw(Dc& dst, int32_t x, int32_t y);
    bool Draw(Dc& dst, const Rect& dest);
    bool Draw(Dc& dst, const Rect& dest, const Rect& source);

    bool BitBlt(Dc& dst, int32_t x, int32_t y, uint32_t rop = SRCCOPY);
    bool BitBlt(Dc& dst, int32_t x, int32_t y, int32_t width, int32_t height, int32_t sx, int32_t sy,
                uint32_t rop = SRCCOPY);
    bool StretchBlt(Dc& dst, const Rect& dest, uint32_t rop = SRCCOPY);
    bool StretchBlt(Dc& dst, const Rect& dest, const Rect& source, uint32_t rop = SRCCOPY);
    bool AlphaBlend(Dc& dst, int32_t x, int32_t y, uint8_t sourceConstantAlpha = 0xFF, uint8_t blendOp = AC_SRC_OVER);
    bool AlphaBlend(Dc& dst, const Rect& dest, const Rect& source, uint8_t sourceConstantAlpha = 0xFF,
                    uint8_t blendOp = AC_SRC_OVER);
    bool TransparentBlt(Dc& dst, const Rect& dest, ColorRef transparent);

    // Reads PNG, JPEG, GIF, BMP or DDS (by content) into a top-down picture; the alpha-channel flag is set
    // when a pixel is not opaque. Pixels are not premultiplied.
    bool Load(const std::string& path);
    bool LoadFromMemory(const uint8_t* data, size_t size);
    // Writes by the path's extension (or the given format): PNG, JPEG, GIF, BMP. Without the
    // alpha-channel flag the picture is written opaque.
    bool Save(const std::string& path) const;
    bool Save(const std::string& path, ImageFormat format) const;

private:
    BitmapPtr mBitmap;
    bool mHasAlpha = false;
    std::unique_ptr<Dc> mDc;
    int32_t mDcRefs = 0;
};

}  // namespace gdi

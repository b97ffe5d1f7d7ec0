/*
 * Holds one bitmap with a flag telling whether its alpha counts, loads and saves it, and paints it
 * onto other device contexts. Create and the loaders hand a finished bitmap to Attach, which drops
 * the previous one together with its shared device context. The shorter drawing overloads fill in
 * default rectangles, and the fullest one of each kind wraps the bitmap in a temporary Dc and
 * leaves the work to the destination. Without a bitmap, drawing, GetDC and Save fail.
 */
#include "platform/gdi/Image.h"

#include <cctype>

#include "platform/gdi/TgaCodec.h"
#include "platform/sys/AtomicFile.h"

namespace gdi {

// The old picture is dropped before the arguments are checked, so a failed call leaves the object
// empty. INT32_MIN is refused because its negation does not fit in int32_t; a height of -20 makes
// 20 top-down rows.
bool Image::Create(int32_t width, int32_t height, int32_t bitsPerPixel, uint32_t flags) {
    Destroy();
    if (bitsPerPixel != 32 || height == 0 || height == INT32_MIN) return false;
    auto bm = Bitmap::Create(width, height < 0 ? -height : height, height < 0, (flags & createUncleared) == 0);
    if (!bm) return false;
    Attach(std::move(bm), (flags & createAlphaChannel) != 0);
    return true;
}

void Image::Attach(BitmapPtr bitmap, bool hasAlphaChannel) {
    Destroy();
    mBitmap = std::move(bitmap);
    mHasAlpha = hasAlphaChannel;
}

// Zeroing the count along with the context turns a late ReleaseDC into a no-op, but a pointer
// obtained from GetDC dangles from here on.
BitmapPtr Image::Detach() {
    mDc.reset();
    mDcRefs = 0;
    mHasAlpha = false;
    return std::move(mBitmap);
}

void Image::Destroy() { Detach(); }

Dc* Image::GetDC() {
    if (!mBitmap) return nullptr;
    if (!mDc) mDc = std::make_unique<Dc>(mBitmap);
    ++mDcRefs;
    return mDc.get();
}

// Surplus calls are ignored. The last matching release destroys the context, so nothing set on it
// carries over to the next GetDC.
void Image::ReleaseDC() {
    if (mDcRefs > 0 && --mDcRefs == 0) mDc.reset();
}

bool Image::Draw(Dc& dst, int32_t x, int32_t y) { return Draw(dst, Rect{x, y, x + GetWidth(), y + GetHeight()}); }

bool Image::Draw(Dc& dst, const Rect& dest) { return Draw(dst, dest, Rect{0, 0, GetWidth(), GetHeight()}); }

bool Image::Draw(Dc& dst, const Rect& dest, const Rect& source) {
    if (!mBitmap) return false;
    if (mHasAlpha) return AlphaBlend(dst, dest, source, 0xFF, AC_SRC_OVER);
    return StretchBlt(dst, dest, source, SRCCOPY);
}

bool Image::BitBlt(Dc& dst, int32_t x, int32_t y, uint32_t rop) {
    return BitBlt(dst, x, y, GetWidth(), GetHeight(), 0, 0, rop);
}

bool Image::BitBlt(Dc& dst, int32_t x, int32_t y, int32_t width, int32_t height, int32_t sx, int32_t sy, uint32_t rop) {
    if (!mBitmap) return false;
    // A separate Dc over the same bitmap keeps whatever a caller has set on the GetDC context out
    // of this copy.
    Dc source(mBitmap);
    return dst.BitBlt(x, y, width, height, source, sx, sy, rop);
}

bool Image::StretchBlt(Dc& dst, const Rect& dest, uint32_t rop) {
    return StretchBlt(dst, dest, Rect{0, 0, GetWidth(), GetHeight()}, rop);
}

bool Image::StretchBlt(Dc& dst, const Rect& dest, const Rect& s, uint32_t rop) {
    if (!mBitmap) return false;
    Dc source(mBitmap);
    return dst.StretchBlt(dest.left, dest.top, dest.Width(), dest.Height(), source, s.left, s.top, s.Width(),
                          s.Height(), rop);
}

bool Image::AlphaBlend(Dc& dst, int32_t x, int32_t y, uint8_t sourceConstantAlpha, uint8_t blendOp) {
    return AlphaBlend(dst, Rect{x, y, x + GetWidth(), y + GetHeight()}, Rect{0, 0, GetWidth(), GetHeight()},
                      sourceConstantAlpha, blendOp);
}

bool Image::AlphaBlend(Dc& dst, const Rect& dest, const Rect& s, uint8_t sourceConstantAlpha, uint8_t blendOp) {
    if (!mBitmap) return false;
    Dc source(mBitmap);
    // Without the flag the format byte is 0, so the pixels' own alpha is ignored and only the
    // constant weighs: at 128, a source channel of 200 over 100 gives 100 + 50 = 150.
    const BlendFunction blend{blendOp, 0, sourceConstantAlpha, uint8_t(mHasAlpha ? AC_SRC_ALPHA : 0)};
    return dst.AlphaBlend(dest.left, dest.top, dest.Width(), dest.Height(), source, s.left, s.top, s.Width(),
                          s.Height(), blend);
}

bool Image::TransparentBlt(Dc& dst, const Rect& dest, ColorRef transparent) {
    if (!mBitmap) return false;
    Dc source(mBitmap);
    return dst.TransparentBlt(dest.left, dest.top, dest.Width(), dest.Height(), source, 0, 0, GetWidth(),
                              GetHeight(), transparent);
}

bool Image::Load(const std::string& path) {
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(path, bytes)) return false;
    // Attach runs only after a successful decode, so a failed load keeps the previous picture.
    if (LoadFromMemory(bytes.data(), bytes.size())) return true;
    // Besides the formats known by content, a Targa file: it has no signature, only its name tells it.
    const size_t dot = path.find_last_of("./");
    if (dot == std::string::npos || path[dot] != '.') return false;
    std::string extension = path.substr(dot);
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (extension != ".tga") return false;
    BitmapPtr bitmap = DecodeTga(bytes.data(), bytes.size());
    if (!bitmap) return false;
    bool alpha = false;
    for (int32_t y = 0; y < bitmap->Height() && !alpha; ++y) {
        const uint32_t* row = bitmap->Row(y);
        for (int32_t x = 0; x < bitmap->Width() && !alpha; ++x) alpha = (row[x] >> 24) != 0xFF;
    }
    Attach(std::move(bitmap), alpha);
    return true;
}

bool Image::LoadFromMemory(const uint8_t* data, size_t size) {
    DecodedImage decoded = DecodeImage(data, size);
    if (!decoded.bitmap) return false;
    Attach(std::move(decoded.bitmap), decoded.hasAlpha);
    return true;
}

// An extension that EncodeImage cannot write, such as .dds or none at all, fails there before any
// file is written.
bool Image::Save(const std::string& path) const { return Save(path, FormatOfPath(path)); }

bool Image::Save(const std::string& path, ImageFormat format) const {
    if (!mBitmap) return false;
    // A picture without the alpha-channel flag is opaque whatever its alpha bytes hold.
    BitmapPtr pixels = mBitmap;
    if (!mHasAlpha) {
        // The opaque copy is a new bitmap, so saving leaves the picture's own alpha bytes as they
        // were.
        pixels = Bitmap::Create(mBitmap->Width(), mBitmap->Height(), true);
        if (!pixels) return false;
        for (int32_t y = 0; y < pixels->Height(); ++y)
            for (int32_t x = 0; x < pixels->Width(); ++x) pixels->SetPixel(x, y, mBitmap->Pixel(x, y) | 0xFF000000u);
    }
    std::vector<uint8_t> bytes;
    if (!EncodeImage(*pixels, format, bytes)) return false;
    return sys::WriteFileAtomic(path, bytes.data(), bytes.size());
}

}  // namespace gdi

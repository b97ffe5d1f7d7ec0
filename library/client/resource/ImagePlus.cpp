/*
 * Loads and saves pictures, handling Targa files itself and leaving other formats to gdi::Image.
 * Pixels in memory carry premultiplied alpha, so Targa input is converted on loading, and both
 * save paths work on an unpremultiplied copy. CreateGrayImage stands apart and works on any two
 * images.
 */
#include "library/client/resource/ImagePlus.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <vector>

#include "library/client/resource/Premultiply.h"
#include "platform/gdi/TgaCodec.h"
#include "platform/sys/AtomicFile.h"

std::string ImagePlus::Extension(const std::string& path) {
    const auto last = path.find_last_of(".\\:");
    // If the last separator found is not a dot, the name has no extension: "a.b\c" gives an empty
    // string, "a\b.tga" gives ".tga".
    if (last == std::string::npos || path[last] != '.') return {};
    return path.substr(last);
}

namespace {

bool IsTgaPath(const std::string& path) {
    std::string ext = ImagePlus::Extension(path);
    // The unsigned char parameter matters: tolower has undefined behaviour for negative values
    // other than EOF.
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return ext == ".tga";
}

}  // namespace

int32_t ImagePlus::Load(const std::string& path, bool asTga) {
    if (!asTga && !IsTgaPath(path)) {
        if (!gdi::Image::Load(path)) return E_FAIL;
        mFromTga = 0;
        return S_OK;
    }
    std::vector<uint8_t> bytes;
    if (!gdi::ReadWholeFile(path, bytes)) return E_FAIL;
    gdi::BitmapPtr bitmap = gdi::DecodeTga(bytes.data(), bytes.size());
    if (!bitmap) return E_FAIL;
    // Has to happen before Attach, since the rest of the class expects premultiplied pixels.
    tavlin::Premultiply(*bitmap);
    Attach(std::move(bitmap), true);
    mFromTga = 1;
    return S_OK;
}

gdi::BitmapPtr ImagePlus::StraightCopy() const {
    // Callers must have ruled out a null image, as Save and SaveTga do.
    const gdi::Bitmap& source = *GetBitmap();
    auto copy = gdi::Bitmap::Create(source.Width(), source.Height(), true);
    if (!copy) return nullptr;
    // Copied row by row, four bytes a pixel, so the two bitmaps need not share a row pitch.
    for (int32_t y = 0; y < source.Height(); ++y) std::memcpy(copy->Row(y), source.Row(y), size_t(source.Width()) * 4);
    tavlin::Unpremultiply(*copy);
    return copy;
}

int32_t ImagePlus::Save(const std::string& path) const {
    if (IsNull()) return E_FAIL;
    if (IsTgaPath(path)) return SaveTga(path, mRle != 0);
    gdi::BitmapPtr straight = StraightCopy();
    if (!straight) return E_FAIL;
    gdi::Image copy;
    copy.Attach(std::move(straight), HasAlphaChannel());
    return copy.Save(path) ? S_OK : E_FAIL;
}

int32_t ImagePlus::SaveTga(const std::string& path, bool runLength) const {
    if (IsNull()) return E_FAIL;
    gdi::BitmapPtr straight = StraightCopy();
    std::vector<uint8_t> bytes;
    if (!straight || !gdi::EncodeTga(*straight, runLength, bytes)) return E_FAIL;
    return sys::WriteFileAtomic(path, bytes.data(), bytes.size()) ? S_OK : E_FAIL;
}

void ImagePlus::CreateGrayImage(gdi::Image& target, gdi::Image& source) {
    // Destroyed before source is looked at: a null source leaves target empty, and the two must be
    // different objects.
    target.Destroy();
    if (source.IsNull()) return;
    const int32_t width = source.GetWidth(), height = source.GetHeight();
    if (!target.Create(width, height, source.GetBPP(), source.GetBPP() == 32 ? gdi::Image::createAlphaChannel : 0))
        return;
    const gdi::Bitmap& from = *source.GetBitmap();
    gdi::Bitmap& to = *target.GetBitmap();
    for (int32_t y = 0; y < height; ++y) {
        const uint32_t* in = from.Row(y);
        uint32_t* out = to.Row(y);
        for (int32_t x = 0; x < width; ++x) {
            const uint32_t v = in[x], a = v >> 24;
            if (a == 0) continue;
            const double r = (v >> 16) & 0xFF, g = (v >> 8) & 0xFF, b = v & 0xFF;
            // Truncates twice, which affects the result: R 100, G 150, B 50 gives int(118.5) =
            // 118, then 118 + 5.5 = 123.5, stored as 123, where a single truncation would give
            // 124.
            const auto grey = uint32_t(uint8_t(double(int32_t(0.30 * r + 0.59 * g)) + 0.11 * b));
            // The multiplication copies grey into all three colour bytes: alpha 255 and grey 123
            // give 0xFF7B7B7B.
            out[x] = a * 0x01000000u + grey * 0x00010101u;
        }
    }
}

/*
 * Turns image files in memory into 32-bit bitmaps and bitmaps back into file bytes, mostly through
 * libgd. Decoding sniffs the format, checks the declared size against the pixel limit, and only
 * then lets a decoder run; DDS data goes to its own reader. Encoding copies the bitmap into a
 * true-colour libgd image, reduces it to a palette for GIF, and copies the result into the
 * caller's vector. The pixel limit is the one piece of state shared by the whole process.
 */
#include "platform/gdi/ImageCodec.h"

#include <gd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>

#include "platform/gdi/DdsReader.h"
#include "platform/gdi/ImageHeader.h"

namespace gdi {

namespace {

// Files larger than this are refused rather than read into memory.
constexpr uint64_t kMaxFileBytes = 256ull << 20;

struct GdImageDeleter {
    void operator()(gdImage* im) const { gdImageDestroy(im); }
};
using GdImagePtr = std::unique_ptr<gdImage, GdImageDeleter>;

// libgd keeps 7 alpha bits, 0 opaque and 127 transparent.
uint8_t AlphaFromGd(int a7) { return uint8_t(255 - (a7 * 255 + 63) / 127); }
// The rounding keeps both ends exact: 255 gives 0 and 0 gives 32512 / 255 = 127. Values between
// lose a bit: 128 becomes 63, which AlphaFromGd reads back as 129, and 254 becomes 0, fully
// opaque.
int AlphaToGd(uint8_t a8) { return ((255 - a8) * 127 + 127) / 255; }

std::string LowerExtension(const std::string& path) {
    // Searching for separators as well as the dot keeps a dotted directory from counting: in
    // "a.b/c" the last hit is the slash, so there is no extension.
    const auto dot = path.find_last_of("./\\");
    if (dot == std::string::npos || path[dot] != '.') return {};
    std::string ext = path.substr(dot);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return ext;
}

// A palette picture with the bitmap's exact colours when it has at most 256 of them, else a quantised one.
GdImagePtr PaletteImage(const Bitmap& bitmap, gdImage* trueColour) {
    GdImagePtr im(gdImageCreate(bitmap.Width(), bitmap.Height()));
    if (!im) return im;
    std::map<uint32_t, int> index;
    for (int y = 0; y < bitmap.Height(); ++y) {
        const uint32_t* row = bitmap.Row(y);
        for (int x = 0; x < bitmap.Width(); ++x) {
            // Alpha is masked off so that pixels differing only in alpha share one palette entry.
            const uint32_t rgb = row[x] & 0x00FFFFFF;
            auto it = index.find(rgb);
            if (it == index.end()) {
                // Reached at the 257th distinct colour, which a palette cannot hold. The
                // half-filled picture is dropped and libgd picks 256 colours from the true-colour
                // copy, without dithering.
                if (index.size() == 256) return GdImagePtr(gdImageCreatePaletteFromTrueColor(trueColour, 0, 256));
                const int c = gdImageColorAllocate(im.get(), int(rgb >> 16), int(rgb >> 8 & 0xFF), int(rgb & 0xFF));
                it = index.emplace(rgb, c).first;
            }
            gdImageSetPixel(im.get(), x, y, it->second);
        }
    }
    return im;
}

}  // namespace

// Each test checks the length before it reads, so short or empty input falls through to Unknown.
ImageFormat SniffImageFormat(const uint8_t* d, size_t n) {
    if (n >= 8 && std::memcmp(d, "\x89PNG\r\n\x1a\n", 8) == 0) return ImageFormat::Png;
    if (n >= 3 && d[0] == 0xFF && d[1] == 0xD8 && d[2] == 0xFF) return ImageFormat::Jpeg;
    if (n >= 6 && (std::memcmp(d, "GIF87a", 6) == 0 || std::memcmp(d, "GIF89a", 6) == 0)) return ImageFormat::Gif;
    if (n >= 2 && d[0] == 'B' && d[1] == 'M') return ImageFormat::Bmp;
    if (n >= 4 && std::memcmp(d, "DDS ", 4) == 0) return ImageFormat::Dds;
    return ImageFormat::Unknown;
}

ImageFormat FormatOfPath(const std::string& path) {
    const std::string ext = LowerExtension(path);
    if (ext == ".png") return ImageFormat::Png;
    if (ext == ".jpg" || ext == ".jpeg") return ImageFormat::Jpeg;
    if (ext == ".gif") return ImageFormat::Gif;
    if (ext == ".bmp") return ImageFormat::Bmp;
    if (ext == ".dds") return ImageFormat::Dds;
    return ImageFormat::Unknown;
}

namespace {
// Atomic because any thread may decode while the limit is read or set; relaxed order is enough
// since no other data depends on it.
std::atomic<uint64_t> gMaxPixels{kDefaultMaxPixels};
}  // namespace

uint64_t MaxPixels() {
    return gMaxPixels.load(std::memory_order_relaxed);
}

// The default argument of DecodeImage calls MaxPixels at each call, so a new limit applies to
// later decodes and not to one already running.
void SetMaxPixels(uint64_t pixels) {
    gMaxPixels.store(pixels, std::memory_order_relaxed);
}

DecodedImage DecodeImage(const uint8_t* data, size_t size, uint64_t maxPixels) {
    DecodedImage out;
    if (data == nullptr || size == 0 || size > kMaxFileBytes) return out;
    const ImageFormat format = SniffImageFormat(data, size);
    if (format == ImageFormat::Dds) return DecodeDds(data, size, maxPixels);
    const uint64_t pixels = DeclaredPixels(data, size, format);
    // Zero covers unreadable headers, pictures without area and unknown formats, so none of them
    // reaches libgd.
    if (pixels == 0 || pixels > maxPixels) return out;
    void* bytes = const_cast<uint8_t*>(data);
    // The conversion cannot overflow: kMaxFileBytes is 2^28, well below the largest int.
    const int n = int(size);
    GdImagePtr im;
    switch (format) {
        case ImageFormat::Png: im.reset(gdImageCreateFromPngPtr(n, bytes)); break;
        case ImageFormat::Jpeg: im.reset(gdImageCreateFromJpegPtr(n, bytes)); break;
        case ImageFormat::Gif: im.reset(gdImageCreateFromGifPtr(n, bytes)); break;
        case ImageFormat::Bmp: im.reset(gdImageCreateFromBmpPtr(n, bytes)); break;
        default: return out;
    }
    if (!im) return out;
    // GIFs and other palette pictures are converted first, because gdImageTrueColorPixel below
    // reads the true-colour rows directly, which a palette picture does not have.
    if (!gdImageTrueColor(im.get()) && !gdImagePaletteToTrueColor(im.get())) return out;
    const int w = gdImageSX(im.get()), h = gdImageSY(im.get());
    auto bm = Bitmap::Create(w, h, true);
    if (!bm) return out;
    for (int y = 0; y < h; ++y) {
        uint32_t* row = bm->Row(y);
        for (int x = 0; x < w; ++x) {
            const int c = gdImageTrueColorPixel(im.get(), x, y);
            const uint8_t a = AlphaFromGd(gdTrueColorGetAlpha(c));
            out.hasAlpha = out.hasAlpha || a != 255;
            row[x] = Bgra(uint8_t(gdTrueColorGetBlue(c)), uint8_t(gdTrueColorGetGreen(c)), uint8_t(gdTrueColorGetRed(c)), a);
        }
    }
    out.bitmap = std::move(bm);
    return out;
}

bool EncodeImage(const Bitmap& bitmap, ImageFormat format, std::vector<uint8_t>& out, int32_t jpegQuality) {
    GdImagePtr im(gdImageCreateTrueColor(bitmap.Width(), bitmap.Height()));
    if (!im) return false;
    // With blending on, gdImageSetPixel would mix translucent pixels into the blank canvas; off,
    // it stores colour and alpha as given.
    gdImageAlphaBlending(im.get(), 0);
    gdImageSaveAlpha(im.get(), format == ImageFormat::Png ? 1 : 0);
    for (int y = 0; y < bitmap.Height(); ++y) {
        const uint32_t* row = bitmap.Row(y);
        for (int x = 0; x < bitmap.Width(); ++x) {
            const uint32_t v = row[x];
            const int alpha = format == ImageFormat::Png ? AlphaToGd(uint8_t(v >> 24)) : 0;
            gdImageSetPixel(im.get(), x, y, gdTrueColorAlpha(int(v >> 16 & 0xFF), int(v >> 8 & 0xFF), int(v & 0xFF), alpha));
        }
    }
    int size = 0;
    void* bytes = nullptr;
    switch (format) {
        case ImageFormat::Png: bytes = gdImagePngPtr(im.get(), &size); break;
        case ImageFormat::Jpeg: bytes = gdImageJpegPtr(im.get(), &size, std::clamp(jpegQuality, 0, 100)); break;
        case ImageFormat::Gif: {
            GdImagePtr palette = PaletteImage(bitmap, im.get());
            if (palette) bytes = gdImageGifPtr(palette.get(), &size);
            break;
        }
        case ImageFormat::Bmp: bytes = gdImageBmpPtr(im.get(), &size, 0); break;
        // Dds and Unknown end here: they can be recognised but not written.
        default: return false;
    }
    if (bytes == nullptr || size <= 0) {
        if (bytes) gdFree(bytes);
        return false;
    }
    const auto* p = static_cast<const uint8_t*>(bytes);
    out.assign(p, p + size);
    // The buffer belongs to libgd's allocator, so it is copied out first and then released with
    // gdFree.
    gdFree(bytes);
    return true;
}

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& out) {
    // Opening at the end makes tellg return the length, so the size limit is checked before memory
    // is taken. An empty file succeeds with an empty vector, which DecodeImage then refuses.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) return false;
    const std::streamoff length = in.tellg();
    if (length < 0 || uint64_t(length) > kMaxFileBytes) return false;
    out.resize(size_t(length));
    in.seekg(0);
    return bool(in.read(reinterpret_cast<char*>(out.data()), length));
}

}  // namespace gdi

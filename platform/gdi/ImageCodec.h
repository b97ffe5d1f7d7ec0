#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/gdi/Bitmap.h"

namespace gdi {

enum class ImageFormat { Unknown, Png, Jpeg, Gif, Bmp, Dds };

// Format by the file's first bytes.
ImageFormat SniffImageFormat(const uint8_t* data, size_t size);
// Format by a path's extension (case-insensitive): .png .jpg .jpeg .gif .bmp .dds.
ImageFormat FormatOfPath(const std::string& path);

struct DecodedImage {
    BitmapPtr bitmap;       // top-down, straight (not premultiplied) alpha; null on failure
    bool hasAlpha = false;  // some pixel is not opaque
};

// Pictures larger than the process's limit of pixels (16 megapixels unless set) are refused before
// anything is allocated. The limit is set once at start, before pictures are read.
constexpr uint64_t kDefaultMaxPixels = 16u << 20;
uint64_t MaxPixels();
void SetMaxPixels(uint64_t pixels);

// PNG, JPEG, GIF and BMP through libgd; DDS through DecodeDds. Fails for pictures whose headers declare
// more than maxPixels.
DecodedImage DecodeImage(const uint8_t* data, size_t size, uint64_t maxPixels = MaxPixels());
// PNG (with alpha), JPEG (quality 0-100), GIF and BMP (both without alpha) through libgd.
bool EncodeImage(const Bitmap& bitmap, ImageFormat format, std::vector<uint8_t>& out, int32_t jpegQuality = 90);

// The whole file, refused past 256 MB.
bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& out);

}  // namespace gdi

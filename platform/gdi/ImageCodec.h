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

// PNG, JPEG, GIF and BMP through libgd; DDS through DecodeDds.
DecodedImage DecodeImage(const uint8_t* data, size_t size);
// PNG (with alpha), JPEG (quality 0-100), GIF and BMP (both without alpha) through libgd.
bool EncodeImage(const Bitmap& bitmap, ImageFormat format, std::vector<uint8_t>& out, int32_t jpegQuality = 90);

// Whole-file helpers; WriteFileAtomic writes a temporary file beside the target and renames it into place.
bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& out);
bool WriteFileAtomic(const std::string& path, const std::vector<uint8_t>& bytes);

}  // namespace gdi

#pragma once

#include <cstdint>
#include <string>

#include "platform/gdi/Image.h"

// A picture that also reads and writes 32-bit Targa files, kept with premultiplied alpha, and makes
// grey copies of pictures.
class ImagePlus : public gdi::Image {
public:
    static constexpr int32_t S_OK = 0;
    static constexpr int32_t E_FAIL = int32_t(0x80004005);

    // TGA when asTga is set or the extension is ".tga" (any case), otherwise the picture codecs.
    // S_OK, or E_FAIL when the file cannot be read or decoded.
    int32_t Load(const std::string& path, bool asTga = false);
    // ".tga" writes a Targa file (run-length encoded when the RLE flag is set), other extensions the
    // picture codecs; the pixels are written unpremultiplied and the picture itself is left unchanged.
    int32_t Save(const std::string& path) const;
    int32_t SaveTga(const std::string& path, bool runLength) const;

    void SetRle(bool runLength) { mRle = runLength ? 1 : 0; }
    bool IsFromTga() const { return mFromTga != 0; }

    // The extension of a path: from the last "." when it comes after every "\" and ":"; otherwise empty.
    static std::string Extension(const std::string& path);

    // Remakes target as a grey copy of source: g = int(0.30 R + 0.59 G) + 0.11 B per pixel with A != 0,
    // alpha kept; pixels with A = 0 stay 0.
    static void CreateGrayImage(gdi::Image& target, gdi::Image& source);

private:
    // The pixels as they go into a file: a copy, unpremultiplied.
    gdi::BitmapPtr StraightCopy() const;

    int32_t mRle = 0;
    int32_t mFromTga = 0;
};

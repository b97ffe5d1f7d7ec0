#include "platform/gdi/ImageHeader.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/gdi/LittleEndian.h"

namespace gdi {
namespace {

uint32_t ReadBe16(const uint8_t* p) { return uint32_t(p[0]) << 8 | p[1]; }
uint32_t ReadBe32(const uint8_t* p) { return ReadBe16(p) << 16 | ReadBe16(p + 2); }

uint64_t PngPixels(const uint8_t* d, size_t n) {
    if (n < 24 || std::memcmp(d + 12, "IHDR", 4) != 0) return 0;
    return uint64_t(ReadBe32(d + 16)) * ReadBe32(d + 20);
}

// Walks the markers up to the first frame header (SOF0 to SOF15 but DHT, JPG and DAC).
uint64_t JpegPixels(const uint8_t* d, size_t n) {
    size_t p = 2;
    while (p + 4 <= n) {
        if (d[p] != 0xFF) return 0;
        const uint8_t marker = d[p + 1];
        if (marker == 0xFF) {  // fill byte
            ++p;
            continue;
        }
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) {  // no length
            p += 2;
            continue;
        }
        if (marker == 0xD9 || marker == 0xDA) return 0;  // end of image or scan before any frame
        const size_t length = ReadBe16(d + p + 2);
        if (length < 2) return 0;
        const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame) return p + 9 <= n && length >= 7 ? uint64_t(ReadBe16(d + p + 5)) * ReadBe16(d + p + 7) : 0;
        p += 2 + length;
    }
    return 0;
}

// Skips data sub-blocks from p; the position after the terminator, or n when they run past the end.
size_t SkipSubBlocks(const uint8_t* d, size_t n, size_t p) {
    while (p < n && d[p] != 0) p += size_t(d[p]) + 1;
    return p < n ? p + 1 : n;
}

uint64_t GifPixels(const uint8_t* d, size_t n) {
    if (n < 13) return 0;
    uint64_t largest = uint64_t(ReadLe16(d + 6)) * ReadLe16(d + 8);
    size_t p = 13;
    if (d[10] & 0x80) p += 3u << ((d[10] & 7) + 1);
    while (p < n) {
        if (d[p] == 0x3B) break;  // trailer
        if (d[p] == 0x21) {       // extension: label, then sub-blocks
            p = SkipSubBlocks(d, n, p + 2);
        } else if (d[p] == 0x2C) {  // image descriptor, colour table, code size, sub-blocks
            if (p + 10 > n) break;
            largest = std::max(largest, uint64_t(ReadLe16(d + p + 5)) * ReadLe16(d + p + 7));
            const uint8_t flags = d[p + 9];
            p += 10;
            if (flags & 0x80) p += 3u << ((flags & 7) + 1);
            p = SkipSubBlocks(d, n, p + 1);
        } else {
            break;
        }
    }
    return largest;
}

uint64_t BmpPixels(const uint8_t* d, size_t n) {
    if (n < 26) return 0;
    if (ReadLe32(d + 14) == 12) return uint64_t(ReadLe16(d + 18)) * ReadLe16(d + 20);  // core header
    const auto width = int64_t(int32_t(ReadLe32(d + 18))), height = int64_t(int32_t(ReadLe32(d + 22)));
    return uint64_t(std::llabs(width)) * uint64_t(std::llabs(height));  // negative height: top-down rows
}

}  // namespace

uint64_t DeclaredPixels(const uint8_t* data, size_t size, ImageFormat format) {
    switch (format) {
        case ImageFormat::Png: return PngPixels(data, size);
        case ImageFormat::Jpeg: return JpegPixels(data, size);
        case ImageFormat::Gif: return GifPixels(data, size);
        case ImageFormat::Bmp: return BmpPixels(data, size);
        default: return 0;
    }
}

}  // namespace gdi

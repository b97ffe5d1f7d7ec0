/*
 * Reads and writes 32-bit Targa pictures, raw or run-length packed. Decoding checks the header and
 * the least possible data size before it allocates, then copies raw rows or unpacks packets row by
 * row. Encoding writes the header, then the rows from the bottom up, each pixel row packed on its
 * own when run-length is asked for.
 */
#include "platform/gdi/TgaCodec.h"

#include <cstring>

#include "platform/gdi/LittleEndian.h"

namespace gdi {

namespace {

constexpr size_t kHeaderBytes = 18;
constexpr uint8_t kTypeRaw = 2;
constexpr uint8_t kTypeRunLength = 10;
constexpr uint8_t kTopLeftOrigin = 0x20;
constexpr int32_t kMaxPacketPixels = 128;

// Shifting fixes the byte order on any machine: 0xAARRGGBB goes out as BB, GG, RR, AA.
void AppendPixel(std::vector<uint8_t>& out, uint32_t v) {
    for (int s = 0; s < 32; s += 8) out.push_back(uint8_t(v >> s));
}

bool DecodeRunLength(const uint8_t* data, size_t size, Bitmap& bm) {
    size_t pos = 0;
    for (int32_t fileRow = 0; fileRow < bm.Height(); ++fileRow) {
        // The first row in the data is the bottom row of the bitmap.
        uint32_t* row = bm.Row(bm.Height() - 1 - fileRow);
        int32_t x = 0;
        while (x < bm.Width()) {
            if (pos >= size) return false;
            const uint8_t header = data[pos++];
            // The low seven bits hold the count less one: 0x83 is one value repeated 4 times, 0x03
            // is 4 literal pixels.
            const int32_t count = (header & 0x7F) + 1;
            if (count > bm.Width() - x) return false;  // a packet must end within its row
            if (header & 0x80) {
                // pos is at most size here, so the unsigned subtraction cannot wrap.
                if (size - pos < 4) return false;
                const uint32_t v = ReadLe32(data + pos);
                pos += 4;
                for (int32_t i = 0; i < count; ++i) row[x++] = v;
            } else {
                if (size - pos < size_t(count) * 4) return false;
                for (int32_t i = 0; i < count; ++i, pos += 4) row[x++] = ReadLe32(data + pos);
            }
        }
    }
    return true;
}

// Splits one row into packets of 1 to 128 pixels. None crosses into the next row, which the
// decoder insists on. The row A A A B C becomes 0x82 A, then 0x01 B C.
void EncodeRow(const uint32_t* row, int32_t width, std::vector<uint8_t>& out) {
    int32_t x = 0;
    while (x < width) {
        int32_t run = 1;
        while (x + run < width && run < kMaxPacketPixels && row[x + run] == row[x]) ++run;
        if (run >= 2) {
            out.push_back(uint8_t(0x80 | (run - 1)));
            AppendPixel(out, row[x]);
            x += run;
            continue;
        }
        // Literal pixels up to the next pair of equal neighbours.
        int32_t count = 1;
        // For B C C the scan stops at count 1, because a pair starts at the next pixel, and the
        // outer loop then packs C C as a run.
        while (x + count < width && count < kMaxPacketPixels &&
               !(x + count + 1 < width && row[x + count] == row[x + count + 1]))
            ++count;
        out.push_back(uint8_t(count - 1));
        for (int32_t i = 0; i < count; ++i) AppendPixel(out, row[x + i]);
        x += count;
    }
}

}  // namespace

BitmapPtr DecodeTga(const uint8_t* data, size_t size, uint64_t maxPixels) {
    if (data == nullptr || size < kHeaderBytes || data[16] != 32) return nullptr;
    const int32_t width = ReadLe16(data + 12);
    const int32_t height = ReadLe16(data + 14);
    if (width == 0 || height == 0 || uint64_t(width) * uint64_t(height) > maxPixels) return nullptr;
    const uint8_t* pixels = data + kHeaderBytes;
    const size_t available = size - kHeaderBytes;
    const uint64_t rawBytes = uint64_t(width) * uint64_t(height) * 4;
    // Refuse before allocating: raw data must be complete; run-length rows need at least one
    // 5-byte packet per 128 pixels.
    const uint64_t minimum = data[2] == kTypeRaw
                                 ? rawBytes
                                 : uint64_t(height) * ((uint64_t(width) + kMaxPacketPixels - 1) / kMaxPacketPixels) * 5;
    // A packed picture of 300 x 2 needs 3 packets a row, so at least 2 * 3 * 5 = 30 bytes.
    if (available < minimum) return nullptr;
    auto bm = Bitmap::Create(width, height, true);
    if (!bm) return nullptr;
    if (data[2] == kTypeRaw) {
        const bool topLeft = (data[17] & kTopLeftOrigin) != 0;
        for (int32_t i = 0; i < height; ++i)
            std::memcpy(bm->Row(topLeft ? i : height - 1 - i), pixels + size_t(i) * size_t(width) * 4, size_t(width) * 4);
        return bm;
    }
    return DecodeRunLength(pixels, available, *bm) ? bm : nullptr;
}

bool EncodeTga(const Bitmap& bitmap, bool runLength, std::vector<uint8_t>& out) {
    // The header has only 16 bits for each dimension.
    if (bitmap.Width() > 0xFFFF || bitmap.Height() > 0xFFFF) return false;
    out.assign(kHeaderBytes, 0);
    out[2] = runLength ? kTypeRunLength : kTypeRaw;
    out[12] = uint8_t(bitmap.Width());
    out[13] = uint8_t(bitmap.Width() >> 8);
    out[14] = uint8_t(bitmap.Height());
    out[15] = uint8_t(bitmap.Height() >> 8);
    out[16] = 32;
    // The kTopLeftOrigin bit stays clear, matching the bottom-up loop below.
    out[17] = 8;
    for (int32_t y = bitmap.Height() - 1; y >= 0; --y) {
        const uint32_t* row = bitmap.Row(y);
        if (runLength) {
            EncodeRow(row, bitmap.Width(), out);
        } else {
            for (int32_t x = 0; x < bitmap.Width(); ++x) AppendPixel(out, row[x]);
        }
    }
    return true;
}

}  // namespace gdi

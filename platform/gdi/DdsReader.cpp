/*
 * Decodes the first image of a DDS file held in memory into a 32-bit bitmap. DecodeDds checks the
 * header, the dimensions and the amount of data before it allocates, then hands the bytes after
 * the header to DecodeBlocks or DecodeMasked. DecodeBlocks expands 4x4 blocks, colours first and
 * alpha over them; DecodeMasked pulls each channel out of a packed pixel with a MaskChannel. A
 * last pass over the pixels finds out whether the image has any transparency. Failures return a
 * DecodedImage whose bitmap was not set.
 */
#include "platform/gdi/DdsReader.h"

#include <cstring>

#include "platform/gdi/LittleEndian.h"

namespace gdi {

namespace {

constexpr size_t kHeaderBytes = 128;
constexpr uint32_t kPixelFormatAlpha = 0x1;
constexpr uint32_t kPixelFormatFourCc = 0x4;
constexpr uint32_t kPixelFormatRgb = 0x40;
constexpr int32_t kMaxSide = 16384;

// The first character lands in the lowest byte, which matches what ReadLe32 gives for the four
// bytes in file order.
constexpr uint32_t FourCc(char a, char b, char c, char d) {
    return uint32_t(uint8_t(a)) | uint32_t(uint8_t(b)) << 8 | uint32_t(uint8_t(c)) << 16 | uint32_t(uint8_t(d)) << 24;
}

// A channel given by a bit mask, scaled to 8 bits.
struct MaskChannel {
    uint32_t mask = 0;
    int shift = 0;
    uint32_t max = 0;

    explicit MaskChannel(uint32_t m) : mask(m) {
        // An absent channel has no set bit for the loop below to find, so it must return first;
        // Get then answers with the fallback.
        if (m == 0) return;
        while (!((m >> shift) & 1)) ++shift;
        max = m >> shift;
    }
    uint32_t Get(uint32_t v, uint32_t fallback) const {
        if (mask == 0) return fallback;
        // Adding max / 2 rounds to nearest. For mask 0xF800 the shift is 11 and max is 31, so a
        // field of 16 gives (4080 + 15) / 31 = 132.
        return (((v & mask) >> shift) * 255 + max / 2) / max;
    }
};

uint32_t Expand565(uint16_t c) {
    const uint32_t r = (c >> 11) & 0x1F, g = (c >> 5) & 0x3F, b = c & 0x1F;
    return Bgra(uint8_t((b * 255 + 15) / 31), uint8_t((g * 255 + 31) / 63), uint8_t((r * 255 + 15) / 31), 255);
}

// Weighted mean of the three colour channels, rounded down: 255 and 0 with weights 2 and 1 give
// 170. The alpha of both inputs is ignored.
uint32_t Mix(uint32_t a, uint32_t b, uint32_t wa, uint32_t wb, uint32_t alpha) {
    uint32_t out = alpha << 24;
    for (int s = 0; s < 24; s += 8) out |= (((a >> s & 0xFF) * wa + (b >> s & 0xFF) * wb) / (wa + wb)) << s;
    return out;
}

// Colours of a DXT colour block; threeColour: DXT1's mode with a transparent fourth entry.
void DecodeColourBlock(const uint8_t* block, bool allowThreeColour, uint32_t out[16]) {
    const uint16_t c0 = ReadLe16(block), c1 = ReadLe16(block + 2);
    uint32_t palette[4] = {Expand565(c0), Expand565(c1), 0, 0};
    // The order of the two raw 16-bit colours selects the mode. DXT3 and DXT5 pass false, because
    // their blocks use four colours whatever the order.
    if (c0 > c1 || !allowThreeColour) {
        palette[2] = Mix(palette[0], palette[1], 2, 1, 255);
        palette[3] = Mix(palette[0], palette[1], 1, 2, 255);
    } else {
        palette[2] = Mix(palette[0], palette[1], 1, 1, 255);
        palette[3] = 0;
    }
    const uint32_t bits = ReadLe32(block + 4);
    // Two bits per pixel, row by row from the lowest bits: pixel 5, second in the second row, uses
    // bits 10 and 11.
    for (int i = 0; i < 16; ++i) out[i] = palette[(bits >> (2 * i)) & 3];
}

void DecodeExplicitAlpha(const uint8_t* block, uint32_t px[16]) {
    for (int i = 0; i < 16; ++i) {
        // The low half of each byte belongs to the earlier pixel. Multiplying by 17 spreads 0..15
        // over 0..255: 8 becomes 136 and 15 becomes 255.
        const uint32_t a = (block[i / 2] >> (4 * (i & 1))) & 0xF;
        px[i] = (px[i] & 0x00FFFFFF) | ((a * 17) << 24);
    }
}

void DecodeInterpolatedAlpha(const uint8_t* block, uint32_t px[16]) {
    const uint32_t a0 = block[0], a1 = block[1];
    uint32_t table[8] = {a0, a1};
    // With a0 = 210 and a1 = 0 the table continues 180, 150, 120, 90, 60, 30. When a0 is not the
    // larger, there are four steps between the ends, and the last two entries are fixed at 0 and
    // 255.
    if (a0 > a1) {
        for (uint32_t i = 1; i < 7; ++i) table[i + 1] = ((7 - i) * a0 + i * a1) / 7;
    } else {
        for (uint32_t i = 1; i < 5; ++i) table[i + 1] = ((5 - i) * a0 + i * a1) / 5;
        table[6] = 0;
        table[7] = 255;
    }
    // Sixteen 3-bit indexes fill 48 bits and cross byte borders, so they are gathered in one
    // 64-bit value first.
    uint64_t bits = 0;
    for (int i = 0; i < 6; ++i) bits |= uint64_t(block[2 + i]) << (8 * i);
    for (int i = 0; i < 16; ++i) px[i] = (px[i] & 0x00FFFFFF) | (table[(bits >> (3 * i)) & 7] << 24);
}

bool DecodeBlocks(const uint8_t* data, size_t size, uint32_t fourCc, Bitmap& bm) {
    const size_t blockBytes = fourCc == FourCc('D', 'X', 'T', '1') ? 8 : 16;
    // Partly used blocks are stored whole, so counts round up: a width of 5 needs 2 blocks.
    const size_t bw = (size_t(bm.Width()) + 3) / 4, bh = (size_t(bm.Height()) + 3) / 4;
    if (size < bw * bh * blockBytes) return false;
    for (size_t by = 0; by < bh; ++by) {
        for (size_t bx = 0; bx < bw; ++bx) {
            const uint8_t* block = data + (by * bw + bx) * blockBytes;
            uint32_t px[16];
            if (blockBytes == 8) {
                DecodeColourBlock(block, true, px);
            } else {
                // The colour half follows the 8 alpha bytes. It is decoded first because the alpha
                // decoders keep the low 24 bits of px and replace the top byte.
                DecodeColourBlock(block + 8, false, px);
                if (fourCc == FourCc('D', 'X', 'T', '3')) DecodeExplicitAlpha(block, px);
                else DecodeInterpolatedAlpha(block, px);
            }
            for (size_t i = 0; i < 16; ++i) {
                const size_t x = bx * 4 + i % 4, y = by * 4 + i / 4;
                // Blocks on the right and bottom edges can reach past the image; those pixels are
                // dropped.
                if (x < size_t(bm.Width()) && y < size_t(bm.Height())) bm.SetPixel(int32_t(x), int32_t(y), px[i]);
            }
        }
    }
    return true;
}

bool DecodeMasked(const uint8_t* data, size_t size, const uint8_t* pf, bool withAlpha, Bitmap& bm) {
    const uint32_t bitCount = ReadLe32(pf + 12);
    if (bitCount != 16 && bitCount != 24 && bitCount != 32) return false;
    const size_t bytes = bitCount / 8;
    // Rows are read as tightly packed: three 24-bit pixels take 9 bytes, with no padding.
    const size_t pitch = bytes * size_t(bm.Width());
    if (size < pitch * size_t(bm.Height())) return false;
    const MaskChannel r(ReadLe32(pf + 16)), g(ReadLe32(pf + 20)), b(ReadLe32(pf + 24)),
        a(withAlpha ? ReadLe32(pf + 28) : 0);
    for (int32_t y = 0; y < bm.Height(); ++y) {
        const uint8_t* row = data + size_t(y) * pitch;
        uint32_t* out = bm.Row(y);
        for (int32_t x = 0; x < bm.Width(); ++x) {
            uint32_t v = 0;
            for (size_t k = 0; k < bytes; ++k) v |= uint32_t(row[size_t(x) * bytes + k]) << (8 * k);
            // A missing colour mask reads as 0 and a missing alpha mask as 255, so images without
            // alpha come out opaque.
            out[x] = Bgra(uint8_t(b.Get(v, 0)), uint8_t(g.Get(v, 0)), uint8_t(r.Get(v, 0)), uint8_t(a.Get(v, 255)));
        }
    }
    return true;
}

}  // namespace

DecodedImage DecodeDds(const uint8_t* data, size_t size, uint64_t maxPixels) {
    DecodedImage out;
    // The size test must come first, since the header reads below rely on 128 bytes being there.
    if (data == nullptr || size < kHeaderBytes || std::memcmp(data, "DDS ", 4) != 0 ||
        ReadLe32(data + 4) != 124)
        return out;
    const uint32_t height = ReadLe32(data + 12), width = ReadLe32(data + 16);
    // These limits also keep the casts to int32_t and the products below in range.
    if (width == 0 || height == 0 || width > uint32_t(kMaxSide) || height > uint32_t(kMaxSide)) return out;
    if (uint64_t(width) * height > maxPixels) return out;
    const uint8_t* pf = data + 76;
    const uint32_t pfFlags = ReadLe32(pf + 4), fourCc = ReadLe32(pf + 8);
    const bool blocks = (pfFlags & kPixelFormatFourCc) &&
                        (fourCc == FourCc('D', 'X', 'T', '1') || fourCc == FourCc('D', 'X', 'T', '3') ||
                         fourCc == FourCc('D', 'X', 'T', '5'));
    const bool masked = !(pfFlags & kPixelFormatFourCc) && (pfFlags & kPixelFormatRgb);
    const uint32_t bitCount = ReadLe32(pf + 12);
    // Checked before the size is computed: 15 / 8 would count one byte per pixel.
    if (masked && bitCount != 16 && bitCount != 24 && bitCount != 32) return out;
    if (!blocks && !masked) return out;
    // The data must hold every pixel before anything is allocated.
    const uint64_t needed = blocks ? ((uint64_t(width) + 3) / 4) * ((uint64_t(height) + 3) / 4) *
                                         (fourCc == FourCc('D', 'X', 'T', '1') ? 8u : 16u)
                                   : uint64_t(width) * height * (bitCount / 8);
    if (size - kHeaderBytes < needed) return out;
    auto bm = Bitmap::Create(int32_t(width), int32_t(height), true);
    if (!bm) return out;
    const uint8_t* pixels = data + kHeaderBytes;
    const size_t rest = size - kHeaderBytes;
    const bool ok = blocks ? DecodeBlocks(pixels, rest, fourCc, *bm)
                           : DecodeMasked(pixels, rest, pf, (pfFlags & kPixelFormatAlpha) != 0, *bm);
    if (!ok) return out;
    for (int32_t y = 0; y < bm->Height() && !out.hasAlpha; ++y)
        for (int32_t x = 0; x < bm->Width(); ++x)
            if ((bm->Pixel(x, y) >> 24) != 255) { out.hasAlpha = true; break; }
    out.bitmap = std::move(bm);
    return out;
}

}  // namespace gdi

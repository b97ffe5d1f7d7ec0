/*
 * Appends GIF blocks to the caller's string, so the order of calls is the order in the stream:
 * header once, then the frames, then the trailer. Numbers and palettes go out through small byte
 * helpers, while each frame's indices pass through an LZW coder built for that frame alone.
 */
#include "library/GifEncoder/GifOut.h"

#include "library/GifEncoder/GifLzw.h"

namespace tavlin {

namespace {

// Table bit count of a 256-entry table, or of none.
constexpr int32_t kTableBits = 8;
constexpr int32_t kNoTableBits = 1;

void PutByte(std::string& out, uint32_t value) { out.push_back(static_cast<char>(value & 0xFF)); }

// Low byte first, as GIF stores numbers: 300 goes out as 0x2C, 0x01. Bits above the low 16 are
// dropped.
void PutWord(std::string& out, uint32_t value) {
    PutByte(out, value);
    PutByte(out, value >> 8);
}

// Interleaves the planar table: entry 5 is gathered from elements 5, 261 and 517.
void PutTable(std::string& out, const ColorTable& table) {
    for (uint32_t i = 0; i < kPaletteSize; ++i) {
        PutByte(out, table[i]);
        PutByte(out, table[kPaletteSize + i]);
        PutByte(out, table[2 * kPaletteSize + i]);
    }
}

}  // namespace

bool GifOut::WriteHeader(const GifImage& first, std::string& out, const ColorTable* table, int32_t loopCount) {
    const int32_t bits = table ? kTableBits : kNoTableBits;
    out.append("GIF89a", 6);
    PutWord(out, static_cast<uint32_t>(first.mWidth));
    PutWord(out, static_cast<uint32_t>(first.mHeight));
    // The low three bits hold the table's bit count less one: 7 announces 2^8 = 256 entries.
    // Without a table the whole byte is 0.
    PutByte(out, static_cast<uint32_t>(((bits * 32) - 32) | (table ? 0x80 : 0) | (bits - 1)));
    PutByte(out, 0);  // background colour index
    PutByte(out, 0);  // pixel aspect ratio
    if (table) PutTable(out, *table);
    if (loopCount >= 0) {
        // The explicit length is 3 + 11 + 2 = 16 bytes. Readers take a loop count of 0 as endless
        // repetition.
        out.append("\x21\xFF\x0B" "NETSCAPE2.0" "\x03\x01", 16);
        PutWord(out, static_cast<uint32_t>(loopCount));
        PutByte(out, 0);
    }
    return true;
}

void GifOut::Add(const GifImage& frame, std::string& out, const ColorTable* table, int32_t delay, int32_t disposal) {
    if (disposal < 0) disposal = 1;
    // GIF delays count hundredths of a second, so the default is one second.
    if (delay < 0) delay = 100;
    out.append("\x21\xF9\x04", 3);
    PutByte(out, static_cast<uint32_t>(disposal) * 4);
    PutWord(out, static_cast<uint32_t>(delay));
    PutByte(out, 0xFF);  // transparent index, flag clear
    PutByte(out, 0);
    PutByte(out, 0x2C);
    PutWord(out, 0);
    PutWord(out, 0);
    PutWord(out, static_cast<uint32_t>(frame.mWidth));
    PutWord(out, static_cast<uint32_t>(frame.mHeight));
    PutByte(out, table ? 0x80 | (kTableBits - 1) : 0);
    if (table) PutTable(out, *table);
    // Indices take 8 bits with or without a local table, so codes start 9 bits wide, with 256 as
    // clear code and 257 as end code.
    const int32_t codeSize = kTableBits > 1 ? kTableBits : 2;
    PutByte(out, static_cast<uint32_t>(codeSize));
    GifLzwState lzw(out, codeSize + 1);
    if (frame.mIndexBytes) {
        lzw.Compress(frame.mIndexBytes, frame.PixelCount());
    } else {
        // For a frame with pixels, mIndices must be set by now, since the coder reads its first
        // element at once.
        lzw.Compress(frame.mIndices, frame.PixelCount());
    }
    // An empty sub-block ends the image data; the coder leaves it to its caller.
    PutByte(out, 0);
}

void GifOut::WriteTrailer(std::string& out) { PutByte(out, 0x3B); }

}  // namespace tavlin

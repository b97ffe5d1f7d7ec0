/*
 * Checks the GIF writer byte by byte against hand-built headers and code streams, then on larger
 * inputs by decoding and by digest. Each test fills a GifImage, lets GifOut append to a string and
 * compares that string with the expected bytes. FrameHead and PackCodes build the expected side
 * without using the writer. A whole file is written in the order header, frames, trailer, and the
 * round-trip test needs that order for gd to read it.
 */
#include "library/GifEncoder/GifOut.h"

#include <gd.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <vector>

#include "library/common/Helper.h"

namespace tavlin {
namespace {

// Turning the chars into unsigned bytes lets values such as 0xF9 compare equal to the literals.
std::vector<uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

// Packs codes of one width least significant bit first, as the sub-block data carries them.
std::vector<uint8_t> PackCodes(const std::vector<uint32_t>& codes, uint32_t width) {
    std::vector<uint8_t> out;
    uint64_t acc = 0;
    uint32_t bits = 0;
    for (uint32_t code : codes) {
        // At most 7 bits are left over from the previous code, so the 64-bit accumulator has ample
        // room. With width 9, code 256 yields byte 0x00 and leaves a single 1 bit; code 0 goes
        // above it and the next byte is 0x01.
        acc |= uint64_t{code} << bits;
        bits += width;
        while (bits >= 8) {
            out.push_back(static_cast<uint8_t>(acc));
            acc >>= 8;
            bits -= 8;
        }
    }
    // The last partial byte is padded with zero bits at the top.
    if (bits > 0) out.push_back(static_cast<uint8_t>(acc));
    return out;
}

// Builds the 19 bytes before the first sub-block of a frame without a local table: 8 of graphic
// control extension, 10 of image descriptor and the minimum code size 8. The 16-bit fields go low
// byte first. The disposal method sits two bits up in packed, so method 1 is 0x04.
std::vector<uint8_t> FrameHead(uint8_t packed, uint16_t delay, uint16_t width, uint16_t height) {
    return {0x21, 0xF9, 0x04, packed, uint8_t(delay), uint8_t(delay >> 8), 0xFF, 0x00, 0x2C, 0, 0, 0, 0,
            uint8_t(width), uint8_t(width >> 8), uint8_t(height), uint8_t(height >> 8), 0x00, 0x08};
}

TEST(GifOutTest, HeaderWithTableAndLoop) {
    ColorTable table{};
    SetTableColor(table, 0, 1, 2, 3);
    SetTableColor(table, 255, 4, 5, 6);
    GifImage first;
    first.Init(nullptr, 0x0140, 0x00F0);
    std::string out;
    EXPECT_TRUE(GifOut().WriteHeader(first, out, &table, 0));
    const std::vector<uint8_t> bytes = Bytes(out);
    // A 13 byte signature and screen descriptor, 256 colors of 3 bytes, and the 19 byte loop
    // extension.
    ASSERT_EQ(bytes.size(), 13u + 768u + 19u);
    // Width 0x0140 is stored as 0x40, 0x01. In 0xE7 the top bit announces a global table and the
    // low three bits, 7, give its size as 2 to the power 7 + 1, or 256 entries.
    const std::vector<uint8_t> head{'G', 'I', 'F', '8', '9', 'a', 0x40, 0x01, 0xF0, 0x00, 0xE7, 0x00, 0x00};
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 13), head);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 13, bytes.begin() + 16), (std::vector<uint8_t>{1, 2, 3}));
    // Color 255 starts at 13 + 255 * 3 = 778.
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 778, bytes.begin() + 781), (std::vector<uint8_t>{4, 5, 6}));
    // The two bytes after 0x01 are the loop count; 0 means repeat forever.
    const std::vector<uint8_t> loop{0x21, 0xFF, 0x0B, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0',
                                    0x03, 0x01, 0x00, 0x00, 0x00};
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 781, bytes.end()), loop);
}

// A null table clears the table flag and adds no colors, and a loop argument of -1 leaves out the
// extension, so just 13 bytes remain.
TEST(GifOutTest, HeaderWithoutTableOrLoop) {
    GifImage first;
    first.Init(nullptr, 3, 2);
    std::string out;
    GifOut().WriteHeader(first, out, nullptr, -1);
    EXPECT_EQ(Bytes(out), (std::vector<uint8_t>{'G', 'I', 'F', '8', '9', 'a', 3, 0, 2, 0, 0x00, 0, 0}));
}

TEST(GifOutTest, TrailerIsOneByte) {
    std::string out;
    GifOut().WriteTrailer(out);
    EXPECT_EQ(Bytes(out), std::vector<uint8_t>{0x3B});
}

TEST(GifOutTest, AllZeroFrameBytes) {
    std::vector<uint32_t> indices(4, 0);
    GifImage frame;
    frame.Init(indices.data(), 4, 1);
    frame.mIndices = indices.data();
    std::string out;
    GifOut().Add(frame, out, nullptr, 16, 1);
    std::vector<uint8_t> expected = FrameHead(0x04, 16, 4, 1);
    // clear 256, 0, 258 ("00"), 0, end 257 at 9 bits.
    const std::vector<uint8_t> data{0x06, 0x00, 0x01, 0x08, 0x04, 0x10, 0x10, 0x00};
    expected.insert(expected.end(), data.begin(), data.end());
    EXPECT_EQ(Bytes(out), expected);
}

// Ten zeros split into runs of 1, 2, 3 and 4, since each emitted string adds one that is longer by
// a zero: 0, then 258, 259 and 260. With the clear and end codes that is 54 bits in 7 bytes.
TEST(GifOutTest, ZeroRunCodesGrowByOne) {
    std::vector<uint32_t> indices(10, 0);
    GifImage frame;
    frame.Init(indices.data(), 10, 1);
    frame.mIndices = indices.data();
    std::string out;
    GifOut().Add(frame, out, nullptr, 0, 1);
    const std::vector<uint8_t> codes = PackCodes({256, 0, 258, 259, 260, 257}, 9);
    std::vector<uint8_t> expected = FrameHead(0x04, 0, 10, 1);
    expected.push_back(static_cast<uint8_t>(codes.size()));
    expected.insert(expected.end(), codes.begin(), codes.end());
    expected.push_back(0x00);
    EXPECT_EQ(Bytes(out), expected);
}

TEST(GifOutTest, DelayAndDisposalFields) {
    struct Case {
        int32_t delay;
        int32_t disposal;
        uint8_t packed;
        uint16_t written;
    };
    // Delays outside 0 to 65535 are expected as 100, while 65535 itself is kept. A disposal of -1
    // is written like 1, and 2 becomes 2 << 2 = 0x08.
    const Case cases[] = {{-1, -1, 0x04, 100}, {65636, 1, 0x04, 100}, {65535, 2, 0x08, 65535}, {17, 0, 0x00, 17}};
    std::vector<uint32_t> indices(1, 0);
    for (const Case& c : cases) {
        GifImage frame;
        frame.Init(indices.data(), 1, 1);
        frame.mIndices = indices.data();
        std::string out;
        GifOut().Add(frame, out, nullptr, c.delay, c.disposal);
        const std::vector<uint8_t> bytes = Bytes(out);
        const std::vector<uint8_t> head = FrameHead(c.packed, c.written, 1, 1);
        EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + head.size()), head) << c.delay;
    }
}

TEST(GifOutTest, LocalTableFollowsDescriptor) {
    ColorTable table{};
    SetTableColor(table, 0, 9, 8, 7);
    std::vector<uint32_t> indices(1, 0);
    GifImage frame;
    frame.Init(indices.data(), 1, 1);
    frame.mIndices = indices.data();
    std::string out;
    GifOut().Add(frame, out, &table, 5, 1);
    const std::vector<uint8_t> bytes = Bytes(out);
    // Byte 17 closes the image descriptor: 8 bytes of extension and 9 of descriptor come before
    // it. 0x87 is the local table flag plus size 7, so 768 color bytes follow and the minimum code
    // size moves to 786.
    EXPECT_EQ(bytes[17], 0x87);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 18, bytes.begin() + 21), (std::vector<uint8_t>{9, 8, 7}));
    EXPECT_EQ(bytes[18 + 768], 0x08);
}

// A noisy frame fills the code space several times; it must decode back to the same indices,
// and no sub-block may carry more than 254 bytes.
TEST(GifOutTest, NoisyFrameRoundTripsAndKeepsSubBlockLimit) {
    const int32_t width = 211, height = 97;
    std::mt19937 random(7);
    std::vector<uint32_t> indices(width * height);
    for (uint32_t& index : indices) index = random() % 7 == 0 ? 3 : random() % 256;
    ColorTable table{};
    // Every index gets a color of its own, so no two palette entries coincide.
    for (uint32_t i = 0; i < 256; ++i) SetTableColor(table, i, i, 255 - i, (i * 7) & 0xFF);
    GifImage frame;
    frame.Init(indices.data(), width, height);
    frame.mIndices = indices.data();
    std::string out;
    GifOut writer;
    writer.WriteHeader(frame, out, &table, 0);
    // Skips the 19 bytes that FrameHead describes, so this is the length byte of the first
    // sub-block. It holds only because the frame below is added without a local table.
    const size_t dataStart = out.size() + 19;
    writer.Add(frame, out, nullptr, 10, 1);
    writer.WriteTrailer(out);

    size_t pos = dataStart;
    size_t blocks = 0;
    // Each step passes a length byte and its data; a length of zero is the terminator.
    while (static_cast<uint8_t>(out[pos]) != 0) {
        const uint8_t length = static_cast<uint8_t>(out[pos]);
        ASSERT_LE(length, 254);
        pos += length + 1;
        ++blocks;
    }
    EXPECT_GT(blocks, 10u);
    // Only the terminator and the trailer byte may be left at pos.
    EXPECT_EQ(pos + 2, out.size());

    gdImagePtr image = gdImageCreateFromGifPtr(static_cast<int>(out.size()), out.data());
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(gdImageSX(image), width);
    EXPECT_EQ(gdImageSY(image), height);
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            // For a palette image gd returns the palette index and not a color, which allows a
            // direct comparison with the input.
            ASSERT_EQ(static_cast<uint32_t>(gdImageGetPixel(image, x, y)), indices[y * width + x]) << x << "," << y;
        }
    }
    gdImageDestroy(image);
}

// Index streams that take the coder through its corners: the pair "0 0" pushed off its home
// slot and then overwritten by a string whose probe ends on it, long runs that fill the code
// space, few values in runs, noise over all 256, values above 255 and an early end marker.
std::vector<uint32_t> CoderInput(int kind) {
    // The seed depends on kind alone, so a stream is the same on every run and differs between
    // kinds.
    std::mt19937 random(static_cast<uint32_t>(kind) * 7919u + 1);
    std::vector<uint32_t> indices;
    switch (kind) {
        case 0:
            // "16 1" takes slot 0, so "0 0" goes elsewhere; "32 2" then probes into it.
            for (int i = 0; i < 4000; ++i) {
                for (uint32_t c = 1; c < 16; ++c)
                    for (uint32_t v : {c * 16, c, 0u, 0u}) indices.push_back(v);
                // One round is 15 * 4 + 1 = 61 indices, and the random last one makes the rounds
                // differ.
                indices.push_back(random() % 256);
            }
            break;
        case 1:
            // Strings of 1, 2, 3 and so on up to 774 zeros cover 299925 of these, so the codes
            // pass 512 and 1024 and their width has to grow.
            indices.assign(300000, 0);
            break;
        case 2:
            while (indices.size() < 200000) indices.insert(indices.end(), 1 + random() % 40, random() % 6);
            break;
        case 3:
            for (int i = 0; i < 150000; ++i) indices.push_back(random() % 256);
            break;
        case 4:
            // Values run up to 299, beyond what a byte or the color table can hold.
            for (int i = 0; i < 120000; ++i) indices.push_back(random() % 5 == 0 ? 0 : random() % 300);
            break;
        default:
            for (int i = 0; i < 50000; ++i) indices.push_back(random() % 16);
            indices[40000] = 0xFFFFFFFF;
            break;
    }
    return indices;
}

// The coded bytes of fixed index streams: a faster coder must write exactly these.
TEST(GifOutTest, FramesCodeToTheSameBytes) {
    const char* digests[] = {
        "3799afc182f6c73a2a298592a9d18fa7", "88ad9b4493c96d4abfa183beccd03c40", "01c75632016d51c27041ad406dc21e99",
        "ecad3f929cf0d297e626a61617ba298e", "cd60bbaaf55d2d5dab12a71763520799", "3de81f2311853f939e922eae909e57e9",
    };
    for (int kind = 0; kind < 6; ++kind) {
        const std::vector<uint32_t> indices = CoderInput(kind);
        GifImage frame;
        // The frame is 100 rows high, and the division drops a remainder. Kind 2 can overshoot
        // 200000 by up to 39 indices, which then lie outside the frame.
        frame.Init(nullptr, static_cast<int32_t>(indices.size() / 100), 100);
        frame.mIndices = indices.data();
        std::string out;
        GifOut writer;
        writer.Add(frame, out, nullptr, 7, 1);
        // A digest stands in for the full expected output; a mismatch means that the coded bytes
        // changed, even if they still decode to the same picture.
        EXPECT_EQ(Helper::GetMD5String(out), digests[kind]) << kind;
        // The same indices one byte each, where a byte holds them all and none ends the input.
        if (std::all_of(indices.begin(), indices.end(), [](uint32_t index) { return index < 256; })) {
            const std::vector<uint8_t> bytes(indices.begin(), indices.end());
            frame.mIndexBytes = bytes.data();
            std::string fromBytes;
            // The same writer codes both forms, so equality also demands that nothing left from
            // the first Add affects the second.
            writer.Add(frame, fromBytes, nullptr, 7, 1);
            EXPECT_EQ(fromBytes, out) << kind;
        }
    }
}

}  // namespace
}  // namespace tavlin

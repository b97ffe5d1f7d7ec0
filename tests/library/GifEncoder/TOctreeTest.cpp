/*
 * Runs small frames through a TOctree and checks the palette and the index given to each pixel.
 * The Quantize helper holds the required order: construct the tree on an index buffer, add the
 * pixels, fold to the budget, then make the table. It returns the number of entries and replaces
 * the frame's colours by indices, so a test can look up the table entry of any pixel.
 */
#include "library/GifEncoder/TOctree.h"

#include <gtest/gtest.h>

#include <vector>

namespace tavlin {
namespace {

uint32_t TableColor(const ColorTable& table, uint32_t index) {
    return (table[index] << 16) | (table[kPaletteSize + index] << 8) | table[2 * kPaletteSize + index];
}

// The frame's colours become their palette indices.
uint32_t Quantize(std::vector<uint32_t>& frame, ColorTable& table) {
    // The tree gets a raw pointer to this buffer and fills it, so the buffer is declared before
    // the tree and outlives it.
    std::vector<uint8_t> indices(frame.size());
    TOctree tree(indices.data(), static_cast<uint32_t>(frame.size()));
    tree.AddPixels(frame.data(), static_cast<uint32_t>(frame.size()));
    // With at most 256 entries, each index fits in one byte.
    tree.RootQuantized(256);
    const uint32_t colours = tree.MakeColorTable(table);
    // Each byte index is widened into the frame's 32-bit slot, overwriting the colour, so this
    // comes after the tree has read the pixels.
    frame.assign(indices.begin(), indices.end());
    return colours;
}

TEST(TOctreeTest, OneColourGivesOneExactEntry) {
    std::vector<uint32_t> frame(64, 0xFF123457);
    ColorTable table{};
    EXPECT_EQ(Quantize(frame, table), 1u);
    EXPECT_EQ(TableColor(table, 0), 0x123457u);
    for (uint32_t slot : frame) EXPECT_EQ(slot, 0u);
}

TEST(TOctreeTest, FewPrefixesGiveOneEntryEach) {
    // Colours that differ just in bit 0 share an entry. The middle group averages to blue (128 +
    // 129 + 128) / 3 = 128 after rounding down, which is 0x80.
    std::vector<uint32_t> frame{0x000000, 0x000001, 0x808080, 0x808081, 0xFF0000, 0x808080};
    ColorTable table{};
    EXPECT_EQ(Quantize(frame, table), 3u);
    EXPECT_EQ(frame[0], frame[1]);
    EXPECT_EQ(frame[2], frame[3]);
    EXPECT_EQ(frame[2], frame[5]);
    EXPECT_EQ(TableColor(table, frame[0]), 0x000000u);  // (0 + 1) / 2 rounded down
    EXPECT_EQ(TableColor(table, frame[2]), 0x808080u);
    EXPECT_EQ(TableColor(table, frame[4]), 0xFF0000u);
}

TEST(TOctreeTest, NeverMoreThanTheBudget) {
    std::vector<uint32_t> frame;
    // 64 * 32 * 4 = 8192 different colours.
    for (uint32_t r = 0; r < 256; r += 4)
        for (uint32_t g = 0; g < 256; g += 8)
            for (uint32_t b = 0; b < 256; b += 64) frame.push_back((r << 16) | (g << 8) | b);
    ColorTable table{};
    const uint32_t colours = Quantize(frame, table);
    EXPECT_LE(colours, 256u);
    // The lower bound catches folding that goes much further than the budget asks.
    EXPECT_GT(colours, 200u);
    for (uint32_t slot : frame) EXPECT_LT(slot, colours);
}

}  // namespace
}  // namespace tavlin

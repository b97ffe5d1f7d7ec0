/*
 * Feeds colours into an octree and checks the palette that comes out. AddColor and
 * AddColorWeighted return a node handle, Quantized folds leaves until a budget holds, and
 * MakeColorTable writes the averaged colours. A test keeps the handles and asks GetPaletteIndex
 * for their entries after MakeColorTable has run; others read node counts and sums directly. The
 * OctreeModes tests run twice, with level lists off and on, since both ways of choosing the node
 * to fold must keep the same promises.
 */
#include "library/GifEncoder/Octree.h"

#include <gtest/gtest.h>

#include <set>

namespace tavlin {
namespace {

// The table is planar: a block of reds, then greens, then blues, each kPaletteSize long. The three
// values are packed back into 0xRRGGBB so that a test can compare an entry with one literal.
uint32_t TableColor(const ColorTable& table, uint32_t index) {
    return (table[index] << 16) | (table[kPaletteSize + index] << 8) | table[2 * kPaletteSize + index];
}

class OctreeModes : public ::testing::TestWithParam<bool> {};

TEST_P(OctreeModes, OneColourGivesOneExactEntry) {
    Octree tree(100);
    tree.SetUseLevelLists(GetParam());
    uint32_t leaf = 0;
    for (int i = 0; i < 100; ++i) leaf = tree.AddColor(0xFFABCDEF);
    tree.Quantized(255);
    ColorTable table{};
    EXPECT_EQ(tree.MakeColorTable(table, 0), 1u);
    EXPECT_EQ(TableColor(table, 0), 0xABCDEFu);
    EXPECT_EQ(tree.GetPaletteIndex(leaf), 0u);
}

TEST_P(OctreeModes, BudgetHoldsForManyColours) {
    Octree tree(0);
    tree.SetUseLevelLists(GetParam());
    std::vector<uint32_t> leaves;
    // The steps give 32 * 16 * 8 = 4096 different colours, far above the budget of 255.
    for (uint32_t r = 0; r < 256; r += 8)
        for (uint32_t g = 0; g < 256; g += 16)
            for (uint32_t b = 0; b < 256; b += 32) leaves.push_back(tree.AddColor((r << 16) | (g << 8) | b));
    EXPECT_GT(tree.GetLeafCount(), 255u);
    tree.Quantized(255);
    EXPECT_LE(tree.GetLeafCount(), 255u);
    ColorTable table{};
    // Entries start at 1, so at most 255 leaves end at 256. The return value is the index after
    // the last entry, which is why it bounds the indices below.
    const uint32_t colours = tree.MakeColorTable(table, 1);
    EXPECT_LE(colours, 256u);
    for (uint32_t leaf : leaves) {
        EXPECT_GE(tree.GetPaletteIndex(leaf), 1u);
        EXPECT_LT(tree.GetPaletteIndex(leaf), colours);
    }
}

INSTANTIATE_TEST_SUITE_P(SingleAndLevelLists, OctreeModes, ::testing::Bool());

TEST(OctreeTest, BitZeroDifferencesShareALeafAndAverage) {
    Octree tree(10);
    // The two colours differ just in bit 0 of each channel. The tree does not branch on that bit,
    // so both calls return the same handle.
    const uint32_t a = tree.AddColorWeighted(0x111111, 3);
    const uint32_t b = tree.AddColor(0x101010);
    EXPECT_EQ(a, b);
    EXPECT_EQ(tree.GetLeafCount(), 1u);
    ColorTable table{};
    EXPECT_EQ(tree.MakeColorTable(table, 0), 1u);
    EXPECT_EQ(TableColor(table, 0), 0x101010u);  // (3 * 17 + 16) / 4 rounded down
}

TEST(OctreeTest, LevelListsWithOneLeafFoldUpToTheRoot) {
    Octree tree(10);
    tree.SetUseLevelLists(true);
    tree.AddColor(0x000000);
    tree.AddColor(0xFEFEFE);
    tree.AddColor(0x808080);
    // 0x00 differs from the other two colours in the top bit, so the root is their sole common
    // node and a budget of one must fold that far.
    tree.Quantized(1);
    EXPECT_EQ(tree.GetLeafCount(), 1u);
    EXPECT_TRUE(tree.GetNode(Octree::kRoot).mLeaf);
    ColorTable table{};
    EXPECT_EQ(tree.MakeColorTable(table, 0), 1u);
    EXPECT_EQ(TableColor(table, 0), 0x7F7F7Fu);  // (0 + 254 + 128) / 3
}

TEST(OctreeTest, SingleListFoldsTheDeepestOfEqualCountsFirst) {
    Octree tree(10);
    // Both colours share every node down to level 1, where they split on bit 1 of red.
    const uint32_t a = tree.AddColor(0x000000);
    const uint32_t b = tree.AddColor(0x020000);
    ASSERT_EQ(tree.GetLeafCount(), 2u);
    // Every shared node has counted the same two pixels, so the count alone cannot choose between
    // them. Folding the deepest one already leaves a single leaf, and the root stays an inner
    // node. The merged red is (0 + 2) / 2 = 1.
    tree.Quantized(1);
    EXPECT_EQ(tree.GetLeafCount(), 1u);
    EXPECT_FALSE(tree.GetNode(Octree::kRoot).mLeaf);
    ColorTable table{};
    EXPECT_EQ(tree.MakeColorTable(table, 0), 1u);
    // Handles taken before the fold stay usable and now lead to the same entry.
    EXPECT_EQ(tree.GetPaletteIndex(a), tree.GetPaletteIndex(b));
    EXPECT_EQ(TableColor(table, 0), 0x010000u);
}

TEST(OctreeTest, SecondTreeContinuesThePalette) {
    Octree background(1), foreground(1);
    background.AddColor(0x00112233);
    foreground.AddColor(0xFF445566);
    foreground.AddColor(0xFF000000);
    ColorTable table{};
    // The returned index is where the next tree goes on: 0 + 1 = 1, then 1 + 2 = 3. The top byte
    // of the colours does not reach the table.
    const uint32_t next = background.MakeColorTable(table, 0);
    EXPECT_EQ(next, 1u);
    EXPECT_EQ(foreground.MakeColorTable(table, next), 3u);
    EXPECT_EQ(TableColor(table, 0), 0x112233u);
    // Compared as a set, so the test does not depend on the order in which leaves get their
    // entries.
    const std::set<uint32_t> rest{TableColor(table, 1), TableColor(table, 2)};
    EXPECT_EQ(rest, (std::set<uint32_t>{0x445566u, 0x000000u}));
}

TEST(OctreeTest, LaterColoursStopAtFoldedNodes) {
    Octree tree(0);
    tree.AddColor(0x000000);
    tree.AddColor(0xFFFFFF);
    tree.Quantized(1);
    const uint32_t nodes = tree.GetNodeCount();
    const uint32_t leaf = tree.AddColor(0x123456);
    EXPECT_EQ(tree.GetNodeCount(), nodes);
    EXPECT_EQ(leaf, Octree::kRoot);
    // A colour seen before the fold, too, now ends at the folded root, and every pixel counts.
    EXPECT_EQ(tree.AddColorWeighted(0xFFFFFF, 5), Octree::kRoot);
    // 8 = black 1 + white 1 + the late colour 1 + the weighted 5.
    EXPECT_EQ(tree.GetNode(Octree::kRoot).mPixelCount, 8u);
}

// Inner nodes count every pixel that passed them, also pixels of a colour seen before.
TEST(OctreeTest, InnerCountsSumTheirChildren) {
    Octree tree(0);
    const uint32_t leaf = tree.AddColorWeighted(0x102030, 2);
    EXPECT_EQ(tree.AddColorWeighted(0x102030, 3), leaf);
    tree.AddColor(0xF0F0F0);
    // Two leaves are well within this budget, so nothing is folded. The root counts 2 + 3 + 1 = 6
    // pixels.
    tree.Quantized(kPaletteSize);
    EXPECT_EQ(tree.GetNode(Octree::kRoot).mPixelCount, 6u);
    EXPECT_EQ(tree.GetNode(leaf).mPixelCount, 5u);
    EXPECT_EQ(tree.GetNode(leaf).mRedSum, 5u * 0x10);
}

}  // namespace
}  // namespace tavlin

namespace tavlin {
namespace {

TEST(OctreeTest, LeavesBeyondThePaletteShareTheLastEntry) {
    Octree tree(0);
    std::vector<uint32_t> leaves;
    // The low seven bits of i go to blue and the rest to green, each shifted past bit 0, so the
    // 300 colours get separate leaves. For i = 299 that is blue 43 * 2 = 0x56 and green 2 * 2 = 4,
    // giving 0x000456.
    for (uint32_t i = 0; i < 300; ++i) leaves.push_back(tree.AddColor(((i & 0x7F) << 1) | ((i >> 7) << 9)));
    ColorTable table{};
    // Without Quantized the leaves are not reduced. The return value counts them all, while the
    // indices stay within the table.
    EXPECT_EQ(tree.MakeColorTable(table, 0), 300u);
    for (uint32_t leaf : leaves) EXPECT_LT(tree.GetPaletteIndex(leaf), kPaletteSize);
}

}  // namespace
}  // namespace tavlin

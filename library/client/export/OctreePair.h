#pragma once

#include <cstdint>

#include "library/GifEncoder/ColorTable.h"
#include "library/GifEncoder/Octree.h"

namespace tavlin {

struct GifSettings;

// Background pixels (alpha byte zero) and the others quantised in two octrees that share one
// palette: the background tree gets its fixed share first, the foreground tree the rest. A
// pixel slot holds a 32-bit leaf reference: the node index, with the top bit for the foreground.
class OctreePair {
public:
    static constexpr uint32_t kNoLeaf = 0xFFFFFFFF;
    static constexpr uint32_t kForegroundBit = 0x80000000;

    OctreePair(uint64_t capacity, const GifSettings& settings);

    uint32_t Add(uint32_t colour, uint32_t weight) {
        if (AlphaOf(colour) == 0) return mBackground.AddColorWeighted(colour, weight);
        return mForeground.AddColorWeighted(colour, weight) | kForegroundBit;
    }
    // Add with the trees' arrays at hand, for loops over many colours; no other insertion and no
    // fold while it is used.
    class Inserter {
    public:
        explicit Inserter(OctreePair& trees) : mBackground(trees.mBackground), mForeground(trees.mForeground) {}
        uint32_t Add(uint32_t colour, uint32_t weight) {
            if (AlphaOf(colour) == 0) return mBackground.Add(colour, weight);
            return mForeground.Add(colour, weight) | kForegroundBit;
        }
        // Octree::Inserter::AddCached for a colour of the foreground: its node there.
        bool AddCachedForeground(uint32_t colour, uint32_t& node) {
            return AlphaOf(colour) != 0 && mForeground.AddCached(colour, node);
        }

    private:
        Octree::Inserter mBackground;
        Octree::Inserter mForeground;
    };

    // Folds each tree to its share of the palette.
    void Quantize();
    // Zeroes the table and writes the background colours from 0, then the foreground colours.
    void FillColorTable(ColorTable& table);
    // Valid after FillColorTable.
    uint32_t PaletteIndex(uint32_t leaf) const {
        return leaf & kForegroundBit ? mForeground.GetPaletteIndex(leaf & ~kForegroundBit)
                                     : mBackground.GetPaletteIndex(leaf);
    }

    // The leaf that holds the reference's leaf now, as a reference.
    uint32_t CurrentLeaf(uint32_t leaf) const {
        return leaf & kForegroundBit ? mForeground.CurrentLeaf(leaf & ~kForegroundBit) | kForegroundBit
                                     : mBackground.CurrentLeaf(leaf);
    }
    // A reference's tree (0 background, 1 foreground) and its node there.
    static uint32_t TreeOf(uint32_t leaf) { return leaf >> 31; }
    static uint32_t NodeOf(uint32_t leaf) { return leaf & ~kForegroundBit; }
    uint32_t NodeCount(uint32_t tree) const { return tree ? mForeground.GetNodeCount() : mBackground.GetNodeCount(); }

private:
    Octree mBackground;
    Octree mForeground;
    uint32_t mBackgroundColors;
};

}  // namespace tavlin

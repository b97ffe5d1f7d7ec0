#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "library/GifEncoder/ColorTable.h"

namespace tavlin {

// A node of the divisive octree. Its pixels are the range [mBegin, mEnd) of the tree's pixel
// array; a split orders that range by child, so a node keeps its own pixels after a split.
struct TOctreeNode {
    uint32_t mBegin;
    uint32_t mEnd;
    std::array<uint32_t, 8> mChildren;
    // Non-empty children in child-index order.
    std::array<uint32_t, 8> mNonEmpty;
    uint8_t mChildCount;
    uint8_t mLevel;
    bool mLeaf;
};

// Divisive octree quantiser of one frame: all pixels start in the root and RootQuantized splits
// the most populous leaf into its colour children until the colour budget is reached.
// MakeColorTable then writes palette indices straight into the frame.
class TOctree {
public:
    // frame: the pixel slots that AddPixel refers to by position.
    TOctree(uint32_t* frame, uint32_t pixelCount);

    void AddPixel(uint32_t colour, uint32_t slot) { mPixels.push_back({colour, slot}); }
    void RootQuantized(uint32_t budget);
    // Writes each leaf's average colour and its index into the slots of its pixels; returns the
    // number of colours.
    uint32_t MakeColorTable(ColorTable& table);

private:
    struct Pixel {
        uint32_t mColour;
        uint32_t mSlot;
    };

    uint32_t NewNode(uint32_t level, uint32_t begin, uint32_t end);
    void Split(uint32_t node);
    void VisitForTable(uint32_t node, ColorTable& table, uint32_t& nextIndex);

    uint32_t* mFrame;
    std::vector<Pixel> mPixels;
    std::vector<Pixel> mScratch;
    std::vector<TOctreeNode> mNodes;
};

}  // namespace tavlin

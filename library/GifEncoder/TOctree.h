#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "library/GifEncoder/ColorTable.h"

namespace tavlin {

// A node of the divisive octree. Its pixels are the range [mBegin, mEnd) of one of the tree's two
// pixel arrays (mBuffer); a split writes the range ordered by child into the same range of the
// other array, so a node keeps its own pixels after a split.
struct TOctreeNode {
    uint32_t mBegin;
    uint32_t mEnd;
    std::array<uint32_t, 8> mChildren;
    // Non-empty children in child-index order.
    std::array<uint32_t, 8> mNonEmpty;
    // Its pixels by child index, counted when its parent was split (the root's as pixels came).
    std::array<uint32_t, 8> mChildPixels;
    uint8_t mChildCount;
    uint8_t mLevel;
    uint8_t mBuffer;
    bool mLeaf;
    // For a node of the two levels below the root, whose range the root's split ordered by child
    // already: its child indices from the root's on (three bits each); kNoRow otherwise.
    uint8_t mSortedRow;
};

// Divisive octree quantiser of one frame: all pixels start in the root and RootQuantized splits
// the most populous leaf into its colour children until the colour budget is reached.
// MakeColorTable then writes palette indices, one byte each, into the frame's index array.
class TOctree {
public:
    // frame: the index slots of the pixels that AddPixels refers to by position.
    TOctree(uint8_t* frame, uint32_t pixelCount);

    // Starts over with another frame, keeping the memory of the last one.
    void Reset(uint8_t* frame, uint32_t pixelCount);
    // The frame's colours, pixel p in slot p, once after Reset; they are read until RootQuantized
    // returns.
    void AddPixels(const uint32_t* colours, uint32_t count);
    void RootQuantized(uint32_t budget);
    // Writes each leaf's average colour and its index into the slots of its pixels; returns the
    // number of colours.
    uint32_t MakeColorTable(ColorTable& table);

private:
    struct Pixel {
        // Left unset, so that a resize does not clear what is written next.
        Pixel() {}
        Pixel(uint32_t colour, uint32_t slot) : mColour(colour), mSlot(slot) {}
        uint32_t mColour;
        uint32_t mSlot;
    };

    static constexpr uint8_t kNoRow = 0xFF;
    // Paths of three and four child indices from the root's on.
    static constexpr uint32_t kTriples = 512;
    static constexpr uint32_t kQuads = 4096;

    uint32_t NewNode(uint32_t level, uint32_t begin, uint32_t end);
    void Split(uint32_t node);
    // The root's pixels ordered by three levels at once, so that its children and grandchildren
    // split in place.
    void SplitRoot();
    void SplitSorted(uint32_t node);
    void VisitForTable(uint32_t node, ColorTable& table, uint32_t& nextIndex);

    uint8_t* mFrame;
    const uint32_t* mColours = nullptr;
    std::array<std::vector<Pixel>, 2> mPixels;
    std::vector<TOctreeNode> mNodes;
    // The pixels by their path of four child indices from the root's, as they came.
    std::vector<uint32_t> mQuads;
    // The same summed over the last index.
    std::array<uint32_t, kTriples> mTriples{};
    // Counts of AddPixels by lane.
    std::vector<uint32_t> mLaneCounts;
};

}  // namespace tavlin

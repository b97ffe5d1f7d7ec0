#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "library/GifEncoder/ColorTable.h"

namespace tavlin {

// A node of the agglomerative octree, referred to by its index in the tree's pool.
struct OctreeNode {
    // Weighted sums of the colours that ended here while it was a leaf, plus, once folded, the
    // sums of its children.
    uint64_t mRedSum;
    uint64_t mGreenSum;
    uint64_t mBlueSum;
    // Weighted number of colours that passed through or ended here; an inner node's is summed
    // from its children by Quantized.
    uint64_t mPixelCount;
    // Children by child index; kNoNode where no colour went.
    std::array<uint32_t, 8> mChildren;
    uint32_t mPaletteIndex;
    uint8_t mLevel;
    bool mLeaf;
    uint8_t mChildCount;
    // Below a folded node: no colour reaches it any more.
    bool mAbsorbed;
    // Child indices in the order the children were created.
    std::array<uint8_t, 8> mChildOrder;
};

// Agglomerative octree colour quantiser: colours are inserted one by one, each returning the
// leaf that holds it; Quantized folds the least used subtrees until few enough leaves remain.
// Nodes live in a pool that grows on demand; it can never hold more than a full tree of eight
// levels, so an insertion always finds room. Node references are 32-bit pool indices. A colour
// seen before finds its leaf in a cache instead of walking the tree, while that leaf is not
// below a folded node.
class Octree {
public:
    static constexpr uint32_t kNoNode = 0xFFFFFFFF;
    static constexpr uint32_t kRoot = 0;
    // Nodes of a full tree: 1 + 8 + 8^2 + ... + 8^7.
    static constexpr uint32_t kMaxNodes = 2396745;

    // capacity: the nodes the caller expects; room for them is reserved up to a modest limit.
    explicit Octree(uint64_t capacity);

    // Internal nodes fold by level lists, deepest level first; set before the first insertion.
    void SetUseLevelLists(bool useLevelLists);

    uint32_t AddColor(uint32_t colour) { return AddColorWeighted(colour, 1); }
    // weight pixels of one colour at once. Inline up to the cache's answer.
    uint32_t AddColorWeighted(uint32_t colour, uint32_t weight) {
        if (mLeafCache.empty()) MakeLeafCache();
        const uint32_t path = colour & kPathBits;
        CachedLeaf& cached = mLeafCache[(path * 2654435761u) >> (32 - kCacheBits)];
        if (cached.leaf == kNoNode || cached.path != path || mNodes[cached.leaf].mAbsorbed) {
            cached = {path, FindLeaf(colour)};
        }
        OctreeNode& leaf = mNodes[cached.leaf];
        leaf.mPixelCount += weight;
        leaf.mRedSum += uint64_t{RedOf(colour)} * weight;
        leaf.mGreenSum += uint64_t{GreenOf(colour)} * weight;
        leaf.mBlueSum += uint64_t{BlueOf(colour)} * weight;
        return cached.leaf;
    }

    // Folds until at most maxLeaf leaves remain; may be called again after more insertions.
    void Quantized(uint32_t maxLeaf);

    // Writes each leaf's average colour from firstIndex on (never past the table's end) and gives
    // every node its leaf's palette index; returns the index after the last colour written.
    uint32_t MakeColorTable(ColorTable& table, uint32_t firstIndex);

    // Valid after MakeColorTable; 0 for a reference that is no node of this tree.
    uint32_t GetPaletteIndex(uint32_t node) const { return node < mPaletteIndices.size() ? mPaletteIndices[node] : 0; }
    // An inner node's pixel count is the one of the last Quantized.
    const OctreeNode& GetNode(uint32_t node) const { return mNodes[node]; }
    // The leaf that holds the node now: the node itself while no fold above it absorbed it.
    uint32_t CurrentLeaf(uint32_t node) const {
        while (mNodes[node].mAbsorbed) node = mParents[node];
        return node;
    }
    uint32_t GetLeafCount() const { return mLeafCount; }
    uint32_t GetNodeCount() const { return static_cast<uint32_t>(mNodes.size()); }

private:
    struct CachedLeaf {
        uint32_t path;  // the colour bits that choose children
        uint32_t leaf;
    };
    static constexpr uint32_t kCacheBits = 16;
    // Bits 7 to 1 of red, green and blue: the ones OctreeChildIndex reads.
    static constexpr uint32_t kPathBits = 0x00FEFEFE;

    void MakeLeafCache();

    // The first leaf on the colour's path, made when missing.
    uint32_t FindLeaf(uint32_t colour);
    // Sets the pixel count of every inner node at or below node to its children's sum and
    // returns node's count.
    uint64_t SumCounts(uint32_t node);
    uint32_t NewNode(uint32_t level);
    void ListNode(uint32_t node);
    void Fold(uint32_t node);
    // Marks the node and everything below it absorbed; stops at a subtree marked before.
    void Absorb(uint32_t node);
    void FoldList(std::vector<uint32_t>& list, uint32_t maxLeaf);
    void QuantizedSingleList(uint32_t maxLeaf);
    void QuantizedLevelLists(uint32_t maxLeaf);
    void VisitForTable(uint32_t node);
    void GiveIndexBelow(uint32_t node, uint32_t paletteIndex);

    uint32_t mLeafCount = 0;
    std::array<std::vector<uint32_t>, 9> mLists;
    std::vector<OctreeNode> mNodes;
    // Each node's parent; kNoNode for the root.
    std::vector<uint32_t> mParents;
    ColorTable* mTable = nullptr;
    uint32_t mNextIndex = 0;
    bool mUseLevelLists = false;
    std::vector<CachedLeaf> mLeafCache;
    // Every node's palette index, packed, from MakeColorTable.
    std::vector<uint8_t> mPaletteIndices;
};

}  // namespace tavlin

#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "library/GifEncoder/ColorTable.h"
#include "library/common/HugePages.h"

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
    // weight pixels of one colour at once.
    uint32_t AddColorWeighted(uint32_t colour, uint32_t weight) { return Inserter(*this).Add(colour, weight); }

    // Inserts as AddColorWeighted with the tree's arrays at hand, for loops over many colours; no
    // other insertion and no fold while it is used.
    class Inserter {
    public:
        // The tree's cache is made at the first Add.
        explicit Inserter(Octree& tree)
            : mTree(tree), mCache(tree.mLeafCache.empty() ? nullptr : tree.mLeafCache.data()), mNodes(tree.mNodes.data()) {}
        // Adds one pixel of a colour whose leaf the cache holds and no fold took: true with its
        // leaf; false, adding nothing, otherwise.
        bool AddCached(uint32_t colour, uint32_t& index) {
            if (!mCache) return false;
            const uint32_t key = PathKey(colour);
            const uint32_t cached = mCache[key >> kTagBits];
            if ((cached ^ (key << kTagShift | kValidBit)) >> kValidShift != 0) return false;
            OctreeNode& leaf = mNodes[cached & kLeafMask];
            if (leaf.mAbsorbed) return false;
            ++leaf.mPixelCount;
            leaf.mRedSum += RedOf(colour);
            leaf.mGreenSum += GreenOf(colour);
            leaf.mBlueSum += BlueOf(colour);
            index = cached & kLeafMask;
            return true;
        }
        // Inline up to the cache's answer.
        uint32_t Add(uint32_t colour, uint32_t weight) {
            if (!mCache) {
                mTree.MakeLeafCache();
                mCache = mTree.mLeafCache.data();
            }
            const uint32_t key = PathKey(colour);
            uint32_t& cached = mCache[key >> kTagBits];
            const uint32_t tag = key << kTagShift | kValidBit;
            if ((cached ^ tag) >> kValidShift != 0 || mNodes[cached & kLeafMask].mAbsorbed) {
                cached = tag | mTree.FindLeaf(colour);
                mNodes = mTree.mNodes.data();  // the pool may have moved
            }
            const uint32_t index = cached & kLeafMask;
            OctreeNode& leaf = mNodes[index];
            leaf.mPixelCount += weight;
            leaf.mRedSum += uint64_t{RedOf(colour)} * weight;
            leaf.mGreenSum += uint64_t{GreenOf(colour)} * weight;
            leaf.mBlueSum += uint64_t{BlueOf(colour)} * weight;
            return index;
        }

    private:
        Octree& mTree;
        uint32_t* mCache;
        OctreeNode* mNodes;
    };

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
    // A cache slot holds a leaf in its low bits, a valid bit and the bits of the colour's path key
    // that its place in the cache does not give: four bytes a slot, so that the cache stays small.
    static constexpr uint32_t kCacheBits = 16;
    static constexpr uint32_t kPathKeyBits = 24;
    static constexpr uint32_t kTagBits = kPathKeyBits - kCacheBits;
    static constexpr uint32_t kValidShift = 32 - kTagBits - 1;
    static constexpr uint32_t kValidBit = 1u << kValidShift;
    static constexpr uint32_t kTagShift = kValidShift + 1;
    static constexpr uint32_t kLeafMask = kValidBit - 1;
    static_assert(kMaxNodes <= kLeafMask, "a leaf fits below the valid bit");
    // Bits 7 to 1 of red, green and blue: the ones OctreeChildIndex reads.
    static constexpr uint32_t kPathBits = 0x00FEFEFE;

    // The path bits scrambled one-to-one within 24 bits: the high bits choose the cache slot, the
    // low bits are its tag.
    static uint32_t PathKey(uint32_t colour) { return ((colour & kPathBits) * 2654435761u) & ((1u << kPathKeyBits) - 1); }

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
    HugePageVector<OctreeNode> mNodes;
    // Each node's parent; kNoNode for the root.
    std::vector<uint32_t> mParents;
    ColorTable* mTable = nullptr;
    uint32_t mNextIndex = 0;
    bool mUseLevelLists = false;
    HugePageVector<uint32_t> mLeafCache;
    // Every node's palette index, packed, from MakeColorTable.
    std::vector<uint8_t> mPaletteIndices;
};

}  // namespace tavlin

/*
 * Builds a colour tree from inserted pixels, shrinks it by merging nodes into their parents, and
 * turns the surviving leaves into palette entries. Insertion creates the missing nodes on a
 * colour's path and lists the inner ones as candidates for folding. Quantized first totals the
 * pixel counts, then folds candidates from the back of their lists, children before parents.
 * MakeColorTable finally numbers the leaves and passes each number down to the absorbed nodes, so
 * that references handed out before a fold still lead to a palette entry.
 */
#include "library/GifEncoder/Octree.h"

#include <algorithm>
#include <cstring>

#include "library/common/Logger.h"

namespace tavlin {

namespace {

constexpr uint64_t kReserveLimit = 1 << 16;
constexpr uint32_t kRootLevel = 7;

}  // namespace

Octree::Octree(uint64_t capacity) {
    mNodes.reserve(static_cast<size_t>(std::min<uint64_t>(capacity + 1, kReserveLimit)));
    mParents.reserve(mNodes.capacity());
    for (uint32_t i = 0; i < 8; ++i) mLists[i].reserve(256);
    // The root must be the first node made, because kRoot is index 0. It is listed like any other
    // inner node, so it can fold too.
    NewNode(kRootLevel);
    ListNode(kRoot);
}

// Only appends to the pool and the parallel parent array; linking, listing and leaf counting are
// left to the caller. Growth can move the pool, so no node reference may be held across a call.
uint32_t Octree::NewNode(uint32_t level) {
    const uint32_t index = static_cast<uint32_t>(mNodes.size());
    OctreeNode& node = mNodes.emplace_back();
    std::memset(&node, 0, sizeof node);
    node.mChildren.fill(kNoNode);
    node.mLevel = static_cast<uint8_t>(level);
    node.mLeaf = level == 0;
    mParents.push_back(kNoNode);
    return index;
}

// The constructor has already listed the root under the single-list scheme, so listed nodes are
// moved over to the chosen one.
void Octree::SetUseLevelLists(bool useLevelLists) {
    mUseLevelLists = useLevelLists;
    std::vector<uint32_t> listed;
    for (std::vector<uint32_t>& list : mLists) {
        listed.insert(listed.end(), list.begin(), list.end());
        list.clear();
    }
    for (uint32_t node : listed) ListNode(node);
}

// The single list shares slot 0 with level 0. The two never clash, as leaves of level 0 are not
// listed.
void Octree::ListNode(uint32_t node) { mLists[mUseLevelLists ? mNodes[node].mLevel : 0].push_back(node); }

void Octree::MakeLeafCache() {
    // A zeroed slot lacks the valid bit and so matches no colour.
    if (mLeafCache.empty()) mLeafCache.assign(size_t{1} << kCacheBits, 0);
}

// Stops at a folded node as well as at level 0, so colours under a fold gather in the folded node.
// For red 0xFF, green 0x80, blue 0, the root picks child 6 (binary 110) and the next level child 4
// (100).
uint32_t Octree::FindLeaf(uint32_t colour) {
    uint32_t current = kRoot;
    while (!mNodes[current].mLeaf) {
        const uint32_t childIndex = OctreeChildIndex(colour, mNodes[current].mLevel);
        uint32_t child = mNodes[current].mChildren[childIndex];
        if (child == kNoNode) {
            const uint32_t level = mNodes[current].mLevel - 1u;
            child = NewNode(level);  // may move the pool
            mParents[child] = current;
            if (level == 0) {
                ++mLeafCount;
            } else {
                ListNode(child);
            }
            // Looked up again by index, since NewNode may have invalidated earlier references.
            OctreeNode& node = mNodes[current];
            node.mChildren[childIndex] = child;
            node.mChildOrder[node.mChildCount++] = static_cast<uint8_t>(childIndex);
        }
        current = child;
    }
    return current;
}

// A folded node counts as a leaf here: its own count already includes its children, so the walk
// must not go below it.
uint64_t Octree::SumCounts(uint32_t index) {
    OctreeNode& node = mNodes[index];
    if (node.mLeaf) return node.mPixelCount;
    uint64_t count = 0;
    for (uint32_t i = 0; i < node.mChildCount; ++i) count += SumCounts(node.mChildren[node.mChildOrder[i]]);
    mNodes[index].mPixelCount = count;
    return count;
}

// The children must all be leaves by now, or their colour sums would be incomplete. The pixel
// count is not added up here because SumCounts has already set it.
void Octree::Fold(uint32_t index) {
    OctreeNode& node = mNodes[index];
    for (uint32_t i = 0; i < node.mChildCount; ++i) {
        const OctreeNode& child = mNodes[node.mChildren[node.mChildOrder[i]]];
        node.mRedSum += child.mRedSum;
        node.mGreenSum += child.mGreenSum;
        node.mBlueSum += child.mBlueSum;
    }
    // The children stop being leaves and this node becomes one: 10 leaves and a node with 3
    // children give 8.
    mLeafCount = mLeafCount + 1 - node.mChildCount;
    node.mLeaf = true;
    for (uint32_t i = 0; i < node.mChildCount; ++i) Absorb(node.mChildren[node.mChildOrder[i]]);
}

void Octree::Absorb(uint32_t index) {
    OctreeNode& node = mNodes[index];
    // An earlier fold has marked everything below this node already.
    if (node.mAbsorbed) return;
    node.mAbsorbed = true;
    for (uint32_t i = 0; i < node.mChildCount; ++i) Absorb(node.mChildren[node.mChildOrder[i]]);
}

// Popping keeps a node from folding twice, and nodes left over stay listed for a later call. One
// fold can overshoot the target: 257 leaves with a limit of 256 drop to 250 if the node has 8
// children.
void Octree::FoldList(std::vector<uint32_t>& list, uint32_t maxLeaf) {
    while (!list.empty() && mLeafCount > maxLeaf) {
        Fold(list.back());
        list.pop_back();
    }
}

void Octree::Quantized(uint32_t maxLeaf) {
    // Must precede any fold: both the sort order and the averages of folded nodes rest on these
    // counts.
    SumCounts(kRoot);
    if (mUseLevelLists) {
        QuantizedLevelLists(maxLeaf);
    } else {
        QuantizedSingleList(maxLeaf);
    }
}

void Octree::QuantizedSingleList(uint32_t maxLeaf) {
    if (mLeafCount <= maxLeaf) return;
    std::vector<uint32_t>& list = mLists[0];
    // Most pixels first; on a tie the higher level, so a node folds after its descendants.
    std::sort(list.begin(), list.end(), [this](uint32_t a, uint32_t b) {
        const OctreeNode& x = mNodes[a];
        const OctreeNode& y = mNodes[b];
        if (x.mPixelCount != y.mPixelCount) return x.mPixelCount > y.mPixelCount;
        if (x.mLevel != y.mLevel) return x.mLevel > y.mLevel;
        // std::sort is not stable, so the index settles remaining ties and keeps the palette
        // repeatable.
        return a < b;
    });
    FoldList(list, maxLeaf);
}

void Octree::QuantizedLevelLists(uint32_t maxLeaf) {
    // The next level starts only once this list is empty, so the nodes there have nothing but
    // leaves as children.
    for (uint32_t level = 1; level <= kRootLevel && mLeafCount > maxLeaf; ++level) {
        std::vector<uint32_t>& list = mLists[level];
        // Sorting is skipped when the excess is at least the list's length. With a limit of 256
        // and 50 nodes listed, 300 leaves lead to a sort (300 < 306) and 400 do not; the nodes
        // then fold from the back as they stand.
        if (mLeafCount < maxLeaf + list.size()) {
            std::sort(list.begin(), list.end(), [this](uint32_t a, uint32_t b) {
                const OctreeNode& x = mNodes[a];
                const OctreeNode& y = mNodes[b];
                if (x.mPixelCount != y.mPixelCount) return x.mPixelCount > y.mPixelCount;
                return a < b;
            });
        }
        FoldList(list, maxLeaf);
    }
    // With every list emptied even the root has folded and one leaf is left, so this is reached
    // only for a limit of 0.
    if (mLeafCount > maxLeaf) {
        TV_LOG_ERROR(FormatNameValue("mTotalLeaf", mLeafCount) << ">" << FormatNameValue("maxLeaf", maxLeaf));
    }
}

uint32_t Octree::MakeColorTable(ColorTable& table, uint32_t firstIndex) {
    mTable = &table;
    mNextIndex = firstIndex;
    VisitForTable(kRoot);
    mTable = nullptr;
    // The packed copy covers the nodes present now; later insertions need another call to be
    // included.
    mPaletteIndices.resize(mNodes.size());
    for (size_t i = 0; i < mNodes.size(); ++i) mPaletteIndices[i] = static_cast<uint8_t>(mNodes[i].mPaletteIndex);
    return mNextIndex;
}

void Octree::VisitForTable(uint32_t index) {
    const OctreeNode& node = mNodes[index];
    if (node.mLeaf) {
        // A palette has 256 entries: leaves beyond it share the last one.
        const uint32_t paletteIndex = std::min(mNextIndex, kPaletteSize - 1);
        // A leaf with no weight still takes an index but leaves its table entry untouched, which
        // also avoids dividing by zero. Averages round down: a sum of 511 over 2 pixels gives 255.
        if (mNextIndex < kPaletteSize && node.mPixelCount > 0) {
            SetTableColor(*mTable, paletteIndex, static_cast<uint32_t>(node.mRedSum / node.mPixelCount),
                          static_cast<uint32_t>(node.mGreenSum / node.mPixelCount),
                          static_cast<uint32_t>(node.mBlueSum / node.mPixelCount));
        }
        GiveIndexBelow(index, paletteIndex);
        // Counts on past the palette's end: 300 leaves from index 0 return 300, with leaves 255 to
        // 299 all on entry 255.
        ++mNextIndex;
        return;
    }
    for (uint32_t i = 0; i < node.mChildCount; ++i) VisitForTable(node.mChildren[node.mChildOrder[i]]);
}

// Also walks the absorbed nodes, whose indices callers may still hold from before the fold.
void Octree::GiveIndexBelow(uint32_t index, uint32_t paletteIndex) {
    OctreeNode& node = mNodes[index];
    node.mPaletteIndex = paletteIndex;
    for (uint32_t i = 0; i < node.mChildCount; ++i) GiveIndexBelow(node.mChildren[node.mChildOrder[i]], paletteIndex);
}

}  // namespace tavlin

#include "library/GifEncoder/TOctree.h"

#include <algorithm>
#include <map>

namespace tavlin {

namespace {

constexpr uint32_t kNoNode = 0xFFFFFFFF;
constexpr uint32_t kRoot = 0;
constexpr uint32_t kRootLevel = 7;

}  // namespace

TOctree::TOctree(uint32_t* frame, uint32_t pixelCount) : mFrame(frame) {
    mPixels.reserve(pixelCount);
    NewNode(kRootLevel, 0, 0);
}

uint32_t TOctree::NewNode(uint32_t level, uint32_t begin, uint32_t end) {
    const uint32_t index = static_cast<uint32_t>(mNodes.size());
    TOctreeNode& node = mNodes.emplace_back();
    node.mBegin = begin;
    node.mEnd = end;
    node.mChildren.fill(kNoNode);
    node.mNonEmpty.fill(kNoNode);
    node.mChildCount = 0;
    node.mLevel = static_cast<uint8_t>(level);
    node.mLeaf = level == 0;
    return index;
}

void TOctree::Split(uint32_t index) {
    const uint32_t begin = mNodes[index].mBegin;
    const uint32_t end = mNodes[index].mEnd;
    const uint32_t level = mNodes[index].mLevel;
    std::array<uint32_t, 8> counts{};
    for (uint32_t i = begin; i < end; ++i) ++counts[OctreeChildIndex(mPixels[i].mColour, level)];
    std::array<uint32_t, 8> starts{};
    uint32_t position = begin;
    for (uint32_t child = 0; child < 8; ++child) {
        starts[child] = position;
        position += counts[child];
    }
    mScratch.resize(end - begin);
    std::array<uint32_t, 8> cursor = starts;
    for (uint32_t i = begin; i < end; ++i) {
        const uint32_t child = OctreeChildIndex(mPixels[i].mColour, level);
        mScratch[cursor[child]++ - begin] = mPixels[i];
    }
    std::copy(mScratch.begin(), mScratch.end(), mPixels.begin() + begin);
    for (uint32_t child = 0; child < 8; ++child) {
        if (counts[child] == 0) continue;
        const uint32_t created = NewNode(level - 1, starts[child], starts[child] + counts[child]);
        TOctreeNode& node = mNodes[index];
        node.mChildren[child] = created;
        node.mNonEmpty[node.mChildCount++] = created;
    }
}

void TOctree::RootQuantized(uint32_t budget) {
    mNodes[kRoot].mEnd = static_cast<uint32_t>(mPixels.size());
    // Most pixels first, then the higher level; equal keys keep their insertion order.
    std::multimap<uint64_t, uint32_t, std::greater<uint64_t>> candidates;
    int64_t leafCounter = 0;
    uint32_t node = kRoot;
    for (;;) {
        Split(node);
        leafCounter += int64_t{mNodes[node].mChildCount} - 1;
        if (leafCounter >= int64_t{budget}) break;
        mNodes[node].mLeaf = false;
        if (mNodes[node].mLevel != 1) {
            for (uint32_t i = 0; i < mNodes[node].mChildCount; ++i) {
                TOctreeNode& child = mNodes[mNodes[node].mNonEmpty[i]];
                child.mLeaf = true;
                const uint64_t key = uint64_t{child.mEnd - child.mBegin} * 256 + child.mLevel;
                candidates.emplace(key, mNodes[node].mNonEmpty[i]);
            }
        }
        if (candidates.empty()) break;
        node = candidates.begin()->second;
        candidates.erase(candidates.begin());
    }
}

uint32_t TOctree::MakeColorTable(ColorTable& table) {
    uint32_t nextIndex = 0;
    VisitForTable(kRoot, table, nextIndex);
    return nextIndex;
}

void TOctree::VisitForTable(uint32_t index, ColorTable& table, uint32_t& nextIndex) {
    const TOctreeNode& node = mNodes[index];
    if (node.mLeaf || node.mChildCount == 0) {
        const uint32_t count = node.mEnd - node.mBegin;
        if (count == 0) return;
        // A split may pass the budget by a few leaves: those share the palette's last entry.
        if (nextIndex >= kPaletteSize) {
            for (uint32_t i = node.mBegin; i < node.mEnd; ++i) mFrame[mPixels[i].mSlot] = kPaletteSize - 1;
            return;
        }
        uint64_t red = 0, green = 0, blue = 0;
        for (uint32_t i = node.mBegin; i < node.mEnd; ++i) {
            red += RedOf(mPixels[i].mColour);
            green += GreenOf(mPixels[i].mColour);
            blue += BlueOf(mPixels[i].mColour);
        }
        SetTableColor(table, nextIndex, static_cast<uint32_t>(red / count), static_cast<uint32_t>(green / count),
                      static_cast<uint32_t>(blue / count));
        for (uint32_t i = node.mBegin; i < node.mEnd; ++i) mFrame[mPixels[i].mSlot] = nextIndex;
        ++nextIndex;
        return;
    }
    for (uint32_t i = 0; i < node.mChildCount; ++i) VisitForTable(node.mNonEmpty[i], table, nextIndex);
}

}  // namespace tavlin

#include "library/GifEncoder/TOctree.h"

#include <algorithm>

namespace tavlin {

namespace {

constexpr uint32_t kNoNode = 0xFFFFFFFF;
constexpr uint32_t kRoot = 0;
constexpr uint32_t kRootLevel = 7;

// By a node's level (1 to 7): bits level and level - 1 of a component at bits 3 and 0.
constexpr std::array<std::array<uint8_t, 256>, 8> kPairBits = [] {
    std::array<std::array<uint8_t, 256>, 8> bits{};
    for (uint32_t level = 1; level < 8; ++level) {
        for (uint32_t value = 0; value < 256; ++value) {
            bits[level][value] = static_cast<uint8_t>(((value >> level) & 1) << 3 | ((value >> (level - 1)) & 1));
        }
    }
    return bits;
}();

// A colour's child and grandchild below a node as child * 8 + grandchild, by kPairBits of the level.
inline uint32_t PairOf(uint32_t colour, const uint8_t* bits) {
    return uint32_t{bits[(colour >> 16) & 0xFF]} << 2 | uint32_t{bits[(colour >> 8) & 0xFF]} << 1 | bits[colour & 0xFF];
}

// Bits 7 to 4 of a component at bits 9, 6, 3 and 0.
constexpr std::array<uint16_t, 256> kSpread = [] {
    std::array<uint16_t, 256> spread{};
    for (uint32_t value = 0; value < 256; ++value) {
        for (uint32_t bit = 0; bit < 4; ++bit) spread[value] |= static_cast<uint16_t>(((value >> (4 + bit)) & 1) << (3 * bit));
    }
    return spread;
}();

// A colour's path of four child indices from the root's (level 7) down to level 4's.
inline uint32_t QuadOf(uint32_t colour) {
    return uint32_t{kSpread[(colour >> 16) & 0xFF]} << 2 | uint32_t{kSpread[(colour >> 8) & 0xFF]} << 1 | kSpread[colour & 0xFF];
}

}  // namespace

TOctree::TOctree(uint8_t* frame, uint32_t pixelCount) { Reset(frame, pixelCount); }

void TOctree::Reset(uint8_t* frame, uint32_t pixelCount) {
    mFrame = frame;
    mPixels[0].clear();
    mPixels[0].reserve(pixelCount);
    mNodes.clear();
    mTriples.fill(0);
    NewNode(kRootLevel, 0, 0);
}

// Only counts: the root's split reads the colours. Four counts by path, so that neighbours of one
// colour do not wait on one counter.
void TOctree::AddPixels(const uint32_t* colours, uint32_t count) {
    mColours = colours;
    // Room for the splits below the root; a resize leaves the pixels unset.
    mPixels[0].resize(count);
    mLaneCounts.assign(4 * kQuads, 0);
    uint32_t* counts = mLaneCounts.data();
    uint32_t p = 0;
    for (; p + 4 <= count; p += 4) {
        for (uint32_t lane = 0; lane < 4; ++lane) ++counts[lane * kQuads + QuadOf(colours[p + lane])];
    }
    for (; p < count; ++p) ++counts[QuadOf(colours[p])];
    mQuads.resize(kQuads);
    for (uint32_t quad = 0; quad < kQuads; ++quad) {
        mQuads[quad] = counts[quad] + counts[kQuads + quad] + counts[2 * kQuads + quad] + counts[3 * kQuads + quad];
        mTriples[quad / 8] += mQuads[quad];
    }
}

uint32_t TOctree::NewNode(uint32_t level, uint32_t begin, uint32_t end) {
    const uint32_t index = static_cast<uint32_t>(mNodes.size());
    TOctreeNode& node = mNodes.emplace_back();
    node.mBegin = begin;
    node.mEnd = end;
    node.mChildren.fill(kNoNode);
    node.mNonEmpty.fill(kNoNode);
    node.mChildPixels.fill(0);
    node.mChildCount = 0;
    node.mLevel = static_cast<uint8_t>(level);
    node.mBuffer = 0;
    node.mLeaf = level == 0;
    node.mSortedRow = kNoRow;
    return index;
}

// A counting sort of the node's range by child into the other array, which also counts the
// pixels of each child's children for the child's own split. Pixels fill each child's range from
// both ends at once, from both ends of the source, so the two cursor chains run side by side; the
// order within a node matters to nothing.
void TOctree::Split(uint32_t index) {
    if (index == kRoot) return SplitRoot();
    if (mNodes[index].mSortedRow != kNoRow) return SplitSorted(index);
    const uint32_t begin = mNodes[index].mBegin;
    const uint32_t end = mNodes[index].mEnd;
    const uint32_t level = mNodes[index].mLevel;
    const uint32_t from = mNodes[index].mBuffer;
    const std::array<uint32_t, 8> counts = mNodes[index].mChildPixels;
    std::array<uint32_t, 8> starts{};
    std::array<uint32_t, 8> ends{};
    uint32_t position = begin;
    for (uint32_t child = 0; child < 8; ++child) {
        starts[child] = position;
        position += counts[child];
        ends[child] = position;
    }
    std::vector<Pixel>& target = mPixels[1 - from];
    if (target.size() < mPixels[from].size()) target.resize(mPixels[from].size());
    const Pixel* source = mPixels[from].data();
    Pixel* out = target.data();
    std::array<uint32_t, 8> front = starts;
    std::array<uint32_t, 8> back = ends;
    std::array<std::array<uint32_t, 64>, 2> grandchildren{};
    const uint32_t half = (end - begin) / 2;
    const uint8_t* bits = kPairBits[level].data();
    for (uint32_t i = 0; i < half; ++i) {
        const Pixel low = source[begin + i];
        const Pixel high = source[end - 1 - i];
        const uint32_t lowPair = PairOf(low.mColour, bits);
        const uint32_t highPair = PairOf(high.mColour, bits);
        out[front[lowPair >> 3]++] = low;
        out[--back[highPair >> 3]] = high;
        ++grandchildren[0][lowPair];
        ++grandchildren[1][highPair];
    }
    if ((end - begin) % 2 != 0) {
        const Pixel middle = source[begin + half];
        const uint32_t middlePair = PairOf(middle.mColour, bits);
        out[front[middlePair >> 3]++] = middle;
        ++grandchildren[0][middlePair];
    }
    for (uint32_t child = 0; child < 8; ++child) {
        if (counts[child] == 0) continue;
        const uint32_t created = NewNode(level - 1, starts[child], starts[child] + counts[child]);
        mNodes[created].mBuffer = static_cast<uint8_t>(1 - from);
        if (level > 1) {
            for (uint32_t grandchild = 0; grandchild < 8; ++grandchild) {
                mNodes[created].mChildPixels[grandchild] =
                    grandchildren[0][child * 8 + grandchild] + grandchildren[1][child * 8 + grandchild];
            }
        }
        TOctreeNode& node = mNodes[index];
        node.mChildren[child] = created;
        node.mNonEmpty[node.mChildCount++] = created;
    }
}

void TOctree::SplitRoot() {
    const uint32_t count = static_cast<uint32_t>(mPixels[0].size());
    std::array<uint32_t, kTriples> cursor{};
    std::array<uint32_t, kTriples> back{};
    uint32_t position = 0;
    for (uint32_t triple = 0; triple < kTriples; ++triple) {
        cursor[triple] = position;
        position += mTriples[triple];
        back[triple] = position;
    }
    if (mPixels[1].size() < count) mPixels[1].resize(count);
    const uint32_t* source = mColours;
    Pixel* out = mPixels[1].data();
    // As Split: each range filled from both ends, from both ends of the colours.
    const uint32_t half = count / 2;
    for (uint32_t i = 0; i < half; ++i) {
        const Pixel low(source[i], i);
        const Pixel high(source[count - 1 - i], count - 1 - i);
        out[cursor[QuadOf(low.mColour) >> 3]++] = low;
        out[--back[QuadOf(high.mColour) >> 3]] = high;
    }
    if (count % 2 != 0) out[cursor[QuadOf(source[half]) >> 3]++] = Pixel(source[half], half);
    position = 0;
    for (uint32_t child = 0; child < 8; ++child) {
        const uint32_t pixels = mNodes[kRoot].mChildPixels[child];
        if (pixels == 0) continue;
        const uint32_t created = NewNode(kRootLevel - 1, position, position + pixels);
        position += pixels;
        TOctreeNode& node = mNodes[created];
        node.mBuffer = 1;
        node.mSortedRow = static_cast<uint8_t>(child);
        for (uint32_t grandchild = 0; grandchild < 8; ++grandchild) {
            uint32_t sum = 0;
            for (uint32_t next = 0; next < 8; ++next) sum += mTriples[(child * 8 + grandchild) * 8 + next];
            node.mChildPixels[grandchild] = sum;
        }
        TOctreeNode& root = mNodes[kRoot];
        root.mChildren[child] = created;
        root.mNonEmpty[root.mChildCount++] = created;
    }
}

// The range is ordered by child already: the children take their slices of it in place, and the
// root's children's children are ordered by child as well.
void TOctree::SplitSorted(uint32_t index) {
    const uint32_t row = mNodes[index].mSortedRow;
    const uint32_t level = mNodes[index].mLevel;
    const uint8_t buffer = mNodes[index].mBuffer;
    const bool sortedBelow = level == kRootLevel - 1;
    uint32_t position = mNodes[index].mBegin;
    for (uint32_t child = 0; child < 8; ++child) {
        const uint32_t pixels = mNodes[index].mChildPixels[child];
        if (pixels == 0) continue;
        const uint32_t created = NewNode(level - 1, position, position + pixels);
        position += pixels;
        TOctreeNode& node = mNodes[created];
        node.mBuffer = buffer;
        const uint32_t path = row * 8 + child;
        for (uint32_t grandchild = 0; grandchild < 8; ++grandchild) {
            node.mChildPixels[grandchild] = sortedBelow ? mTriples[path * 8 + grandchild] : mQuads[path * 8 + grandchild];
        }
        if (sortedBelow) node.mSortedRow = static_cast<uint8_t>(path);
        TOctreeNode& parent = mNodes[index];
        parent.mChildren[child] = created;
        parent.mNonEmpty[parent.mChildCount++] = created;
    }
}

void TOctree::RootQuantized(uint32_t budget) {
    mNodes[kRoot].mEnd = static_cast<uint32_t>(mPixels[0].size());
    for (uint32_t child = 0; child < 8; ++child) {
        uint32_t pixels = 0;
        for (uint32_t triple = 0; triple < 64; ++triple) pixels += mTriples[child * 64 + triple];
        mNodes[kRoot].mChildPixels[child] = pixels;
    }
    // Most pixels first, then the higher level; equal keys keep their insertion order.
    struct Candidate {
        uint64_t key;
        uint32_t order;
        uint32_t node;
    };
    const auto after = [](const Candidate& a, const Candidate& b) {
        return a.key != b.key ? a.key < b.key : a.order > b.order;
    };
    std::vector<Candidate> candidates;
    uint32_t order = 0;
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
                candidates.push_back({key, order++, mNodes[node].mNonEmpty[i]});
                std::push_heap(candidates.begin(), candidates.end(), after);
            }
        }
        if (candidates.empty()) break;
        std::pop_heap(candidates.begin(), candidates.end(), after);
        node = candidates.back().node;
        candidates.pop_back();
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
        const Pixel* pixels = mPixels[node.mBuffer].data();
        // A split may pass the budget by a few leaves: those share the palette's last entry.
        if (nextIndex >= kPaletteSize) {
            for (uint32_t i = node.mBegin; i < node.mEnd; ++i) mFrame[pixels[i].mSlot] = static_cast<uint8_t>(kPaletteSize - 1);
            return;
        }
        uint64_t red = 0, green = 0, blue = 0;
        for (uint32_t i = node.mBegin; i < node.mEnd; ++i) {
            red += RedOf(pixels[i].mColour);
            green += GreenOf(pixels[i].mColour);
            blue += BlueOf(pixels[i].mColour);
        }
        SetTableColor(table, nextIndex, static_cast<uint32_t>(red / count), static_cast<uint32_t>(green / count),
                      static_cast<uint32_t>(blue / count));
        for (uint32_t i = node.mBegin; i < node.mEnd; ++i) mFrame[pixels[i].mSlot] = static_cast<uint8_t>(nextIndex);
        ++nextIndex;
        return;
    }
    for (uint32_t i = 0; i < node.mChildCount; ++i) VisitForTable(node.mNonEmpty[i], table, nextIndex);
}

}  // namespace tavlin

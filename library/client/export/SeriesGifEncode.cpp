/*
 * Gathers the colours of the frames in a pair of octrees and writes the GIF only when all frames
 * are in. WriteVideoFrame runs one frame behind: it packs the frame in mKept once the next one
 * shows which pixels stay the same. WriteRemainImages packs the last frame, takes the palette from
 * the trees, has MakeIndex turn the codes into palette indices and then writes header and images.
 * Frames must come in order, as each one's weights depend on the marks left in those packed before
 * it.
 */
#include "library/client/export/SeriesGifEncode.h"

#include <algorithm>

#include "library/GifEncoder/ColorTable.h"
#include "library/client/export/GifTiming.h"
#include "library/client/export/OctreePair.h"
#include "library/common/HugePages.h"
#include "library/common/PerformanceMonitor.h"

namespace tavlin {

namespace {

// 16 MiB: a 640 by 480 frame takes 307200 bytes, so 54 such frames share a block.
constexpr size_t kCodeBlockBytes = size_t{16} << 20;
constexpr uint16_t kNoCode = 0xFFFF;

}  // namespace

SeriesGifEncode::SeriesGifEncode(const GifSettings& settings) : BufferedGifEncode(settings) {}

SeriesGifEncode::~SeriesGifEncode() = default;

bool SeriesGifEncode::Start() {
    ReleasePacked();
    return BufferedGifEncode::Start();
}

// Returns false before anything is kept when the frame gives no pixels. The first frame makes the
// trees and is only kept; the second call packs it.
bool SeriesGifEncode::WriteVideoFrame(ByteBuff& frame) {
    const uint32_t* pixels = FramePixels(frame, mParam.inVideo);
    if (!pixels) return false;
    const size_t count =
        static_cast<size_t>(mParam.inVideo.width) * static_cast<size_t>(mParam.inVideo.height);
    if (mFramesReceived == 0) {
        mTrees = std::make_unique<OctreePair>(uint64_t{2} * count, mSettings);
        mKept.assign(pixels, pixels + count);
    } else {
        PackKept(pixels);
    }
    ++mFramesReceived;
    return true;
}

// Needs at least one received frame, as the first one makes mTrees. The last frame's colours must
// be in before the palette is filled, and the indices made before any image is written.
bool SeriesGifEncode::WriteRemainImages() {
    PackKept(nullptr);
    ColorTable table;
    mTrees->FillColorTable(table);
    MakeIndex();
    MakeStreamRoom(1);
    GifImage image;
    image.Init(nullptr, mParam.inVideo.width, mParam.inVideo.height);
    mWriter.WriteHeader(image, mStream, &table, 0);
    for (const PackedFrame& packed : mPacked) {
        image.mIndexBytes = packed.codes;
        MakeStreamRoom(1);
        const int32_t delay = GifFrameDelay(mFramesWritten + 1, mParam.inVideo.frameRate,
                                            mSettings.mDelayRatio, mAccumulatedDelay);
        mWriter.Add(image, mStream, nullptr, delay, 1);
        mAccumulatedDelay += delay;
        ++mFramesWritten;
    }
    ReleasePacked();
    return true;
}

// A pixel equal to the same pixel of the next frame is left for the next frame, which inserts
// its colour once with the run's length as weight. The codes are written as the colours go in;
// only a frame that meets more leaves than a byte can name is packed after the fold.
void SeriesGifEncode::PackKept(const uint32_t* next) {
    TV_PROFILE_NAMED("Set Color");
    // Added first, because the insert functions take the last entry of mPacked as the frame at
    // hand.
    PackedFrame& packed = mPacked.emplace_back();
    const size_t count = mKept.size();
    packed.codes = NewCodes(count);
    const size_t stop = InsertCoded(next, packed);
    if (stop == count) {
        mTrees->Quantize();
        // The fold may have merged leaves, so each listed leaf is replaced by the one that now
        // holds it; the pixel codes stay as they are.
        for (uint32_t& leaf : packed.leaves) leaf = mTrees->CurrentLeaf(leaf);
        return;
    }
    // Pixel stop is already in the trees and in mRefs, so adding goes on after it.
    InsertRefs(next, stop + 1);
    mTrees->Quantize();
    // Bytes are tried first. A failed try still leaves kSame exactly where it was, which Run needs
    // for later frames.
    if (!PackRefs(packed, packed.codes, nullptr)) {
        packed.wide.resize(count);
        PackRefs(packed, nullptr, packed.wide.data());
    }
}

size_t SeriesGifEncode::InsertCoded(const uint32_t* next, PackedFrame& packed) {
    const bool previous = mPacked.size() > 1;
    if (next) return previous ? InsertLane<true, true>(next, packed) : InsertLane<true, false>(next, packed);
    return previous ? InsertLane<false, true>(next, packed) : InsertLane<false, false>(next, packed);
}

// InsertCoded with and without a next frame and a frame before.
template <bool kNext, bool kPrevious>
size_t SeriesGifEncode::InsertLane(const uint32_t* next, PackedFrame& packed) {
    const size_t frame = mPacked.size() - 1;
    const uint8_t* previous = kPrevious ? mPacked[frame - 1].codes : nullptr;
    uint32_t* kept = mKept.data();
    uint8_t* codes = packed.codes;
    const size_t count = mKept.size();
    OctreePair::Inserter trees(*mTrees);
    // In locals: a byte store may alias any member.
    std::array<uint8_t*, 2> leafCodes;
    std::array<size_t, 2> nodes;
    // Gives new nodes a kSame slot, meaning no code yet, and takes the data pointer again because
    // resize may move it.
    const auto fit = [&](uint32_t tree) {
        mLeafCodes[tree].resize(mTrees->NodeCount(tree), kSame);
        leafCodes[tree] = mLeafCodes[tree].data();
        nodes[tree] = mLeafCodes[tree].size();
    };
    fit(0);
    fit(1);
    const uint8_t* foregroundCodes = leafCodes[1];
    size_t p = 0;
    uint32_t leaf = OctreePair::kNoLeaf;
    while (p < count) {
        // Mostly pixels like the next frame's, and foreground colours of weight one that the cache
        // knows, whose leaf has its code already: a node the cache holds has its code slot, the
        // codes growing after every miss.
        uint32_t colour = 0;
        for (;; ++p) {
            if (p == count) break;
            colour = kept[p];
            if constexpr (kNext) {
                // mKept turns into the next frame pixel by pixel; the old value lives on only in
                // the local colour.
                kept[p] = next[p];
                if (colour == next[p]) {
                    codes[p] = kSame;
                    continue;
                }
            }
            // The pixel ends a run of equal frames, so it needs a weight above one and goes the
            // slower way.
            if (kPrevious && previous[p] == kSame) break;
            uint32_t node;
            if (!trees.AddCachedForeground(colour, node)) break;
            const uint8_t code = foregroundCodes[node];
            if (code == kSame) {
                // Already counted in the tree; setting leaf keeps the code below from adding it
                // again.
                leaf = node | OctreePair::kForegroundBit;
                break;
            }
            codes[p] = code;
        }
        if (p == count) break;
        if (leaf == OctreePair::kNoLeaf) {
            leaf = trees.Add(colour, kPrevious && previous[p] == kSame ? Run(frame, p) : 1);
            if (OctreePair::NodeOf(leaf) >= nodes[OctreePair::TreeOf(leaf)]) {
                fit(OctreePair::TreeOf(leaf));
                foregroundCodes = leafCodes[1];
            }
        }
        uint8_t& code = leafCodes[OctreePair::TreeOf(leaf)][OctreePair::NodeOf(leaf)];
        if (code == kSame) {
            // Codes 0 to 254 are taken and 255 means kSame, so the 256th leaf stops the byte
            // coding at this pixel.
            if (packed.leaves.size() == kSame) break;
            code = static_cast<uint8_t>(packed.leaves.size());
            packed.leaves.push_back(leaf);
        }
        codes[p++] = code;
        leaf = OctreePair::kNoLeaf;
    }
    // Only the slots used by this frame are reset, which readies the table for the next; it must
    // happen before leaves is cleared.
    for (uint32_t coded : packed.leaves)
        leafCodes[OctreePair::TreeOf(coded)][OctreePair::NodeOf(coded)] = kSame;
    if (p < count) {
        // Out of byte codes: the frame so far as leaf references.
        mRefs.resize(count);
        for (size_t q = 0; q < p; ++q)
            mRefs[q] = codes[q] == kSame ? OctreePair::kNoLeaf : packed.leaves[codes[q]];
        mRefs[p] = leaf;
        // Any value but kSame would do: the byte only says that the run ends here.
        codes[p] = 0;
        packed.leaves.clear();
    }
    return p;
}

void SeriesGifEncode::InsertRefs(const uint32_t* next, size_t from) {
    const size_t frame = mPacked.size() - 1;
    uint8_t* codes = mPacked[frame].codes;
    uint32_t* kept = mKept.data();
    uint32_t* refs = mRefs.data();
    const size_t count = mKept.size();
    for (size_t p = from; p < count; ++p) {
        const uint32_t colour = kept[p];
        if (next) {
            kept[p] = next[p];
            if (colour == next[p]) {
                refs[p] = OctreePair::kNoLeaf;
                codes[p] = kSame;
                continue;
            }
        }
        refs[p] = mTrees->Add(colour, Run(frame, p));
        codes[p] = 0;
    }
}

// Reads the kSame marks backwards, so it works only until MakeIndex overwrites them. With frames 0
// and 1 marked kSame at p, frame 2 gets 3.
uint32_t SeriesGifEncode::Run(size_t frame, size_t p) const {
    uint32_t run = 1;
    for (size_t k = frame; k-- > 0 && mPacked[k].codes[p] == kSame;) ++run;
    return run;
}

// Each leaf reference's code is its current leaf's, given once per frame; the leaves of a frame
// are few after the trees folded. False when the bytes ran out of codes.
bool SeriesGifEncode::PackRefs(PackedFrame& packed, uint8_t* codes, uint16_t* wide) {
    for (uint32_t tree = 0; tree < 2; ++tree) mRefCodes[tree].resize(mTrees->NodeCount(tree), kNoCode);
    packed.leaves.clear();
    // At most 255 or 65535 leaves, which keeps real codes below the value that marks an unchanged
    // pixel.
    const size_t limit = codes ? kSame : kWideSame;
    const uint32_t* refs = mRefs.data();
    const size_t count = mRefs.size();
    // In locals: a byte store may alias any member.
    const std::array<uint16_t*, 2> refCodes = {mRefCodes[0].data(), mRefCodes[1].data()};
    bool fits = true;
    for (size_t p = 0; p < count; ++p) {
        const uint32_t ref = refs[p];
        uint16_t code = kNoCode;
        if (ref != OctreePair::kNoLeaf) {
            // Looks up the reference first and its current leaf second, so references folded into
            // one leaf share a code and CurrentLeaf runs at most once for each reference.
            uint16_t& refCode = refCodes[OctreePair::TreeOf(ref)][OctreePair::NodeOf(ref)];
            if (refCode == kNoCode) {
                const uint32_t leaf = mTrees->CurrentLeaf(ref);
                uint16_t& leafCode = refCodes[OctreePair::TreeOf(leaf)][OctreePair::NodeOf(leaf)];
                if (leafCode == kNoCode) {
                    if (packed.leaves.size() >= limit) {
                        fits = false;
                        break;
                    }
                    leafCode = static_cast<uint16_t>(packed.leaves.size());
                    packed.leaves.push_back(leaf);
                    mCodedRefs.push_back(leaf);
                }
                refCode = leafCode;
                mCodedRefs.push_back(ref);
            }
            code = refCode;
        }
        if (codes) {
            codes[p] = code == kNoCode ? kSame : static_cast<uint8_t>(code);
        } else {
            wide[p] = code == kNoCode ? kWideSame : code;
        }
    }
    // Runs after a failed byte pass too, so that the wide pass starts with no codes given.
    for (uint32_t ref : mCodedRefs) mRefCodes[OctreePair::TreeOf(ref)][OctreePair::NodeOf(ref)] = kNoCode;
    mCodedRefs.clear();
    return fits;
}

// The rest of a block too small for the frame stays unused. A frame larger than the usual block
// gets one of its own size.
uint8_t* SeriesGifEncode::NewCodes(size_t count) {
    if (mCodeBlocks.empty() || mCodeBlockSize - mCodeBlockUsed < count) {
        mCodeBlockSize = std::max(kCodeBlockBytes, count);
        mCodeBlocks.push_back(NewHugePageBytes(mCodeBlockSize));
        mCodeBlockUsed = 0;
    }
    uint8_t* codes = mCodeBlocks.back().get() + mCodeBlockUsed;
    mCodeBlockUsed += count;
    return codes;
}

// Goes backwards because a kSame pixel copies the following frame's index, which must be final: if
// frame 2 has index 7, a kSame in frame 1 becomes 7, and then one in frame 0 does too. The last
// frame has no kSame, so the null following is not read.
void SeriesGifEncode::MakeIndex() {
    const size_t count = mKept.size();
    std::vector<uint8_t> palette;
    const uint8_t* following = nullptr;
    for (size_t k = mPacked.size(); k-- > 0;) {
        PackedFrame& packed = mPacked[k];
        palette.resize(packed.leaves.size());
        for (size_t i = 0; i < palette.size(); ++i)
            palette[i] = static_cast<uint8_t>(mTrees->PaletteIndex(packed.leaves[i]));
        uint8_t* codes = packed.codes;
        const uint8_t* leafIndices = palette.data();
        if (packed.wide.empty()) {
            for (size_t p = 0; p < count; ++p)
                codes[p] = codes[p] == kSame ? following[p] : leafIndices[codes[p]];
        } else {
            for (size_t p = 0; p < count; ++p) {
                codes[p] = packed.wide[p] == kWideSame ? following[p] : palette[packed.wide[p]];
            }
            std::vector<uint16_t>().swap(packed.wide);
        }
        following = codes;
    }
}

// The packed frames point into the blocks, so both go together; the zero sizes make NewCodes start
// a new block. Swapping with an empty vector gives the memory back, which clear would not.
void SeriesGifEncode::ReleasePacked() {
    mPacked.clear();
    mCodeBlocks.clear();
    mCodeBlockUsed = 0;
    mCodeBlockSize = 0;
    HugePageVector<uint32_t>().swap(mKept);
    HugePageVector<uint32_t>().swap(mRefs);
    for (std::vector<uint8_t>& codes : mLeafCodes) std::vector<uint8_t>().swap(codes);
    for (std::vector<uint16_t>& codes : mRefCodes) std::vector<uint16_t>().swap(codes);
}

}  // namespace tavlin

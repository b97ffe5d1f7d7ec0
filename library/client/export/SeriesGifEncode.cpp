#include "library/client/export/SeriesGifEncode.h"

#include <algorithm>

#include "library/GifEncoder/ColorTable.h"
#include "library/client/export/GifTiming.h"
#include "library/client/export/OctreePair.h"
#include "library/common/HugePages.h"
#include "library/common/PerformanceMonitor.h"

namespace tavlin {

namespace {

constexpr size_t kCodeBlockBytes = size_t{16} << 20;
constexpr uint16_t kNoCode = 0xFFFF;

}  // namespace

SeriesGifEncode::SeriesGifEncode(const GifSettings& settings) : BufferedGifEncode(settings) {}

SeriesGifEncode::~SeriesGifEncode() = default;

bool SeriesGifEncode::Start() {
    ReleasePacked();
    return BufferedGifEncode::Start();
}

bool SeriesGifEncode::WriteVideoFrame(ByteBuff& frame) {
    const uint32_t* pixels = FramePixels(frame, mParam.inVideo);
    if (!pixels) return false;
    const size_t count = static_cast<size_t>(mParam.inVideo.width) * static_cast<size_t>(mParam.inVideo.height);
    if (mFramesReceived == 0) {
        mTrees = std::make_unique<OctreePair>(uint64_t{2} * count, mSettings);
        mRuns.assign(count, 1);
    } else {
        InsertKept(pixels);
        PackKept();
    }
    mKept.assign(pixels, pixels + count);
    ++mFramesReceived;
    return true;
}

bool SeriesGifEncode::WriteRemainImages() {
    InsertKept(nullptr);
    PackKept();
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
// its colour once with the run's length as weight.
void SeriesGifEncode::InsertKept(const uint32_t* next) {
    TV_PROFILE_NAMED("Set Color");
    uint32_t* pixels = mKept.data();
    uint32_t* runs = mRuns.data();
    const size_t count = mRuns.size();
    for (size_t p = 0; p < count; ++p) {
        if (next && pixels[p] == next[p]) {
            pixels[p] = OctreePair::kNoLeaf;
            ++runs[p];
            continue;
        }
        pixels[p] = mTrees->Add(pixels[p], runs[p]);
        runs[p] = 1;
    }
    mTrees->Quantize();
}

void SeriesGifEncode::PackKept() {
    PackedFrame& packed = mPacked.emplace_back();
    packed.codes = NewCodes(mKept.size());
    if (!PackCodes(packed, packed.codes, nullptr)) {
        packed.wide.resize(mKept.size());
        PackCodes(packed, nullptr, packed.wide.data());
    }
}

// Each leaf reference's code is its current leaf's, given once per frame; the leaves of a frame
// are few after the trees folded. False when the bytes ran out of codes.
bool SeriesGifEncode::PackCodes(PackedFrame& packed, uint8_t* codes, uint16_t* wide) {
    for (uint32_t tree = 0; tree < 2; ++tree) mRefCodes[tree].resize(mTrees->NodeCount(tree), kNoCode);
    packed.leaves.clear();
    const size_t limit = codes ? kSame : kWideSame;
    const uint32_t* refs = mKept.data();
    const size_t count = mKept.size();
    // In locals: a byte store may alias any member.
    const std::array<uint16_t*, 2> refCodes = {mRefCodes[0].data(), mRefCodes[1].data()};
    bool fits = true;
    for (size_t p = 0; p < count; ++p) {
        const uint32_t ref = refs[p];
        uint16_t code = kNoCode;
        if (ref != OctreePair::kNoLeaf) {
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
    for (uint32_t ref : mCodedRefs) mRefCodes[OctreePair::TreeOf(ref)][OctreePair::NodeOf(ref)] = kNoCode;
    mCodedRefs.clear();
    return fits;
}

uint8_t* SeriesGifEncode::NewCodes(size_t count) {
    if (mCodeBlocks.empty() || mCodeBlockSize - mCodeBlockUsed < count) {
        mCodeBlockSize = std::max(kCodeBlockBytes, count);
        mCodeBlocks.emplace_back(new uint8_t[mCodeBlockSize]);
        AdviseHugePages(mCodeBlocks.back().get(), mCodeBlockSize);
        mCodeBlockUsed = 0;
    }
    uint8_t* codes = mCodeBlocks.back().get() + mCodeBlockUsed;
    mCodeBlockUsed += count;
    return codes;
}

void SeriesGifEncode::MakeIndex() {
    const size_t count = mKept.size();
    std::vector<uint8_t> palette;
    const uint8_t* following = nullptr;
    for (size_t k = mPacked.size(); k-- > 0;) {
        PackedFrame& packed = mPacked[k];
        palette.resize(packed.leaves.size());
        for (size_t i = 0; i < palette.size(); ++i) palette[i] = static_cast<uint8_t>(mTrees->PaletteIndex(packed.leaves[i]));
        uint8_t* codes = packed.codes;
        const uint8_t* leafIndices = palette.data();
        if (packed.wide.empty()) {
            for (size_t p = 0; p < count; ++p) codes[p] = codes[p] == kSame ? following[p] : leafIndices[codes[p]];
        } else {
            for (size_t p = 0; p < count; ++p) {
                codes[p] = packed.wide[p] == kWideSame ? following[p] : palette[packed.wide[p]];
            }
            std::vector<uint16_t>().swap(packed.wide);
        }
        following = codes;
    }
}

void SeriesGifEncode::ReleasePacked() {
    mPacked.clear();
    mCodeBlocks.clear();
    mCodeBlockUsed = 0;
    mCodeBlockSize = 0;
    std::vector<uint32_t>().swap(mKept);
    std::vector<uint32_t>().swap(mRuns);
    for (std::vector<uint16_t>& codes : mRefCodes) std::vector<uint16_t>().swap(codes);
}

}  // namespace tavlin

#include "library/client/export/OctreeGifEncode.h"

#include "library/GifEncoder/ColorTable.h"
#include "library/GifEncoder/TOctree.h"
#include "library/client/export/GifTiming.h"
#include "library/client/export/OctreePair.h"
#include "library/common/PerformanceMonitor.h"

namespace tavlin {

OctreeGifEncode::OctreeGifEncode(const GifSettings& settings) : BufferedGifEncode(settings) {
    if (mSettings.mNumFrameQuantize < 1) mSettings.mNumFrameQuantize = 1;
}

OctreeGifEncode::~OctreeGifEncode() = default;

void OctreeGifEncode::OnFrameKept() {
    if (mFramesWritten == 0 && mFrames.size() == 1) mWriter.WriteHeader(mFrames.front(), mStream, nullptr, 0);
    const size_t index = mFrames.size() - 1;
    MakeStreamRoom(1);
    const int32_t delay =
        GifFrameDelay(mFramesWritten + 1, mParam.inVideo.frameRate, mSettings.mDelayRatio, mAccumulatedDelay);
    if (mSettings.mFastEncodeGif) {
        EncodeOneFrame(index, delay);
        ReleaseFrames();
    } else {
        QuantizeFast(index);
        if (mFrames.size() == static_cast<size_t>(mSettings.mNumFrameQuantize)) {
            WriteGroup(0, index, delay);
            ReleaseFrames();
        }
    }
    mLastDelay = delay;
    mAccumulatedDelay += delay;
    ++mFramesWritten;
}

bool OctreeGifEncode::WriteRemainImages() {
    if (!mFrames.empty()) WriteGroup(0, mFrames.size() - 1, mLastDelay);
    ReleaseFrames();
    return true;
}

void OctreeGifEncode::EncodeOneFrame(size_t index, int32_t delay) {
    TV_PROFILE_NAMED("octree");
    GifImage& frame = mFrames[index];
    const uint32_t count = frame.PixelCount();
    if (mFrameTree) {
        mFrameTree->Reset(frame.mPixels, count);
    } else {
        mFrameTree = std::make_unique<TOctree>(frame.mPixels, count);
    }
    TOctree& tree = *mFrameTree;
    {
        TV_PROFILE_NAMED("Add Pixels");
        for (uint32_t p = 0; p < count; ++p) tree.AddPixel(frame.mPixels[p], p);
    }
    tree.RootQuantized(kPaletteSize);
    ColorTable table{};
    tree.MakeColorTable(table);
    frame.mIndices = frame.mPixels;
    mWriter.Add(frame, mStream, &table, delay, 1);
    mTrees.reset();
}

void OctreeGifEncode::QuantizeFast(size_t index) {
    GifImage& frame = mFrames[index];
    if (!mTrees) {
        mTrees = std::make_unique<OctreePair>(uint64_t{2} * frame.PixelCount() * mSettings.mNumFrameQuantize, mSettings);
    }
    const uint32_t count = frame.PixelCount();
    for (uint32_t p = 0; p < count; ++p) frame.mPixels[p] = mTrees->Add(frame.mPixels[p], 1);
}

// Every frame of a group gets the group's table and the delay of its last frame.
void OctreeGifEncode::WriteGroup(size_t first, size_t last, int32_t delay) {
    mTrees->Quantize();
    ColorTable table;
    mTrees->FillColorTable(table);
    for (size_t j = first; j <= last; ++j) {
        MakeIndex(j);
        mWriter.Add(mFrames[j], mStream, &table, delay, 1);
    }
    mTrees.reset();
}

void OctreeGifEncode::MakeIndex(size_t index) {
    GifImage& frame = mFrames[index];
    const uint32_t count = frame.PixelCount();
    for (uint32_t p = 0; p < count; ++p) frame.mPixels[p] = mTrees->PaletteIndex(frame.mPixels[p]);
    frame.mIndices = frame.mPixels;
}

}  // namespace tavlin

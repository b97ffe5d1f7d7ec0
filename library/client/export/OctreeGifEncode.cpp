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

bool OctreeGifEncode::WriteRemainImages() {
    mWriter.WriteHeader(mFrames.front(), mStream, nullptr, 0);
    const size_t groupSize = static_cast<size_t>(mSettings.mNumFrameQuantize);
    size_t groupStart = 0;
    for (size_t i = 0; i < mFrames.size(); ++i) {
        const int32_t delay = GifFrameDelay(mFramesWritten + 1, mParam.inVideo.frameRate,
                                            mSettings.mDelayRatio, mAccumulatedDelay);
        if (mSettings.mFastEncodeGif) {
            EncodeOneFrame(i, delay);
        } else {
            QuantizeFast(i);
            if (i % groupSize == groupSize - 1 || i + 1 == mFrames.size()) {
                WriteGroup(groupStart, i, delay);
                groupStart = i + 1;
            }
        }
        mAccumulatedDelay += delay;
        ++mFramesWritten;
    }
    return true;
}

void OctreeGifEncode::EncodeOneFrame(size_t index, int32_t delay) {
    TV_PROFILE_NAMED("octree");
    GifImage& frame = mFrames[index];
    const uint32_t count = frame.PixelCount();
    TOctree tree(frame.mPixels, count);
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
        mTrees = std::make_unique<OctreePair>(uint64_t{2} * frame.PixelCount() * mFrames.size(), mSettings);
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

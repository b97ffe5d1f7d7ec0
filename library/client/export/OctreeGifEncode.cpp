/*
 * Encodes GIF frames with octree palettes in one of two ways. With mFastEncodeGif each frame is
 * coded straight from the caller's pixels by a TOctree that is reused. Otherwise OnFrameKept adds
 * each kept frame's colours to the group's OctreePair, and a full group is written and released;
 * WriteRemainImages writes a partial one. The header must reach the stream before any frame does.
 */
#include "library/client/export/OctreeGifEncode.h"

#include "library/GifEncoder/ColorTable.h"
#include "library/GifEncoder/TOctree.h"
#include "library/client/export/GifTiming.h"
#include "library/client/export/OctreePair.h"
#include "library/common/PerformanceMonitor.h"

namespace tavlin {

OctreeGifEncode::OctreeGifEncode(const GifSettings& settings) : BufferedGifEncode(settings) {
    // With 0 the size test in OnFrameKept would never match, and no group would be written before
    // the end.
    if (mSettings.mNumFrameQuantize < 1) mSettings.mNumFrameQuantize = 1;
}

// Defined here because the header only forward-declares TOctree, and deleting it through
// unique_ptr needs the complete type.
OctreeGifEncode::~OctreeGifEncode() = default;

bool OctreeGifEncode::WriteVideoFrame(ByteBuff& frame) {
    if (!mSettings.mFastEncodeGif) return BufferedGifEncode::WriteVideoFrame(frame);
    const uint32_t* pixels = FramePixels(frame, mParam.inVideo);
    if (!pixels) return false;
    if (mFramesWritten == 0) {
        GifImage first;
        first.Init(nullptr, mParam.inVideo.width, mParam.inVideo.height);
        mWriter.WriteHeader(first, mStream, nullptr, 0);
    }
    ++mFramesReceived;
    MakeStreamRoom(1);
    // mFramesWritten is raised only afterwards, so the frame's number, counted from 1, is one
    // more.
    const int32_t delay =
        GifFrameDelay(mFramesWritten + 1, mParam.inVideo.frameRate, mSettings.mDelayRatio, mAccumulatedDelay);
    EncodeOneFrame(pixels, delay);
    mLastDelay = delay;
    mAccumulatedDelay += delay;
    ++mFramesWritten;
    return true;
}

void OctreeGifEncode::OnFrameKept() {
    if (mFramesWritten == 0 && mFrames.size() == 1) mWriter.WriteHeader(mFrames.front(), mStream, nullptr, 0);
    const size_t index = mFrames.size() - 1;
    MakeStreamRoom(1);
    const int32_t delay =
        GifFrameDelay(mFramesWritten + 1, mParam.inVideo.frameRate, mSettings.mDelayRatio, mAccumulatedDelay);
    // Must precede WriteGroup, which folds the trees and expects leaf references in this frame's
    // pixels too.
    QuantizeFast(index);
    // With groups of 3, indices 0 and 1 only collect colours; index 2 writes all three, and the
    // next frame starts at index 0 again.
    if (mFrames.size() == static_cast<size_t>(mSettings.mNumFrameQuantize)) {
        WriteGroup(0, index, delay);
        ReleaseFrames();
    }
    mLastDelay = delay;
    mAccumulatedDelay += delay;
    ++mFramesWritten;
}

bool OctreeGifEncode::WriteRemainImages() {
    // After an exact multiple of the group size there are no frames and no trees left, and
    // WriteGroup would use a null mTrees.
    if (!mFrames.empty()) WriteGroup(0, mFrames.size() - 1, mLastDelay);
    ReleaseFrames();
    mFrameTree.reset();
    // Swapping with an empty vector gives the memory back, which clear() need not do.
    std::vector<uint8_t>().swap(mFrameIndices);
    return true;
}

void OctreeGifEncode::EncodeOneFrame(const uint32_t* pixels, int32_t delay) {
    TV_PROFILE_NAMED("octree");
    GifImage frame;
    frame.Init(nullptr, mParam.inVideo.width, mParam.inVideo.height);
    const uint32_t count = frame.PixelCount();
    // Resized before data() is taken, since growing can move the buffer; the tree receives the
    // current pointer for each frame.
    mFrameIndices.resize(count);
    if (mFrameTree) {
        mFrameTree->Reset(mFrameIndices.data(), count);
    } else {
        mFrameTree = std::make_unique<TOctree>(mFrameIndices.data(), count);
    }
    TOctree& tree = *mFrameTree;
    {
        TV_PROFILE_NAMED("Add Pixels");
        tree.AddPixels(pixels, count);
    }
    tree.RootQuantized(kPaletteSize);
    ColorTable table{};
    tree.MakeColorTable(table);
    frame.mIndexBytes = mFrameIndices.data();
    mWriter.Add(frame, mStream, &table, delay, 1);
}

void OctreeGifEncode::QuantizeFast(size_t index) {
    GifImage& frame = mFrames[index];
    if (!mTrees) {
        // Sized for two nodes per pixel of a full group: 320 x 240 in groups of 10 gives
        // 1,536,000. Starting from uint64_t keeps the product from overflowing 32 bits.
        mTrees = std::make_unique<OctreePair>(uint64_t{2} * frame.PixelCount() * mSettings.mNumFrameQuantize, mSettings);
    }
    const uint32_t count = frame.PixelCount();
    // The leaf reference replaces the colour in place, so the original colours are gone after
    // this.
    for (uint32_t p = 0; p < count; ++p) frame.mPixels[p] = mTrees->Add(frame.mPixels[p], 1);
}

// Every frame of a group gets the group's table and the delay of its last frame.
void OctreeGifEncode::WriteGroup(size_t first, size_t last, int32_t delay) {
    // The order is fixed: fold the trees, fill the table, then look up indices, which are valid
    // only after FillColorTable.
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
    // Second replacement in the same slots, from leaf reference to palette index, so this must run
    // once per frame. Reference 0x80000005 is node 5 of the foreground tree, 0x00000005 node 5 of
    // the background.
    for (uint32_t p = 0; p < count; ++p) frame.mPixels[p] = mTrees->PaletteIndex(frame.mPixels[p]);
    frame.mIndices = frame.mPixels;
}

}  // namespace tavlin

#include "library/client/export/SeriesGifEncode.h"

#include "library/GifEncoder/ColorTable.h"
#include "library/client/export/GifTiming.h"
#include "library/client/export/OctreePair.h"
#include "library/common/PerformanceMonitor.h"

namespace tavlin {

SeriesGifEncode::SeriesGifEncode(const GifSettings& settings) : BufferedGifEncode(settings) {}

bool SeriesGifEncode::WriteRemainImages() {
    QuantizeFast();
    ColorTable table;
    mTrees->FillColorTable(table);
    MakeIndex();
    MakeStreamRoom(mFrames.size());
    mWriter.WriteHeader(mFrames.front(), mStream, &table, 0);
    for (const GifImage& frame : mFrames) {
        const int32_t delay = GifFrameDelay(mFramesWritten + 1, mParam.inVideo.frameRate,
                                            mSettings.mDelayRatio, mAccumulatedDelay);
        mWriter.Add(frame, mStream, nullptr, delay, 1);
        mAccumulatedDelay += delay;
        ++mFramesWritten;
    }
    return true;
}

void SeriesGifEncode::QuantizeFast() {
    TV_PROFILE_NAMED("Set Color");
    const uint32_t pixelCount = mFrames.front().PixelCount();
    mTrees = std::make_unique<OctreePair>(uint64_t{2} * mFrames.size() * pixelCount, mSettings);
    // How many frames in a row each pixel has kept its colour.
    std::vector<uint32_t> runs(pixelCount, 1);
    for (size_t k = 0; k + 1 < mFrames.size(); ++k) {
        InsertFrame(mFrames[k].mPixels, mFrames[k + 1].mPixels, runs);
        mTrees->Quantize();
    }
    InsertFrame(mFrames.back().mPixels, nullptr, runs);
    mTrees->Quantize();
}

// A pixel equal to the same pixel of the next frame is left for the next frame, which inserts
// its colour once with the run's length as weight.
void SeriesGifEncode::InsertFrame(uint32_t* pixels, const uint32_t* next, std::vector<uint32_t>& runs) {
    const size_t count = runs.size();
    for (size_t p = 0; p < count; ++p) {
        if (next && pixels[p] == next[p]) {
            pixels[p] = OctreePair::kNoLeaf;
            ++runs[p];
            continue;
        }
        pixels[p] = mTrees->Add(pixels[p], runs[p]);
        runs[p] = 1;
    }
}

void SeriesGifEncode::MakeIndex() {
    const size_t count = mFrames.front().PixelCount();
    for (GifImage& frame : mFrames) frame.mIndices = frame.mPixels;
    const uint32_t* following = nullptr;
    for (size_t k = mFrames.size(); k-- > 0;) {
        uint32_t* slots = mFrames[k].mPixels;
        for (size_t p = 0; p < count; ++p) {
            slots[p] = slots[p] == OctreePair::kNoLeaf ? following[p] : mTrees->PaletteIndex(slots[p]);
        }
        following = slots;
    }
}

}  // namespace tavlin

#include "library/client/export/BufferedGifEncode.h"

#include <algorithm>
#include <cstdint>

#include "library/client/export/GifEncodeSupport.h"
#include "library/client/export/OctreePair.h"
#include "library/common/HugePages.h"
#include "library/common/Logger.h"

namespace tavlin {

namespace {

constexpr size_t kBlockPixels = size_t{8} << 20;  // 32 MiB

}  // namespace

BufferedGifEncode::BufferedGifEncode(const GifSettings& settings) : mSettings(settings) {}

BufferedGifEncode::~BufferedGifEncode() = default;

bool BufferedGifEncode::Init(const EncodecParam& param) {
    if (!EncodecBase::Init(param)) return false;
    mStream.clear();
    return IsGifFrameFormat(mParam.inVideo);
}

bool BufferedGifEncode::Start() {
    mFramesReceived = 0;
    mFramesWritten = 0;
    ReleaseFrames();
    mAccumulatedDelay = 0;
    mTrees.reset();
    return true;
}

bool BufferedGifEncode::WriteVideoFrame(ByteBuff& frame) {
    const uint32_t* pixels = FramePixels(frame, mParam.inVideo);
    if (!pixels) return false;
    const size_t count = static_cast<size_t>(mParam.inVideo.width) * static_cast<size_t>(mParam.inVideo.height);
    if (mBlockInUse < mBlocks.size() && mBlocks[mBlockInUse].size - mBlockUsed < count) {
        ++mBlockInUse;
        mBlockUsed = 0;
    }
    if (mBlockInUse == mBlocks.size()) {
        PixelBlock& block = mBlocks.emplace_back();
        block.size = std::max(kBlockPixels, count);
        block.pixels.reset(new uint32_t[block.size]);
        AdviseHugePages(block.pixels.get(), block.size * sizeof(uint32_t));
    }
    uint32_t* kept = mBlocks[mBlockInUse].pixels.get() + mBlockUsed;
    mBlockUsed += count;
    std::copy(pixels, pixels + count, kept);
    mFrames.emplace_back().Init(kept, mParam.inVideo.width, mParam.inVideo.height);
    ++mFramesReceived;
    OnFrameKept();
    return true;
}

void BufferedGifEncode::ReleaseFrames() {
    mFrames.clear();
    mBlockInUse = 0;
    mBlockUsed = 0;
}

void BufferedGifEncode::MakeStreamRoom(size_t frames) {
    const size_t pixels = static_cast<size_t>(mParam.inVideo.width) * static_cast<size_t>(mParam.inVideo.height);
    // Codes of at most 12 bits a pixel, sub-block lengths, extension, descriptor and table.
    const size_t frameBytes = pixels + pixels / 2 + pixels / 254 + 1024;
    const size_t needed = mStream.size() + frames * frameBytes + 1024;
    if (needed <= mStream.capacity()) return;
    mStream.reserve(std::max({needed, 2 * mStream.capacity(), 16 * frameBytes}));
    AdviseHugePages(mStream.data() + mStream.size(), mStream.capacity() - mStream.size());
}

bool BufferedGifEncode::End() {
    bool written = false;
    if (mFramesReceived == 0) {
        TV_LOG_ERROR("no frame, no file " << GetOutputFileName());
    } else if (WriteRemainImages()) {
        mWriter.WriteTrailer(mStream);
        written = WriteGifFile(GetOutputFileName(), mStream);
    }
    mStream.clear();
    mStream.shrink_to_fit();
    mTrees.reset();
    mFrames.clear();
    mBlocks.clear();
    mBlockInUse = 0;
    mBlockUsed = 0;
    return written;
}

}  // namespace tavlin

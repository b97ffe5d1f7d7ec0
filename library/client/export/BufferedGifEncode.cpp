#include "library/client/export/BufferedGifEncode.h"

#include "library/client/export/GifEncodeSupport.h"
#include "library/client/export/OctreePair.h"
#include "library/common/Logger.h"

namespace tavlin {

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
    mFrames.clear();
    mPixels.clear();
    mAccumulatedDelay = 0;
    mTrees.reset();
    return true;
}

bool BufferedGifEncode::WriteVideoFrame(ByteBuff& frame) {
    const uint32_t* pixels = FramePixels(frame, mParam.inVideo);
    if (!pixels) return false;
    const size_t count = static_cast<size_t>(mParam.inVideo.width) * static_cast<size_t>(mParam.inVideo.height);
    std::vector<uint32_t>& kept = mPixels.emplace_back(pixels, pixels + count);
    mFrames.emplace_back().Init(kept.data(), mParam.inVideo.width, mParam.inVideo.height);
    ++mFramesReceived;
    return true;
}

bool BufferedGifEncode::End() {
    bool written = false;
    if (mFrames.empty()) {
        TV_LOG_ERROR("no frame, no file " << GetOutputFileName());
    } else if (WriteRemainImages()) {
        mWriter.WriteTrailer(mStream);
        written = WriteGifFile(GetOutputFileName(), mStream);
    }
    mStream.clear();
    mStream.shrink_to_fit();
    mTrees.reset();
    mFrames.clear();
    mPixels.clear();
    return written;
}

}  // namespace tavlin

/*
 * Streams an animated GIF through libgd block by block: Start writes the header, each video frame
 * adds one image block and End writes the trailer. WriteBlock is the single path to the file and
 * also frees libgd's memory. Init must succeed first, since it creates the images and the file
 * that the other steps use. End commits the file; Close drops whatever is left.
 */
#include "library/client/export/GifEncode.h"

#include <gd.h>

#include <cstring>

#include "library/client/export/GifEncodeSupport.h"
#include "library/client/export/GifTiming.h"
#include "library/common/Logger.h"

namespace tavlin {

GifEncode::GifEncode(const GifSettings& settings) : mSettings(settings) {}

GifEncode::~GifEncode() {
    Close();
}

// The base class runs first because the format check and the image sizes read mParam. After a
// failure, images already made stay until Close.
bool GifEncode::Init(const EncodecParam& param) {
    if (!EncodecBase::Init(param)) return false;
    if (!IsGifFrameFormat(mParam.inVideo)) return false;
    for (size_t i = 0; i < mOutputImage.size(); ++i) {
        mOutputImage[i] = gdImageCreateTrueColor(mParam.inVideo.width, mParam.inVideo.height);
        if (!mOutputImage[i]) {
            TV_LOG_ERROR("mOutputImage[i] is null ");
            return false;
        }
    }
    mFile = std::make_unique<sys::AtomicFile>(GetOutputFileName());
    if (!mFile->IsOpen()) {
        TV_LOG_ERROR("create " << GetOutputFileName() << " fail");
        return false;
    }
    return true;
}

bool GifEncode::Start() {
    mFramesReceived = 0;
    mFramesWritten = 0;
    mCurrentImage = 0;
    int size = 0;
    void* header = gdImageGifAnimBeginPtr(mOutputImage[0], &size, mSettings.mGlobalColorMap ? 1 : 0,
                                          mSettings.mLoops ? 1 : 0);
    return WriteBlock(header, size);
}

void GifEncode::CopyToImage(const uint32_t* pixels, gdImageStruct* image) const {
    const int32_t width = mParam.inVideo.width;
    for (int32_t y = 0; y < mParam.inVideo.height; ++y) {
        const uint32_t* row = pixels + static_cast<size_t>(y) * width;
        int* target = image->tpixels[y];
        // libgd keeps alpha in the top byte, where 0 means opaque, so the frame's own alpha is
        // masked off.
        for (int32_t x = 0; x < width; ++x) target[x] = static_cast<int>(row[x] & 0x00FFFFFF);
    }
}

bool GifEncode::WriteVideoFrame(ByteBuff& frame) {
    const uint32_t* pixels = FramePixels(frame, mParam.inVideo);
    if (!pixels) return false;
    ++mFramesReceived;
    gdImagePtr image = mOutputImage[mCurrentImage];
    CopyToImage(pixels, image);
    // The fraction cut off is carried forward: at 6 frames a second and ratio 2 the delays run 8,
    // 8, 9, together 25.
    const int32_t delay =
        GifFrameDelay(mFramesReceived, mParam.inVideo.frameRate, mSettings.mDelayRatio, mAccumulatedDelay);
    mAccumulatedDelay += delay;
    int size = 0;
    // Local colour table, offset 0,0 and no previous image, so the block holds the whole frame.
    void* block = gdImageGifAnimAddPtr(image, &size, 1, 0, 0, delay, 1, nullptr);
    if (!WriteBlock(block, size)) return false;
    ++mFramesWritten;
    mCurrentImage = 1 - mCurrentImage;
    return true;
}

bool GifEncode::End() {
    if (!mFile) return false;
    // Dropping the file without a commit removes it, so an export without frames leaves none
    // behind.
    if (mFramesWritten == 0) {
        TV_LOG_ERROR("no frame, no file " << GetOutputFileName());
        mFile.reset();
        return false;
    }
    int size = 0;
    void* trailer = gdImageGifAnimEndPtr(&size);
    // Commit runs only once the trailer was written whole.
    const bool written = WriteBlock(trailer, size) && mFile->Commit();
    mFile.reset();
    if (!written) TV_LOG_ERROR("write " << GetOutputFileName() << " fail");
    return written;
}

bool GifEncode::Close() {
    for (gdImagePtr& image : mOutputImage) {
        if (image) gdImageDestroy(image);
        image = nullptr;
    }
    mFile.reset();  // an unfinished file is removed
    return true;
}

// The block is freed whether or not the write succeeds, so callers must not touch it afterwards.
bool GifEncode::WriteBlock(void* block, int size) {
    if (!block) {
        TV_LOG_ERROR("ptr is null ");
        return false;
    }
    const bool written = mFile && mFile->Write(block, static_cast<size_t>(size));
    gdFree(block);
    if (!written) TV_LOG_ERROR("write " << GetOutputFileName() << " fail");
    return written;
}

}  // namespace tavlin

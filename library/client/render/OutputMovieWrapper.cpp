/*
 * Sends each finished frame to a movie transfer, either whole or cut to a rectangle. Images are
 * carved out of large blocks owned by the wrapper, and the end of a present triggers the write. If
 * the transfer keeps frame pixels, each image is stored until the export ends; otherwise one image
 * is reused. Images must be released before the blocks beneath them.
 */
#include "library/client/render/OutputMovieWrapper.h"

#include <algorithm>
#include <exception>

#include "library/client/export/MovieTransfer.h"
#include "library/common/ByteBuff.h"
#include "library/common/HugePages.h"
#include "library/common/Logger.h"
#include "platform/gdi/Bitmap.h"
#include "platform/gdi/Image.h"

namespace tavlin {

OutputMovieWrapper::OutputMovieWrapper(int width, int height, const RECT* rect) : BitmapWrapper(width, height, rect) {}

namespace {

constexpr size_t kBlockPixels = size_t{8} << 20;  // 32 MiB

}  // namespace

// The base class still holds mImage after this class's blocks are destroyed, so images in them are
// released here first.
OutputMovieWrapper::~OutputMovieWrapper() { FreeFrames(); }

// Setting the same pointer again keeps the frames. The transfer is not owned and is not deleted
// here.
void OutputMovieWrapper::SetMovieTransfer(MovieTransfer* transfer) {
    if (transfer != mMovieTransfer) FreeFrames();
    mMovieTransfer = transfer;
}

void OutputMovieWrapper::CloseExport() {
    FreeFrames();
    mMovieTransfer = nullptr;
}

void OutputMovieWrapper::FreeFrames() {
    mFrameImages.clear();
    if (!mBlocks.empty()) mImage.reset();  // it may lie in a block
    mBlocks.clear();
    mBlockPixels = mBlockUsed = 0;
}

std::unique_ptr<CImage> OutputMovieWrapper::MakeImage(RenderEngine&) {
    if (mSize.cx <= 0 || mSize.cy <= 0) return nullptr;
    const size_t pixels = static_cast<size_t>(mSize.cx) * static_cast<size_t>(mSize.cy);
    // Only the last block is carved up. At 1920 x 1080 a frame takes 2073600 pixels, so four fit
    // and the fifth starts a new block; a frame larger than kBlockPixels gets a block of its own
    // size.
    if (mBlocks.empty() || mBlockPixels - mBlockUsed < pixels) {
        // Zeroed memory straight from the kernel: nothing is cleared here.
        const size_t size = std::max(pixels, kBlockPixels);
        auto* block = static_cast<uint32_t*>(std::calloc(size, sizeof(uint32_t)));
        if (!block) {
            TV_LOG_ERROR("no memory for a frame of " << mSize.cx << " x " << mSize.cy);
            return nullptr;
        }
        AdviseHugePages(block, size * sizeof(uint32_t));
        mBlocks.emplace_back(block);
        mBlockPixels = size;
        mBlockUsed = 0;
    }
    gdi::BitmapPtr bitmap = gdi::Bitmap::Wrap(mBlocks.back().get() + mBlockUsed, mSize.cx, mSize.cy, mSize.cx);
    if (!bitmap) return nullptr;
    // Counted only once the bitmap exists, so a failed wrap leaves the space for the next image.
    mBlockUsed += pixels;
    auto image = std::make_unique<CImage>();
    image->Attach(std::move(bitmap), true);
    return image;
}

bool OutputMovieWrapper::OnPresentEnd() { return BitmapWrapper::OnPresentEnd() && WriteBuff(); }

bool OutputMovieWrapper::WriteFrame(ByteBuff& frame) {
    if (!mMovieTransfer) {
        TV_LOG_ERROR("no movie transfer, frame dropped");
        return false;
    }
    try {
        return mMovieTransfer->WriteVideoFrame(frame);
    } catch (const std::exception& error) {
        TV_LOG_ERROR("out put fail" << ' ' << error.what());
        return false;
    }
}

bool OutputMovieWrapper::WriteBuff() {
    if (!mMovieTransfer) {
        TV_LOG_ERROR("no movie transfer, frame dropped");
        return false;
    }
    const uint32_t bytes = static_cast<uint32_t>(mSize.cy) * static_cast<uint32_t>(mSize.cx) * 4;
    if (!mMovieTransfer->KeepsFramePixels()) {
        // The encoders are done with the pixels when the write returns: the next frame is drawn
        // into the same image, without fresh memory and its page faults.
        if (!mImage) return false;
        ByteBuff frame(mImage->GetBits(), bytes);
        return WriteFrame(frame);
    }
    std::unique_ptr<CImage> image = CacheImage();
    if (!image) return false;
    uint8_t* pixels = image->GetBits();
    // Stored before the write, so the pixels outlive this call even when the write fails. Moving
    // the pointer does not move the image, and `pixels` stays valid.
    mFrameImages.push_back(std::move(image));
    ByteBuff frame(pixels, bytes);
    return WriteFrame(frame);
}

OutputGifWrapper::OutputGifWrapper(int width, int height, const RECT& clipRect)
    : OutputMovieWrapper(width, height, nullptr),
      mClipRect{std::clamp(clipRect.left, 0, width), std::clamp(clipRect.top, 0, height),
                std::clamp(clipRect.right, 0, width), std::clamp(clipRect.bottom, 0, height)} {
    // An inverted rectangle becomes empty: in a frame 100 wide, left 120 and right 90 clamp to 100
    // and 90, and right is then raised to 100.
    mClipRect.right = std::max(mClipRect.right, mClipRect.left);
    mClipRect.bottom = std::max(mClipRect.bottom, mClipRect.top);
    mFrameBuff = std::make_unique<ByteBuff>(static_cast<uint32_t>(mClipRect.Height()) *
                                            static_cast<uint32_t>(mClipRect.Width()) * 4);
}

OutputGifWrapper::~OutputGifWrapper() { mFrameBuff.reset(); }

bool OutputGifWrapper::WriteBuff() {
    if (!mImage) return false;
    // The one buffer is refilled for each frame; without the rewind, rows would be appended after
    // the previous frame's.
    mFrameBuff->SetReadPos(0);
    mFrameBuff->SetWritePos(0);
    for (int r = mClipRect.top; r < mClipRect.bottom; ++r)
        mFrameBuff->Write(mImage->GetPixelAddress(mClipRect.left, r), static_cast<uint32_t>(mClipRect.Width()) * 4);
    return WriteFrame(*mFrameBuff);
}

}  // namespace tavlin

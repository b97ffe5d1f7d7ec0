#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "library/client/render/BitmapWrapper.h"

namespace tavlin {

class ByteBuff;
class MovieTransfer;

// The export target: every finished frame goes to the movie transfer. When an encoder of the
// transfer reads frames only when it writes the file, the frame images stay alive until the export
// closes; otherwise every frame is drawn into the same image.
class OutputMovieWrapper : public BitmapWrapper {
public:
    OutputMovieWrapper(int width, int height, const RECT* rect = nullptr);
    ~OutputMovieWrapper() override;

    // A transfer other than the current one starts a new export: the images of the last one are freed.
    void SetMovieTransfer(MovieTransfer* transfer);
    // The export has closed (its encoders have written their files): the kept images are freed.
    void CloseExport();
    size_t FrameImageCount() const { return mFrameImages.size(); }

protected:
    bool OnPresentEnd() override;
    // A frame's image lies in the wrapper's own large blocks: when every frame of an export is kept,
    // fresh memory for each would cost its page faults frame by frame.
    std::unique_ptr<CImage> MakeImage(RenderEngine& engine) override;
    // True when the frame was accepted; without a transfer the frame is dropped (false).
    virtual bool WriteBuff();
    bool WriteFrame(ByteBuff& frame);
    // Frees the kept images, the one being drawn and the blocks under them.
    void FreeFrames();

    MovieTransfer* mMovieTransfer = nullptr;
    std::vector<std::unique_ptr<CImage>> mFrameImages;

private:
    struct FreeBlock {
        void operator()(uint32_t* block) const { std::free(block); }
    };
    std::vector<std::unique_ptr<uint32_t[], FreeBlock>> mBlocks;
    size_t mBlockPixels = 0;  // the size of the last block
    size_t mBlockUsed = 0;    // pixels of the last block given out
};

// The export target that writes only a rectangle of each frame, copied into a buffer of its own.
class OutputGifWrapper : public OutputMovieWrapper {
public:
    OutputGifWrapper(int width, int height, const RECT& clipRect);
    ~OutputGifWrapper() override;

protected:
    bool WriteBuff() override;

private:
    RECT mClipRect;
    std::unique_ptr<ByteBuff> mFrameBuff;
};

}  // namespace tavlin

#pragma once

#include <memory>
#include <string>
#include <vector>

#include "library/GifEncoder/GifImage.h"
#include "library/GifEncoder/GifOut.h"
#include "library/client/export/EncodecBase.h"
#include "library/client/export/GifSettings.h"

namespace tavlin {

class OctreePair;

}  // namespace tavlin

namespace sys {
class AtomicFile;
}  // namespace sys

namespace tavlin {

// The base of the GIF encoders that keep a copy of each frame (the caller may hand one buffer
// again) until they code it, at the latest at End: End has the subclass write what is left into
// mStream and adds the trailer. Coded bytes go to the file's temporary file once 256 KiB piled up
// (few fresh pages, still in cache when written); End puts the file in place whole or not at all.
class BufferedGifEncode : public EncodecBase {
public:
    explicit BufferedGifEncode(const GifSettings& settings);
    ~BufferedGifEncode() override;

    bool Init(const EncodecParam& param) override;
    bool Start() override;
    // False, with no file, when there is no frame or the file could not be written whole.
    bool End() override;
    bool Close() override { return true; }
    bool HasAudio() override { return false; }
    bool WriteVideoFrame(ByteBuff& frame) override;
    bool KeepsFramePixels() const override { return false; }

protected:
    // Header (unless written) and every kept frame into mStream; at least one frame came. False
    // (logged) on failure.
    virtual bool WriteRemainImages() = 0;
    // Called with each new kept frame (the last of mFrames); a subclass may code it now.
    virtual void OnFrameKept() {}
    // Forgets the kept frames; their memory takes the next frames.
    void ReleaseFrames();
    // mStream's bytes into the file.
    void FlushStream();
    // Room in mStream for that many more frames at the LZW coder's worst case, so that coded bytes
    // are seldom moved; new room is backed by huge pages where the system allows. Writes out what
    // mStream holds first when it would grow past 256 KiB.
    void MakeStreamRoom(size_t frames);

    GifSettings mSettings;
    std::unique_ptr<OctreePair> mTrees;
    GifOut mWriter;
    std::vector<GifImage> mFrames;
    // The kept frames' pixels, one array each carved from large blocks (a movie's frames take few
    // page faults); the encoders overwrite them with leaves and indices.
    struct PixelBlock {
        std::unique_ptr<uint32_t[]> pixels;
        size_t size = 0;
    };
    std::vector<PixelBlock> mBlocks;
    size_t mBlockInUse = 0;
    size_t mBlockUsed = 0;
    std::string mStream;
    // The file being written, from the first bytes written out.
    std::unique_ptr<sys::AtomicFile> mFile;
    bool mOpenFailed = false;
    int32_t mAccumulatedDelay = 0;
};

}  // namespace tavlin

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

// The base of the GIF encoders that keep a copy of every frame (the caller may hand one buffer
// again) and code the whole movie at End: End has the subclass write header and images into mStream, then adds the
// trailer and writes the file in one piece.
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

protected:
    // Header and every kept frame (there is at least one) into mStream; false (logged) on failure.
    virtual bool WriteRemainImages() = 0;

    GifSettings mSettings;
    std::unique_ptr<OctreePair> mTrees;
    GifOut mWriter;
    std::vector<GifImage> mFrames;
    // The kept frames' pixels, one array each; the encoders overwrite them with leaves and indices.
    std::vector<std::vector<uint32_t>> mPixels;
    std::string mStream;
    int32_t mAccumulatedDelay = 0;
};

}  // namespace tavlin

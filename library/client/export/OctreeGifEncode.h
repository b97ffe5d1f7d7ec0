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

// The alternative GIF encoder: keeps every frame and at End writes them with local colour
// tables, either one divisive octree per frame (FastEncodeGif) or one octree pair per group of
// NumFrameQuantize frames; a last, shorter group is written too.
class OctreeGifEncode : public EncodecBase {
public:
    explicit OctreeGifEncode(const GifSettings& settings);
    ~OctreeGifEncode() override;

    bool Init(const EncodecParam& param) override;
    bool Start() override;
    // False, with no file, when there is no frame or the file could not be written whole.
    bool End() override;
    bool Close() override { return true; }
    bool HasAudio() override { return false; }
    bool WriteVideoFrame(ByteBuff& frame) override;

private:
    bool WriteRemainImages();
    void EncodeOneFrame(size_t index, int32_t delay);
    void QuantizeFast(size_t index);
    void WriteGroup(size_t first, size_t last, int32_t delay);
    void MakeIndex(size_t index);

    GifSettings mSettings;
    std::unique_ptr<OctreePair> mTrees;
    GifOut mWriter;
    std::vector<GifImage> mFrames;
    std::string mStream;
    int32_t mAccumulatedDelay = 0;
};

}  // namespace tavlin

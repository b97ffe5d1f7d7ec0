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

// The default GIF encoder: keeps every frame (overwriting the frames' memory in place) and at
// End quantises all of them into one global palette, weighting each colour by how many frames
// a pixel keeps it, then writes the file in one piece.
class SeriesGifEncode : public EncodecBase {
public:
    explicit SeriesGifEncode(const GifSettings& settings);
    ~SeriesGifEncode() override;

    bool Init(const EncodecParam& param) override;
    bool Start() override;
    // False, with no file, when there is no frame, the frame size is not a multiple of 4
    // pixels, or the file could not be written whole.
    bool End() override;
    bool Close() override { return true; }
    bool HasAudio() override { return false; }
    bool WriteVideoFrame(ByteBuff& frame) override;

private:
    bool WriteRemainImages();
    bool QuantizeFast();
    void InsertFrame(uint32_t* pixels, const uint32_t* next, std::vector<uint32_t>& runs);
    void MakeIndex();
    bool WriteToFile();

    GifSettings mSettings;
    std::unique_ptr<OctreePair> mTrees;
    GifOut mWriter;
    std::vector<GifImage> mFrames;
    std::string mStream;
    int32_t mAccumulatedDelay = 0;
};

}  // namespace tavlin

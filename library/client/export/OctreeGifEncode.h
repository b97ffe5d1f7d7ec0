#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "library/client/export/BufferedGifEncode.h"

namespace tavlin {

class TOctree;

// The alternative GIF encoder: writes the frames with local colour tables, either one divisive
// octree per frame (FastEncodeGif), each coded as it comes, or one octree pair per group of
// NumFrameQuantize frames, each group coded once it is whole; a last, shorter group at End.
class OctreeGifEncode : public BufferedGifEncode {
public:
    explicit OctreeGifEncode(const GifSettings& settings);
    ~OctreeGifEncode() override;

    // Per frame: codes the frame from the caller's pixels, keeping no copy.
    bool WriteVideoFrame(ByteBuff& frame) override;

private:
    bool WriteRemainImages() override;
    void OnFrameKept() override;
    void EncodeOneFrame(const uint32_t* pixels, int32_t delay);
    void QuantizeFast(size_t index);
    void WriteGroup(size_t first, size_t last, int32_t delay);
    void MakeIndex(size_t index);

    std::unique_ptr<TOctree> mFrameTree;  // kept from frame to frame
    std::vector<uint8_t> mFrameIndices;    // the same
    int32_t mLastDelay = 0;
};

}  // namespace tavlin

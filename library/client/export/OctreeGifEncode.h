#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "library/client/export/BufferedGifEncode.h"

namespace tavlin {

// The alternative GIF encoder: keeps every frame and at End writes them with local colour
// tables, either one divisive octree per frame (FastEncodeGif) or one octree pair per group of
// NumFrameQuantize frames; a last, shorter group is written too.
class OctreeGifEncode : public BufferedGifEncode {
public:
    explicit OctreeGifEncode(const GifSettings& settings);

private:
    bool WriteRemainImages() override;
    void EncodeOneFrame(size_t index, int32_t delay);
    void QuantizeFast(size_t index);
    void WriteGroup(size_t first, size_t last, int32_t delay);
    void MakeIndex(size_t index);
};

}  // namespace tavlin

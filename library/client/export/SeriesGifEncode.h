#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "library/client/export/BufferedGifEncode.h"

namespace tavlin {

// The default GIF encoder: keeps every frame and at End quantises all of them into one global
// palette, weighting each colour by how many frames a pixel keeps it, then writes the file in
// one piece.
class SeriesGifEncode : public BufferedGifEncode {
public:
    explicit SeriesGifEncode(const GifSettings& settings);

private:
    bool WriteRemainImages() override;
    void QuantizeFast();
    void InsertFrame(uint32_t* pixels, const uint32_t* next, std::vector<uint32_t>& runs);
    void MakeIndex();
};

}  // namespace tavlin

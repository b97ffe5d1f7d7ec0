#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "library/client/export/BufferedGifEncode.h"

namespace tavlin {

// The default GIF encoder: quantises every frame into one global palette, weighting each colour by
// how many frames a pixel keeps it, and writes the file in one piece at End. A frame's colours go
// into the trees when the next frame comes; from then on it is kept as one byte a pixel: a code
// for the leaf that holds its colour, or "as in the next frame".
class SeriesGifEncode : public BufferedGifEncode {
public:
    explicit SeriesGifEncode(const GifSettings& settings);
    ~SeriesGifEncode() override;

    bool Start() override;
    bool WriteVideoFrame(ByteBuff& frame) override;

private:
    // A frame's pixels as codes: an index into its leaves, or kSame for the pixel of the next frame.
    // A frame that holds more leaves than a byte can name keeps its codes in wide.
    struct PackedFrame {
        uint8_t* codes;
        std::vector<uint32_t> leaves;
        std::vector<uint16_t> wide;
    };
    static constexpr uint8_t kSame = 255;
    static constexpr uint16_t kWideSame = 0xFFFF;

    bool WriteRemainImages() override;
    // Adds the kept frame's colours to the trees, leaving leaf references in mKept (or
    // OctreePair::kNoLeaf where the next frame has the same colour), then folds the trees.
    void InsertKept(const uint32_t* next);
    // mKept's leaf references as codes of the leaves that hold them now.
    void PackKept();
    bool PackCodes(PackedFrame& packed, uint8_t* codes, uint16_t* wide);
    uint8_t* NewCodes(size_t count);
    // Every frame's codes become palette indices, the last frame first.
    void MakeIndex();
    void ReleasePacked();

    std::vector<uint32_t> mKept;
    // How many frames in a row each pixel has kept its colour.
    std::vector<uint32_t> mRuns;
    std::vector<PackedFrame> mPacked;
    // The codes of the packed frames, carved from large blocks.
    std::vector<std::unique_ptr<uint8_t[]>> mCodeBlocks;
    size_t mCodeBlockUsed = 0;
    size_t mCodeBlockSize = 0;
    // By tree and node: the code of a leaf reference in the frame being packed, or kNoCode.
    std::array<std::vector<uint16_t>, 2> mRefCodes;
    std::vector<uint32_t> mCodedRefs;
};

}  // namespace tavlin

#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "library/client/export/BufferedGifEncode.h"
#include "library/common/HugePages.h"

namespace tavlin {

// The default GIF encoder: quantises every frame into one global palette, weighting each colour by
// how many frames a pixel keeps it, and writes the file in one piece at End. A frame's colours go
// into the trees when the next frame comes, and the frame is kept as one byte a pixel: a code for
// the leaf that took its colour, or "as in the next frame". The codes name the leaves in the order
// the frame first met them; after the fold a code stands for the leaf that holds the one it named.
class SeriesGifEncode : public BufferedGifEncode {
public:
    explicit SeriesGifEncode(const GifSettings& settings);
    ~SeriesGifEncode() override;

    bool Start() override;
    bool WriteVideoFrame(ByteBuff& frame) override;

private:
    // A frame's pixels as codes: an index into its leaves, or kSame for the pixel of the next frame.
    // A frame whose pixels are in more leaves after the fold than a byte can name keeps its codes
    // in wide; its byte codes then only tell kSame from the rest.
    struct PackedFrame {
        uint8_t* codes;
        std::vector<uint32_t> leaves;
        std::vector<uint16_t> wide;
    };
    static constexpr uint8_t kSame = 255;
    static constexpr uint16_t kWideSame = 0xFFFF;

    bool WriteRemainImages() override;
    // Adds the kept frame's colours to the trees, folds them and keeps the frame as a new
    // PackedFrame; the kept frame becomes next (none for the last frame).
    void PackKept(const uint32_t* next);
    // Adds the kept colours, writing each pixel's code as its leaf's byte code in this frame.
    // Returns the pixel count, or the pixel whose leaf found no byte code left: the frame up to
    // that pixel (its leaf included) is then in mRefs.
    size_t InsertCoded(const uint32_t* next, PackedFrame& packed);
    template <bool kNext, bool kPrevious>
    size_t InsertLane(const uint32_t* next, PackedFrame& packed);
    // The rest of the frame from pixel `from` on, keeping leaf references in mRefs (or
    // OctreePair::kNoLeaf where the next frame has the same colour) and only kSame in the codes.
    void InsertRefs(const uint32_t* next, size_t from);
    // How many frames in a row pixel p has had its colour, up to this frame: the frames before
    // that code it as kSame, and this one.
    uint32_t Run(size_t frame, size_t p) const;
    // mRefs as codes of the leaves that hold them after the fold.
    bool PackRefs(PackedFrame& packed, uint8_t* codes, uint16_t* wide);
    uint8_t* NewCodes(size_t count);
    // Every frame's codes become palette indices, the last frame first.
    void MakeIndex();
    void ReleasePacked();

    // The colours of the last frame that came, until the next one comes.
    HugePageVector<uint32_t> mKept;
    std::vector<PackedFrame> mPacked;
    // The codes of the packed frames, carved from large blocks.
    std::vector<HugePageBytes> mCodeBlocks;
    size_t mCodeBlockUsed = 0;
    size_t mCodeBlockSize = 0;
    // By tree and node: the byte code of a leaf in the frame being inserted, or kSame.
    std::array<std::vector<uint8_t>, 2> mLeafCodes;
    // A frame with too many leaves for byte codes: its leaf references, and by tree and node the
    // code of a reference, or kNoCode.
    HugePageVector<uint32_t> mRefs;
    std::array<std::vector<uint16_t>, 2> mRefCodes;
    std::vector<uint32_t> mCodedRefs;
};

}  // namespace tavlin

#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace tavlin {

// The LZW coder of one GIF frame: variable-width codes up to 12 bits, an open-addressing hash
// table of 5003 entries, a clear code when the code space is full, and sub-blocks of at most 254
// bytes. Built afresh for each frame; no allocation while coding.
class GifLzwState {
public:
    static constexpr int32_t kHashSize = 5003;
    static constexpr int32_t kMaxBits = 12;
    static constexpr int32_t kMaxMaxCode = 1 << kMaxBits;
    static constexpr uint32_t kBlockLimit = 254;

    // initBits: the code size written before the data plus one.
    GifLzwState(std::string& out, int32_t initBits);

    // Codes the indices in order (one above 255 codes as 255); an index of 0xFFFFFFFF ends the
    // input early. Writes the
    // sub-blocks but not the block terminator.
    void Compress(const uint32_t* indices, size_t count);

private:
    void Output(int32_t code);
    void ClearHash();
    void ClearBlock();
    void FlushBlock();

    int32_t mBits;
    int32_t mMaxCode;
    const int32_t mInitBits;
    std::array<int32_t, kHashSize> mHashTable;
    std::array<uint16_t, kHashSize> mCodeTable;
    int32_t mFreeCode;
    bool mClearFlag = false;
    const int32_t mClearCode;
    const int32_t mEndCode;
    uint32_t mAccumulator = 0;
    int32_t mAccumulatedBits = 0;
    std::array<uint8_t, 256> mBlock;
    uint32_t mBlockLength = 0;
    std::string& mOut;
};

}  // namespace tavlin

#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace tavlin {

// The LZW coder of one GIF frame: variable-width codes up to 12 bits, an open-addressing hash
// table of 5003 entries, a clear code when the code space is full, and sub-blocks of at most 254
// bytes. Built afresh for each frame; no allocation while coding.
//
// The 5003-entry table ends a probe on the pair "0 0" as on an empty slot, so while that pair is
// in the table a string can be missed and coded anew. Until the pair enters, strings are looked
// up in a roomier table that finds the same ones faster; when it enters, the strings of the
// current code space are replayed into the 5003-entry table, which then decides until the next
// clear code.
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
    // The same from indices of one byte each, with no early end.
    void Compress(const uint8_t* indices, size_t count);

private:
    // Slots of the roomy table: an eighth full at most, so that a probe seldom goes past its
    // first slot.
    static constexpr uint32_t kRoomyBits = 15;
    static constexpr uint32_t kRoomySize = 1u << kRoomyBits;

    template <class Index>
    void CompressAll(const Index* indices, size_t count);
    // Codes from indices[n] on with the roomy table until the pair "0 0" enters or the input
    // ends; returns the position after the last index taken.
    template <class Index>
    size_t CompressRoomy(const Index* indices, size_t n, size_t count, int32_t& prefix);
    // The same with the 5003-entry table until the next clear code or the end of the input.
    template <class Index>
    size_t CompressExact(const Index* indices, size_t n, size_t count, int32_t& prefix);
    // Fills the 5003-entry table with the strings of the current code space, in code order.
    void ReplayStrings();
    void Output(int32_t code);
    // The codes in mPending up to end.
    void OutputPending(const uint16_t* end, uint32_t firstFree);
    void NextCodeSize();
    // The bits left after the end code, then the last sub-block.
    void FlushEnd();
    void ClearHash();
    void ClearBlock();
    // The whole sub-blocks of mStage into the output, the rest to its start.
    void FlushBlocks();

    int32_t mBits;
    int32_t mMaxCode;
    const int32_t mInitBits;
    std::array<int32_t, kHashSize> mHashTable;
    std::array<uint16_t, kHashSize> mCodeTable;
    // Roomy table entries: string key << 12 | code; 0 is empty (no code is 0).
    std::array<uint32_t, kRoomySize> mRoomy;
    // The string key of each code of the current code space; the last entry takes a write that
    // needs no room once the code space is full.
    std::array<int32_t, kMaxMaxCode + 1> mKeyOf;
    // Codes of misses not yet output, in order: fewer than one code space.
    std::array<uint16_t, kMaxMaxCode> mPending;
    bool mExact = false;
    int32_t mFreeCode;
    bool mClearFlag = false;
    const int32_t mClearCode;
    const int32_t mEndCode;
    // Bits not yet in mStage, fewer than 32; the coded bytes go to mStage four at a time and on to
    // the output as sub-blocks once a batch of codes is in.
    uint64_t mAccumulator = 0;
    int32_t mAccumulatedBits = 0;
    // Less than a sub-block left over, the bytes of one code space and a word of slack.
    std::array<uint8_t, kBlockLimit + kMaxMaxCode * kMaxBits / 8 + 8> mStage;
    uint32_t mStageLength = 0;
    std::string& mOut;
};

}  // namespace tavlin

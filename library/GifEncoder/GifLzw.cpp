#include "library/GifEncoder/GifLzw.h"

#include <algorithm>
#include <cstring>

namespace tavlin {

namespace {

constexpr uint32_t kEndOfInput = 0xFFFFFFFF;

// A palette index as a code; one past the palette becomes its last entry, so the hash slot
// stays within the table.
int32_t IndexCode(uint32_t index) { return static_cast<int32_t>(std::min<uint32_t>(index, 255)); }

int32_t MaxCodeOf(int32_t bits) { return (1 << bits) - 1; }

// 8 minus the doublings that take the table size to 65536 or more.
constexpr int32_t HashShift() {
    int32_t shift = 0;
    for (int64_t size = GifLzwState::kHashSize; size < 65536; size *= 2) ++shift;
    return 8 - shift;
}

}  // namespace

GifLzwState::GifLzwState(std::string& out, int32_t initBits)
    : mBits(initBits),
      mMaxCode(MaxCodeOf(initBits)),
      mInitBits(initBits),
      mFreeCode((1 << (initBits - 1)) + 2),
      mClearCode(1 << (initBits - 1)),
      mEndCode((1 << (initBits - 1)) + 1),
      mOut(out) {}

namespace {

// Adds a code to the bits; whole words go to the stage.
[[gnu::always_inline]] inline void PutCode(uint64_t& accumulator, int32_t& bits, uint8_t*& stage, uint32_t code,
                                           int32_t codeBits) {
    accumulator |= uint64_t{code} << bits;
    bits += codeBits;
    if (bits >= 32) {
        const uint32_t word = static_cast<uint32_t>(accumulator);
        const uint8_t bytes[4] = {static_cast<uint8_t>(word), static_cast<uint8_t>(word >> 8),
                                  static_cast<uint8_t>(word >> 16), static_cast<uint8_t>(word >> 24)};
        std::memcpy(stage, bytes, 4);
        stage += 4;
        accumulator >>= 32;
        bits -= 32;
    }
}

}  // namespace

void GifLzwState::Output(int32_t code) {
    uint8_t* stage = mStage.data() + mStageLength;
    PutCode(mAccumulator, mAccumulatedBits, stage, static_cast<uint32_t>(code), mBits);
    mStageLength = static_cast<uint32_t>(stage - mStage.data());
    if (mStageLength >= kBlockLimit) FlushBlocks();
    if (mFreeCode > mMaxCode || mClearFlag) NextCodeSize();
    if (code == mEndCode) FlushEnd();
}

void GifLzwState::Compress(const uint32_t* indices, size_t count) {
    if (count == 0) return;
    CompressAll(indices, static_cast<size_t>(std::find(indices + 1, indices + count, kEndOfInput) - indices));
}

void GifLzwState::Compress(const uint8_t* indices, size_t count) {
    if (count == 0) return;
    CompressAll(indices, count);
}

template <class Index>
void GifLzwState::CompressAll(const Index* indices, size_t count) {
    int32_t prefix = IndexCode(indices[0]);
    mRoomy.fill(0);
    mExact = false;
    Output(mClearCode);
    size_t n = 1;
    while (n < count) {
        n = mExact ? CompressExact(indices, n, count, prefix) : CompressRoomy(indices, n, count, prefix);
    }
    Output(prefix);
    Output(mEndCode);
}

// The codes of misses wait in mPending, with no branch on whether a string was found; they go out
// before a clear code, the switch to the 5003-entry table and the end. A miss with a full code
// space or the pair "0 0" takes the slow way.
template <class Index>
size_t GifLzwState::CompressRoomy(const Index* indices, size_t n, size_t count, int32_t& prefixOut) {
    constexpr uint32_t mask = kRoomySize - 1;
    uint32_t prefix = static_cast<uint32_t>(prefixOut);
    uint32_t freeCode = static_cast<uint32_t>(mFreeCode);
    const uint32_t firstFree = freeCode;
    uint16_t* pending = mPending.data();
    uint32_t* roomy = mRoomy.data();
    for (; n < count; ++n) {
        const uint32_t c = static_cast<uint32_t>(IndexCode(indices[n]));
        const uint32_t key = (c << kMaxBits) + prefix;
        uint32_t slot = ((c * 2654435761u) >> (32 - kRoomyBits)) ^ prefix;
        uint32_t entry = roomy[slot];
        // One test, so that the loop has one exit and the code after it no branch on a hit.
        while (std::min(entry, (entry >> kMaxBits) ^ key) != 0) {
            slot = (slot + 1) & mask;
            entry = roomy[slot];
        }
        const bool miss = entry == 0;
        if (miss & ((key == 0) | (freeCode == kMaxMaxCode))) {
            OutputPending(pending, firstFree);
            mFreeCode = static_cast<int32_t>(freeCode);
            Output(static_cast<int32_t>(prefix));
            prefixOut = static_cast<int32_t>(c);
            if (freeCode == kMaxMaxCode) {
                ClearBlock();
            } else {
                roomy[slot] = key << kMaxBits | freeCode;
                mKeyOf[mFreeCode++] = static_cast<int32_t>(key);
                ReplayStrings();
            }
            return n + 1;
        }
        // Masks rather than conditions: the compiler would branch on them.
        const uint32_t missMask = 0u - static_cast<uint32_t>(miss);
        *pending = static_cast<uint16_t>(prefix);
        pending += missMask & 1;
        roomy[slot] = entry | ((key << kMaxBits | freeCode) & missMask);
        mKeyOf[freeCode] = static_cast<int32_t>(key);
        freeCode += missMask & 1;
        // A select the compiler makes a conditional move: the next slot waits on the entry alone.
        prefix = (miss ? c : entry) & (kMaxMaxCode - 1);
    }
    OutputPending(pending, firstFree);
    mFreeCode = static_cast<int32_t>(freeCode);
    prefixOut = static_cast<int32_t>(prefix);
    return n;
}

template <class Index>
size_t GifLzwState::CompressExact(const Index* indices, size_t n, size_t count, int32_t& prefixOut) {
    constexpr int32_t shift = HashShift();
    int32_t prefix = prefixOut;
    int32_t freeCode = mFreeCode;
    const int32_t firstFree = freeCode;
    uint16_t* pending = mPending.data();
    int32_t* hashTable = mHashTable.data();
    uint16_t* codeTable = mCodeTable.data();
    for (; n < count; ++n) {
        const int32_t c = IndexCode(indices[n]);
        const int32_t key = (c << kMaxBits) + prefix;
        int32_t slot = (c << shift) ^ prefix;
        int32_t entry = hashTable[slot];
        if (entry != key && entry >= 0) {
            const int32_t step = slot == 0 ? 1 : kHashSize - slot;
            do {
                slot -= step;
                if (slot < 0) slot += kHashSize;
                entry = hashTable[slot];
            } while (entry != key && entry > 0);
        }
        const bool miss = entry != key;
        if (miss & (freeCode == kMaxMaxCode)) {
            OutputPending(pending, firstFree);
            mFreeCode = freeCode;
            Output(prefix);
            prefixOut = c;
            ClearBlock();
            return n + 1;
        }
        const int32_t missMask = -static_cast<int32_t>(miss);
        *pending = static_cast<uint16_t>(prefix);
        pending += missMask & 1;
        const int32_t code = codeTable[slot];
        const int32_t next = (freeCode & missMask) | (code & ~missMask);
        codeTable[slot] = static_cast<uint16_t>(next);
        hashTable[slot] = key;
        freeCode += missMask & 1;
        prefix = miss ? c : code;
    }
    OutputPending(pending, firstFree);
    mFreeCode = freeCode;
    prefixOut = prefix;
    return n;
}

// The pending codes in order; the code size grows as Output would have grown it, the free code
// having been firstFree at the first of them and one more at each.
void GifLzwState::OutputPending(const uint16_t* end, uint32_t firstFree) {
    uint64_t accumulator = mAccumulator;
    int32_t bits = mAccumulatedBits;
    uint8_t* stage = mStage.data() + mStageLength;
    uint32_t freeCode = firstFree;
    int32_t codeBits = mBits;
    int32_t maxCode = mMaxCode;
    for (const uint16_t* code = mPending.data(); code < end; ++code) {
        PutCode(accumulator, bits, stage, *code, codeBits);
        if (static_cast<int32_t>(freeCode++) > maxCode) {
            ++codeBits;
            maxCode = codeBits == kMaxBits ? kMaxMaxCode : MaxCodeOf(codeBits);
        }
    }
    mBits = codeBits;
    mMaxCode = maxCode;
    mAccumulator = accumulator;
    mAccumulatedBits = bits;
    mStageLength = static_cast<uint32_t>(stage - mStage.data());
    if (mStageLength >= kBlockLimit) FlushBlocks();
}

// Each string went in as a miss while "0 0" was absent: its probe ran to the first empty slot.
void GifLzwState::ReplayStrings() {
    constexpr int32_t shift = HashShift();
    ClearHash();
    for (int32_t code = mClearCode + 2; code < mFreeCode; ++code) {
        const int32_t key = mKeyOf[code];
        int32_t slot = ((key >> kMaxBits) << shift) ^ (key & (kMaxMaxCode - 1));
        if (mHashTable[slot] >= 0) {
            const int32_t step = slot == 0 ? 1 : kHashSize - slot;
            do {
                slot -= step;
                if (slot < 0) slot += kHashSize;
            } while (mHashTable[slot] > 0);
        }
        mCodeTable[slot] = static_cast<uint16_t>(code);
        mHashTable[slot] = key;
    }
    mExact = true;
}

void GifLzwState::ClearHash() { mHashTable.fill(-1); }

void GifLzwState::ClearBlock() {
    mRoomy.fill(0);
    mExact = false;
    mFreeCode = mClearCode + 2;
    mClearFlag = true;
    Output(mClearCode);
}

void GifLzwState::NextCodeSize() {
    if (mClearFlag) {
        mBits = mInitBits;
        mMaxCode = MaxCodeOf(mBits);
        mClearFlag = false;
    } else {
        ++mBits;
        mMaxCode = mBits == kMaxBits ? kMaxMaxCode : MaxCodeOf(mBits);
    }
}

void GifLzwState::FlushEnd() {
    while (mAccumulatedBits > 0) {
        mStage[mStageLength++] = static_cast<uint8_t>(mAccumulator & 0xFF);
        mAccumulator >>= 8;
        mAccumulatedBits -= 8;
    }
    mAccumulator = 0;
    mAccumulatedBits = 0;
    FlushBlocks();
    if (mStageLength == 0) return;
    mOut.push_back(static_cast<char>(mStageLength));
    mOut.append(reinterpret_cast<const char*>(mStage.data()), mStageLength);
    mStageLength = 0;
}

void GifLzwState::FlushBlocks() {
    uint32_t done = 0;
    for (; mStageLength - done >= kBlockLimit; done += kBlockLimit) {
        mOut.push_back(static_cast<char>(kBlockLimit));
        mOut.append(reinterpret_cast<const char*>(mStage.data() + done), kBlockLimit);
    }
    std::memmove(mStage.data(), mStage.data() + done, mStageLength - done);
    mStageLength -= done;
}

}  // namespace tavlin

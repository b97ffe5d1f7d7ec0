#include "library/GifEncoder/GifLzw.h"

#include <algorithm>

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

// Whole bytes go to the block; the block's length and the bits are kept in locals, since a byte
// store may alias any member.
[[gnu::always_inline]] inline void GifLzwState::Output(int32_t code) {
    uint32_t accumulator = (mAccumulator & ((1u << mAccumulatedBits) - 1)) | static_cast<uint32_t>(code) << mAccumulatedBits;
    int32_t bits = mAccumulatedBits + mBits;
    uint32_t length = mBlockLength;
    while (bits >= 8) {
        mBlock[length++] = static_cast<uint8_t>(accumulator & 0xFF);
        if (length >= kBlockLimit) {
            mBlockLength = length;
            FlushBlock();
            length = 0;
        }
        accumulator >>= 8;
        bits -= 8;
    }
    mAccumulator = accumulator;
    mAccumulatedBits = bits;
    mBlockLength = length;
    if (mFreeCode > mMaxCode || mClearFlag) NextCodeSize();
    if (code == mEndCode) FlushEnd();
}

void GifLzwState::Compress(const uint32_t* indices, size_t count) {
    if (count == 0) return;
    int32_t prefix = IndexCode(indices[0]);
    mRoomy.fill(0);
    mExact = false;
    Output(mClearCode);
    size_t n = 1;
    while (n < count && indices[n] != kEndOfInput) {
        n = mExact ? CompressExact(indices, n, count, prefix) : CompressRoomy(indices, n, count, prefix);
    }
    Output(prefix);
    Output(mEndCode);
}

size_t GifLzwState::CompressRoomy(const uint32_t* indices, size_t n, size_t count, int32_t& prefix) {
    constexpr uint32_t mask = kRoomySize - 1;
    for (; n < count; ++n) {
        if (indices[n] == kEndOfInput) return n;
        const int32_t c = IndexCode(indices[n]);
        const uint32_t key = (static_cast<uint32_t>(c) << kMaxBits) + static_cast<uint32_t>(prefix);
        uint32_t slot = (key * 2654435761u) >> (32 - kRoomyBits);
        uint32_t entry = mRoomy[slot];
        while (entry != 0 && entry >> kMaxBits != key) {
            slot = (slot + 1) & mask;
            entry = mRoomy[slot];
        }
        if (entry != 0) {
            prefix = static_cast<int32_t>(entry & (kMaxMaxCode - 1));
            continue;
        }
        Output(prefix);
        prefix = c;
        if (mFreeCode < kMaxMaxCode) {
            mRoomy[slot] = key << kMaxBits | static_cast<uint32_t>(mFreeCode);
            mKeyOf[mFreeCode++] = static_cast<int32_t>(key);
            if (key == 0) {
                ReplayStrings();
                return n + 1;
            }
        } else {
            ClearBlock();
        }
    }
    return n;
}

size_t GifLzwState::CompressExact(const uint32_t* indices, size_t n, size_t count, int32_t& prefix) {
    constexpr int32_t shift = HashShift();
    for (; n < count; ++n) {
        if (indices[n] == kEndOfInput) return n;
        const int32_t c = IndexCode(indices[n]);
        const int32_t key = (c << kMaxBits) + prefix;
        int32_t slot = (c << shift) ^ prefix;
        if (mHashTable[slot] == key) {
            prefix = mCodeTable[slot];
            continue;
        }
        if (mHashTable[slot] >= 0) {
            const int32_t step = slot == 0 ? 1 : kHashSize - slot;
            bool found = false;
            do {
                slot -= step;
                if (slot < 0) slot += kHashSize;
                if (mHashTable[slot] == key) {
                    found = true;
                    break;
                }
            } while (mHashTable[slot] > 0);
            if (found) {
                prefix = mCodeTable[slot];
                continue;
            }
        }
        Output(prefix);
        prefix = c;
        if (mFreeCode < kMaxMaxCode) {
            mCodeTable[slot] = static_cast<uint16_t>(mFreeCode++);
            mHashTable[slot] = key;
        } else {
            ClearBlock();
            return n + 1;
        }
    }
    return n;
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
        mBlock[mBlockLength++] = static_cast<uint8_t>(mAccumulator & 0xFF);
        if (mBlockLength >= kBlockLimit) FlushBlock();
        mAccumulator >>= 8;
        mAccumulatedBits -= 8;
    }
    FlushBlock();
}

void GifLzwState::FlushBlock() {
    if (mBlockLength == 0) return;
    mOut.push_back(static_cast<char>(mBlockLength));
    mOut.append(reinterpret_cast<const char*>(mBlock.data()), mBlockLength);
    mBlockLength = 0;
}

}  // namespace tavlin

/*
 * Moves a write and a read position over one fixed block of memory and copies bytes in at the
 * write position. Capping both positions at the size is what keeps the subtraction in Write from
 * wrapping around.
 */
#include "library/common/ByteBuff.h"

#include <algorithm>
#include <cstring>

#include "library/common/Logger.h"

namespace tavlin {

ByteBuff::ByteBuff(uint32_t size) : mSize(size), mOwned(true), mBuff(new uint8_t[size]) {
    if (size == 0) TV_LOG_NOTICE(TV_NV(size));
}

ByteBuff::ByteBuff(uint8_t* data, uint32_t size) : mSize(size), mOwned(false), mBuff(data) {}

ByteBuff::~ByteBuff() {
    if (mOwned) delete[] mBuff;
    mSize = 0;
}

void ByteBuff::SetWritePos(uint32_t pos) {
    if (pos < mSize) {
        mWritePos = pos;
        return;
    }
    TV_LOG_NOTICE("pos is end");
    mWritePos = mSize;
}

void ByteBuff::SetReadPos(uint32_t pos) {
    if (pos < mSize) {
        mReadPos = pos;
        return;
    }
    TV_LOG_NOTICE("pos is end");
    mReadPos = mSize;
}

// With size 10 and write position 8, a length of 5 copies 2 bytes and returns 2, so callers must
// compare the result with their length.
uint32_t ByteBuff::Write(const void* source, uint32_t length) {
    const uint32_t writeSize = std::min(length, mSize - mWritePos);
    if (writeSize == 0) {
        TV_LOG_NOTICE(TV_NV(writeSize));
        return 0;
    }
    std::memcpy(mBuff + mWritePos, source, writeSize);
    mWritePos += writeSize;
    return writeSize;
}

}  // namespace tavlin

/*
 * Copies bytes into and out of a vector through separate write and read positions. A transfer is
 * cut to the bytes between its position and the vector's end, and the position then advances by
 * the count copied. Both reads take their count from CanRead.
 */
#include "library/common/VectorBuff.h"

#include <algorithm>
#include <cstring>

#include "library/common/Logger.h"

namespace tavlin {

VectorBuff::VectorBuff(uint32_t size) : mBuff(size, 0) {}

uint32_t VectorBuff::Write(const void* source, uint32_t length) {
    // mBuff is public and may have been shrunk below the position; the unsigned subtraction below
    // would then wrap to a huge room.
    if (mBuff.size() < mWritePos) {
        TV_LOG_ERROR("write fail " << TV_NV((mWritePos)));
        return 0;
    }
    // With 10 bytes, position 8 and length 5, the count is 2.
    const uint32_t count = std::min<uint32_t>(length, static_cast<uint32_t>(mBuff.size()) - mWritePos);
    if (count == 0) {
        TV_LOG_DEBUG("write end");
        return 0;
    }
    std::memcpy(mBuff.data() + mWritePos, source, count);
    mWritePos += count;
    return count;
}

// False means the position lies past the end. At the end itself the result is true with count 0,
// so callers test both.
bool VectorBuff::CanRead(uint32_t length, uint32_t& count) {
    count = 0;
    if (mBuff.size() < mReadPos) return false;
    count = std::min<uint32_t>(length, static_cast<uint32_t>(mBuff.size()) - mReadPos);
    if (count == 0) TV_LOG_DEBUG("read end");
    return true;
}

uint32_t VectorBuff::Read(void* destination, uint32_t length) {
    uint32_t count = 0;
    if (!CanRead(length, count)) {
        TV_LOG_ERROR("read fail check " << TV_NV(mReadPos));
        return 0;
    }
    if (count == 0) return 0;
    std::memcpy(destination, mBuff.data() + mReadPos, count);
    mReadPos += count;
    return count;
}

uint32_t VectorBuff::Read(VectorBuff& destination, uint32_t length) {
    uint32_t count = 0;
    if (!CanRead(length, count)) {
        TV_LOG_ERROR("read fail check " << TV_NV(mReadPos) << TV_NV(mBuff.size()));
        return 0;
    }
    if (count == 0) return 0;
    // A larger destination keeps its size, so the returned count, not the size, tells how many
    // bytes are new.
    if (destination.mBuff.size() < count) destination.mBuff.resize(count);
    // The destination may be this buffer: the bytes then move to its start.
    std::memmove(destination.mBuff.data(), mBuff.data() + mReadPos, count);
    mReadPos += count;
    return count;
}

void VectorBuff::SetWritePos(uint32_t pos) {
    // A position equal to the size is accepted and means the end.
    if (pos > mBuff.size()) {
        TV_LOG_ERROR("fail set" << TV_NV(mBuff.size()) << "val=" << pos << ' ');
        return;
    }
    mWritePos = pos;
}

void VectorBuff::SetReadPos(uint32_t pos) {
    if (pos > mBuff.size()) {
        TV_LOG_ERROR("fail set" << TV_NV(mBuff.size()) << "val=" << pos << ' ');
        return;
    }
    mReadPos = pos;
}

// Write copies nothing after this until mBuff is sized again.
void VectorBuff::Reset() {
    mWritePos = 0;
    mReadPos = 0;
    mBuff.clear();
}

uint8_t* VectorBuff::Ptr() {
    return mBuff.empty() ? nullptr : mBuff.data();
}

uint8_t* VectorBuff::GetReadData() {
    if (mBuff.empty() || mReadPos >= mBuff.size()) return nullptr;
    return mBuff.data() + mReadPos;
}

}  // namespace tavlin

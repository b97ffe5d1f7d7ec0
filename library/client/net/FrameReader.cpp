/*
 * Cuts a byte stream into frames by alternating between two states, filling the header buffer and
 * filling a body block; mInBody tells which one is current. WritePtr and Wanted describe the free
 * room of that state, and Commit advances it and switches once it is full. A refused length is
 * final, since no code here resets mRefused.
 */
#include "library/client/net/FrameReader.h"

#include <ace/Message_Block.h>

#include <cstring>

#include "library/client/net/SharedBlock.h"

namespace tavlin {

FrameReader::~FrameReader() {
    if (mBody != nullptr) {
        mBody->release();
    }
}

char* FrameReader::WritePtr() {
    if (mInBody) {
        return mBody->wr_ptr();
    }
    return reinterpret_cast<char*>(mHeader) + mHeaderFill;
}

size_t FrameReader::Wanted() const {
    if (mRefused) {
        return 0;
    }
    return mInBody ? mBodyLeft : kFrameHeaderSize - mHeaderFill;
}

void FrameReader::CopyIn(const char* data, size_t count) { std::memcpy(WritePtr(), data, count); }

FrameReader::Result FrameReader::Commit(size_t count) {
    if (mInBody) {
        mBody->wr_ptr(count);
        // The count must not exceed Wanted: the remainder is unsigned and would wrap instead of
        // reaching zero.
        mBodyLeft -= count;
        if (mBodyLeft > 0) {
            return Result::NeedMore;
        }
        mInBody = false;
        return Result::Body;
    }
    mHeaderFill += count;
    if (mHeaderFill < kFrameHeaderSize) {
        return Result::NeedMore;
    }
    mHeaderFill = 0;
    return StartBody();
}

FrameReader::Result FrameReader::StartBody() {
    // Bytes 05 01 00 00 give 5 + 256 = 261; widening first keeps a top byte of 0x80 or more out of
    // the sign bit.
    const uint32_t length = static_cast<uint32_t>(mHeader[0]) | static_cast<uint32_t>(mHeader[1]) << 8 |
                            static_cast<uint32_t>(mHeader[2]) << 16 | static_cast<uint32_t>(mHeader[3]) << 24;
    if (length > kMaxFrameBody) {
        mRefused = true;
        mRefusedLength = length;
        return Result::Refused;
    }
    if (mBody != nullptr) {
        mBody->release();  // a finished body nobody took
    }
    // One spare byte keeps an empty body a real block.
    mBody = NewSharedBlock(length == 0 ? 1 : length);
    mBodyLeft = length;
    // An empty body is finished at once; in the body state Wanted would be 0 and no byte would
    // ever complete it.
    if (length == 0) {
        return Result::Body;
    }
    mInBody = true;
    return Result::NeedMore;
}

ACE_Message_Block* FrameReader::TakeBody() {
    if (mInBody) {
        return nullptr;
    }
    ACE_Message_Block* body = mBody;
    mBody = nullptr;
    return body;
}

}  // namespace tavlin

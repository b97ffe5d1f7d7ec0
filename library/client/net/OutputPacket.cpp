/*
 * Copies a chain of blocks into one contiguous frame behind a length header. The returned pointer
 * is borrowed: the next Pack or the destructor releases the frame, so a longer use needs its own
 * reference.
 */
#include "library/client/net/OutputPacket.h"

#include <ace/CDR_Stream.h>
#include <ace/Message_Block.h>

#include "library/client/net/SharedBlock.h"

namespace tavlin {

OutputPacket::~OutputPacket() {
    if (mFrame != nullptr) {
        mFrame->release();
    }
}

ACE_Message_Block* OutputPacket::Pack(const ACE_Message_Block* body) {
    if (mFrame != nullptr) {
        mFrame->release();
        mFrame = nullptr;
    }
    const size_t length = body == nullptr ? 0 : body->total_length();
    mFrame = NewSharedBlock(length + 4);
    // The length counts the body without these 4 bytes, lowest byte first. A 300-byte body gives a
    // 304-byte block that starts with 2C 01 00 00.
    const unsigned char header[4] = {static_cast<unsigned char>(length), static_cast<unsigned char>(length >> 8),
                                     static_cast<unsigned char>(length >> 16),
                                     static_cast<unsigned char>(length >> 24)};
    mFrame->copy(reinterpret_cast<const char*>(header), sizeof header);
    // A null body skips the loop and leaves a frame of just the header, with length 0.
    for (const ACE_Message_Block* block = body; block != nullptr; block = block->cont()) {
        if (block->length() > 0) {
            mFrame->copy(block->rd_ptr(), block->length());
        }
    }
    return mFrame;
}

ACE_Message_Block* OutputPacket::Pack(const ACE_OutputCDR& body) { return Pack(body.begin()); }

}  // namespace tavlin

#pragma once

#include <cstddef>
#include <cstdint>

class ACE_Message_Block;

namespace tavlin {

// Frames on the wire: a little-endian u32 body length, then the body.
constexpr size_t kFrameHeaderSize = 4;
constexpr uint32_t kMaxFrameBody = 1048576;

// Cuts a byte stream into frame bodies. The caller writes received bytes at WritePtr (at most
// Wanted of them) and reports them with Commit; a header is read into a 4-byte buffer and each body
// into a block of exactly its announced length, so bodies are handed on without copying.
class FrameReader {
public:
    enum class Result { NeedMore, Body, Refused };

    FrameReader() = default;
    ~FrameReader();
    FrameReader(const FrameReader&) = delete;
    FrameReader& operator=(const FrameReader&) = delete;

    char* WritePtr();
    size_t Wanted() const;
    // Body: TakeBody gives the finished body. Refused: the header announced more than kMaxFrameBody
    // (RefusedLength tells how much); the reader then wants nothing more.
    Result Commit(size_t count);
    // The finished body (the caller owns one reference); null when none is finished.
    ACE_Message_Block* TakeBody();
    uint32_t RefusedLength() const { return mRefusedLength; }

    // Feeds a run of bytes, calling onBody(ACE_Message_Block*) with each finished body (the callee
    // owns it). Returns false once a length was refused.
    template <class OnBody>
    bool Feed(const char* data, size_t size, OnBody&& onBody) {
        while (!mRefused) {
            if (mBody != nullptr && !mInBody) {
                onBody(TakeBody());
                continue;
            }
            if (size == 0) {
                return true;
            }
            const size_t count = Wanted() < size ? Wanted() : size;
            CopyIn(data, count);
            data += count;
            size -= count;
            Commit(count);
        }
        return false;
    }

private:
    void CopyIn(const char* data, size_t count);
    Result StartBody();

    unsigned char mHeader[kFrameHeaderSize] = {};
    size_t mHeaderFill = 0;
    ACE_Message_Block* mBody = nullptr;
    size_t mBodyLeft = 0;
    bool mInBody = false;
    bool mRefused = false;
    uint32_t mRefusedLength = 0;
};

}  // namespace tavlin

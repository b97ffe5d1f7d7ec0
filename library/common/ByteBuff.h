#pragma once

#include <cstdint>

namespace tavlin {

// Fixed-size byte buffer over memory it owns or borrows, with separate write and read positions.
// Positions never pass the size; misuse is logged, not failed.
class ByteBuff {
public:
    // Allocates size bytes (uninitialised); the buffer frees them.
    explicit ByteBuff(uint32_t size);
    // Wraps the caller's memory; the buffer never frees it.
    ByteBuff(uint8_t* data, uint32_t size);
    virtual ~ByteBuff();

    ByteBuff(const ByteBuff&) = delete;
    ByteBuff& operator=(const ByteBuff&) = delete;

    // A position at or beyond the size puts the position at the size.
    void SetWritePos(uint32_t pos);
    void SetReadPos(uint32_t pos);

    // Copies up to the free space at the write position; returns the bytes written.
    uint32_t Write(const void* source, uint32_t length);

    uint32_t GetWritePos() const { return mWritePos; }
    uint32_t GetReadPos() const { return mReadPos; }
    uint32_t GetSize() const { return mSize; }
    bool IsOwned() const { return mOwned; }
    uint8_t* GetData() { return mBuff; }
    const uint8_t* GetData() const { return mBuff; }

protected:
    uint32_t mWritePos = 0;
    uint32_t mReadPos = 0;
    uint32_t mSize;
    bool mOwned;
    bool mReadLock = false;
    uint8_t* mBuff;
};

}  // namespace tavlin

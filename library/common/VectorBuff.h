#pragma once

#include <cstdint>
#include <vector>

namespace tavlin {

// Byte buffer over a vector that its users size before they write. Writing and reading never
// grow the vector; each keeps its own position.
class VectorBuff {
public:
    // size zero bytes, both positions 0.
    explicit VectorBuff(uint32_t size = 0);

    // Copies up to the room between the write position and the vector's end; returns the count.
    uint32_t Write(const void* source, uint32_t length);
    // Copies up to the bytes after the read position; returns the count.
    uint32_t Read(void* destination, uint32_t length);
    // The same into the start of another buffer's vector, which is grown to the count when smaller;
    // its positions stay.
    uint32_t Read(VectorBuff& destination, uint32_t length);

    // A position beyond the vector's size is refused and logged; the old position stays.
    void SetWritePos(uint32_t pos);
    void SetReadPos(uint32_t pos);

    // Both positions 0 and the vector emptied.
    void Reset();

    // The first byte; null when empty.
    uint8_t* Ptr();
    // The byte at the read position; null when empty or when the read position is at the end.
    uint8_t* GetReadData();

    uint32_t mWritePos = 0;
    uint32_t mReadPos = 0;
    std::vector<uint8_t> mBuff;

private:
    bool CanRead(uint32_t length, uint32_t& count);
};

}  // namespace tavlin

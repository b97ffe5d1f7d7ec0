#pragma once

#include <cstdint>

struct AVFifo;

namespace tavlin {

// A growing byte FIFO over FFmpeg's FIFO, in which the video encoder collects sound until a
// whole codec frame is there. Main thread only.
class FifoBuff {
public:
    // Logs "fail to init fifo" when the FIFO cannot be made (a negative size); Realloc then
    // gives it storage.
    explicit FifoBuff(int32_t initialSize);
    ~FifoBuff();
    FifoBuff(const FifoBuff&) = delete;
    FifoBuff& operator=(const FifoBuff&) = delete;

    // Grows the FIFO to at least size bytes, keeping its content.
    bool Realloc(int32_t size);
    // Bytes stored.
    int32_t Size() const;
    // Appends count bytes, growing as needed; false (logged) when it cannot.
    bool Write(const uint8_t* bytes, int32_t count);
    // 0 when count bytes were stored and have been taken out into buffer; -1 when fewer are
    // stored, and then nothing is taken.
    int32_t Read(uint8_t* buffer, int32_t count);

private:
    AVFifo* mFifo = nullptr;
};

}  // namespace tavlin

#pragma once

#include <semaphore.h>

#include <cstdint>

namespace tavlin {

// Counting operating-system semaphore (maximum count 0x7fffffff) with Windows wait results.
class Semaphore {
public:
    static constexpr int32_t kAcquired = 0;
    static constexpr int32_t kTimeout = 1;
    static constexpr int32_t kFailed = -1;
    static constexpr uint32_t kInfinite = 0xFFFFFFFFu;

    explicit Semaphore(int32_t initialCount);
    ~Semaphore();
    Semaphore(const Semaphore&) = delete;
    Semaphore& operator=(const Semaphore&) = delete;

    // Raises the count by one; false when closed or at the maximum.
    bool Post();
    // Returns kAcquired, kTimeout or kFailed.
    int32_t Wait(uint32_t milliseconds = kInfinite);
    void Close();

private:
    sem_t mHandle{};
    bool mOpen = false;
};

}  // namespace tavlin

#pragma once

#include <pthread.h>

#include <cstdint>

namespace tavlin {

// Recursive, robust operating-system mutex with Windows wait results.
class Mutex {
public:
    static constexpr int32_t kAcquired = 0;
    static constexpr int32_t kTimeout = 1;
    static constexpr int32_t kAbandoned = 3;
    static constexpr int32_t kFailed = -1;
    static constexpr uint32_t kInfinite = 0xFFFFFFFFu;

    Mutex();
    ~Mutex();
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;

    // Returns kAcquired, kTimeout, kAbandoned (previous owner died holding it) or kFailed.
    int32_t Wait(uint32_t milliseconds = kInfinite);
    void Unlock();
    void Close();

private:
    pthread_mutex_t mHandle{};
    bool mOpen = false;
};

// Holds a mutex for the lifetime of a scope.
class MutexLock {
public:
    explicit MutexLock(Mutex& mutex) : mMutex(mutex) { mMutex.Wait(); }
    ~MutexLock() { mMutex.Unlock(); }
    MutexLock(const MutexLock&) = delete;
    MutexLock& operator=(const MutexLock&) = delete;

private:
    Mutex& mMutex;
};

}  // namespace tavlin

/*
 * Wraps a pthread mutex and maps its return codes to the wait results; once Close has run, waits
 * fail and Unlock does nothing.
 */
#include "library/common/Mutex.h"

#include <cerrno>
#include <ctime>

#include "platform/sys/Time.h"

namespace tavlin {

Mutex::Mutex() {
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutexattr_setrobust(&attr, PTHREAD_MUTEX_ROBUST);
    mOpen = pthread_mutex_init(&mHandle, &attr) == 0;
    pthread_mutexattr_destroy(&attr);
}

Mutex::~Mutex() { Close(); }

int32_t Mutex::Wait(uint32_t milliseconds) {
    if (!mOpen) return kFailed;
    int rc;
    if (milliseconds == kInfinite) {
        rc = pthread_mutex_lock(&mHandle);
    } else if (milliseconds == 0) {
        rc = pthread_mutex_trylock(&mHandle);
    } else {
        // The call takes an absolute time; on the monotonic clock a change of the wall clock does
        // not stretch or cut the wait.
        const timespec deadline = sys::MonotonicDeadline(milliseconds);
        rc = pthread_mutex_clocklock(&mHandle, CLOCK_MONOTONIC, &deadline);
    }
    switch (rc) {
        case 0:
            return kAcquired;
        case EBUSY:
        case ETIMEDOUT:
            return kTimeout;
        case EOWNERDEAD:
            // The caller holds the lock here too and must unlock it. Without this mark that unlock
            // would leave the mutex unusable for good.
            pthread_mutex_consistent(&mHandle);
            return kAbandoned;
        default:
            return kFailed;
    }
}

void Mutex::Unlock() {
    if (mOpen) pthread_mutex_unlock(&mHandle);
}

void Mutex::Close() {
    if (mOpen) {
        pthread_mutex_destroy(&mHandle);
        mOpen = false;
    }
}

}  // namespace tavlin

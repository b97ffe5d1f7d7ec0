/*
 * Wraps an unnamed POSIX semaphore private to the process. mOpen guards its use, so after a failed
 * construction or Close, Post returns false and Wait returns kFailed.
 */
#include "library/common/Semaphore.h"

#include <cerrno>
#include <climits>
#include <ctime>

#include "platform/sys/Time.h"

namespace tavlin {

static_assert(SEM_VALUE_MAX == 0x7fffffff, "the semaphore's maximum count");

Semaphore::Semaphore(int32_t initialCount) {
    mOpen = initialCount >= 0 && sem_init(&mHandle, 0, static_cast<unsigned>(initialCount)) == 0;
}

Semaphore::~Semaphore() {
    Close();
}

bool Semaphore::Post() {
    return mOpen && sem_post(&mHandle) == 0;
}

int32_t Semaphore::Wait(uint32_t milliseconds) {
    if (!mOpen) return kFailed;
    timespec deadline{};
    // Fixed once before the loop, so retries after a signal do not lengthen the wait.
    if (milliseconds != kInfinite && milliseconds != 0) deadline = sys::MonotonicDeadline(milliseconds);
    int rc;
    do {
        if (milliseconds == kInfinite) {
            rc = sem_wait(&mHandle);
        } else if (milliseconds == 0) {
            rc = sem_trywait(&mHandle);
        } else {
            rc = sem_clockwait(&mHandle, CLOCK_MONOTONIC, &deadline);
        }
    } while (rc != 0 && errno == EINTR);
    if (rc == 0) return kAcquired;
    // sem_trywait reports EAGAIN and sem_clockwait ETIMEDOUT when the count could not be taken.
    return errno == EAGAIN || errno == ETIMEDOUT ? kTimeout : kFailed;
}

void Semaphore::Close() {
    // Lets the destructor follow an explicit Close without destroying the handle twice.
    if (mOpen) {
        sem_destroy(&mHandle);
        mOpen = false;
    }
}

}  // namespace tavlin

#pragma once

#include <cstdint>
#include <vector>

namespace sys {

// An auto-reset periodic waitable timer. Deadlines lie on a fixed grid of absolute monotonic times
// (first due time + k * period), so waiting late never shifts later ticks. Expirations that pass
// while nobody waits collapse into one signal: after an overrun the next Wait returns at once and
// the one after that waits for the next grid point; missed periods are not made up.
class PeriodicTimer {
public:
    PeriodicTimer();
    ~PeriodicTimer();
    PeriodicTimer(const PeriodicTimer&) = delete;
    PeriodicTimer& operator=(const PeriodicTimer&) = delete;

    // Arms the timer: first signal after dueMilliseconds (0: at once), then every periodMilliseconds
    // (0: once only). Returns false when the timer cannot be armed.
    bool Set(uint32_t dueMilliseconds, uint32_t periodMilliseconds);
    // Disarms the timer and drops a pending signal.
    void Cancel();
    // Blocks until the timer is signalled and resets it (in the thread's foreign loop when it has one). Returns false at once when the timer is
    // not armed (it would never be signalled) or cannot be read.
    bool Wait();
    // Blocks until `periods` expirations have passed since the last read, or, once one of `wakeFds`
    // is readable, until the next one (at once when one passed already). Returns the expirations
    // that passed (at least 1; 0 when the timer is not armed or cannot be read). Between expirations
    // nothing wakes the thread but the descriptors (and the thread's foreign loop's wakes).
    uint32_t WaitPeriods(uint32_t periods, const std::vector<int>& wakeFds);
    // As WaitPeriods, but a descriptor that ends the wait before any expiration passed returns 0 at
    // once instead of waiting for the next one.
    uint32_t SleepPeriods(uint32_t periods, const std::vector<int>& wakeFds);
    bool IsSet() const { return mArmed; }

private:
    uint32_t Sleep(uint32_t periods, const std::vector<int>& wakeFds, bool untilNext);

    int mFd = -1;
    bool mArmed = false;
    bool mPeriodic = false;
};

}  // namespace sys

#include "platform/sys/PeriodicTimer.h"

#include <poll.h>
#include <sys/timerfd.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/sys/ForeignLoop.h"
#include "platform/sys/Time.h"

namespace sys {

namespace {

timespec FromMilliseconds(uint64_t milliseconds) {
    timespec t{};
    t.tv_sec = static_cast<time_t>(milliseconds / 1000);
    t.tv_nsec = static_cast<long>(milliseconds % 1000) * 1000000;
    return t;
}

bool IsReadable(int fd) {
    pollfd ready{fd, POLLIN, 0};
    int got;
    do {
        got = poll(&ready, 1, 0);
    } while (got < 0 && errno == EINTR);
    return got != 0;  // an error lets the read report it
}

}  // namespace

PeriodicTimer::PeriodicTimer() : mFd(timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC)) {}

PeriodicTimer::~PeriodicTimer() {
    if (mFd >= 0) close(mFd);
}

bool PeriodicTimer::Set(uint32_t dueMilliseconds, uint32_t periodMilliseconds) {
    if (mFd < 0) return false;
    Cancel();
    // An absolute first deadline: a zero relative value would disarm the timer.
    itimerspec deadline{};
    deadline.it_value = MonotonicDeadline(dueMilliseconds);
    deadline.it_interval = FromMilliseconds(periodMilliseconds);
    mArmed = timerfd_settime(mFd, TFD_TIMER_ABSTIME, &deadline, nullptr) == 0;
    mPeriodic = periodMilliseconds != 0;
    return mArmed;
}

void PeriodicTimer::Cancel() {
    if (mFd < 0) return;
    itimerspec off{};
    timerfd_settime(mFd, 0, &off, nullptr);
    mArmed = false;
}

namespace {

// The timer's count of expirations since the last read (resetting it); false when none could be read.
bool ReadExpirations(int fd, uint64_t& expirations) {
    ssize_t got;
    do {
        got = read(fd, &expirations, sizeof expirations);
    } while (got < 0 && errno == EINTR);
    return got == static_cast<ssize_t>(sizeof expirations);
}

// The expirations waiting to be read, without blocking.
uint64_t TakeExpirations(int fd) {
    uint64_t expirations = 0;
    return IsReadable(fd) && ReadExpirations(fd, expirations) ? expirations : 0;
}

}  // namespace

uint32_t PeriodicTimer::WaitPeriods(uint32_t periods, const std::vector<int>& wakeFds) {
    return Sleep(periods, wakeFds, true);
}

uint32_t PeriodicTimer::SleepPeriods(uint32_t periods, const std::vector<int>& wakeFds) {
    return Sleep(periods, wakeFds, false);
}

uint32_t PeriodicTimer::Sleep(uint32_t periods, const std::vector<int>& wakeFds, bool untilNext) {
    if (!mArmed) return 0;
    if (periods <= 1 || !mPeriodic) return Wait() ? 1 : 0;
    uint64_t passed = TakeExpirations(mFd);
    bool woken = false;
    std::vector<pollfd> watched;
    for (int fd : wakeFds) {
        if (fd >= 0) watched.push_back(pollfd{fd, POLLIN, 0});
    }
    while (passed < periods && !woken) {
        itimerspec next{};
        if (timerfd_gettime(mFd, &next) != 0) break;
        // Until the expiration that makes `periods`: the next one, then whole intervals.
        const uint64_t interval = static_cast<uint64_t>(next.it_interval.tv_sec) * 1000000000ull +
                                  static_cast<uint64_t>(next.it_interval.tv_nsec);
        const uint64_t wait = static_cast<uint64_t>(next.it_value.tv_sec) * 1000000000ull +
                              static_cast<uint64_t>(next.it_value.tv_nsec) + (periods - passed - 1) * interval;
        if (ForeignLoop* loop = GetForeignLoop()) {
            // The loop watches one descriptor: the first (the input); its wakes stand for the others.
            const int fd = watched.empty() ? -1 : watched.front().fd;
            loop->WaitFor(fd, static_cast<int>((wait + 999999) / 1000000));
            for (pollfd& entry : watched) entry.revents = IsReadable(entry.fd) ? POLLIN : 0;
        } else {
            timespec left{};
            left.tv_sec = static_cast<time_t>(wait / 1000000000ull);
            left.tv_nsec = static_cast<long>(wait % 1000000000ull);
            int got;
            do {
                got = ppoll(watched.data(), watched.size(), &left, nullptr);
            } while (got < 0 && errno == EINTR);
            if (got < 0) break;
        }
        for (const pollfd& entry : watched) woken = woken || (entry.revents & (POLLIN | POLLHUP | POLLERR)) != 0;
        passed += TakeExpirations(mFd);
    }
    if (passed == 0 && untilNext) return Wait() ? 1 : 0;  // woken between two expirations: the next one
    return static_cast<uint32_t>(std::min<uint64_t>(passed, UINT32_MAX));
}

bool PeriodicTimer::Wait() {
    if (!mArmed) return false;
    if (ForeignLoop* loop = GetForeignLoop()) {
        // A wake from another thread ends the loop's wait before the tick: its work goes on running
        // until the tick instead of waiting behind the read.
        do {
            loop->WaitFor(mFd, -1);
        } while (!IsReadable(mFd));
    }
    uint64_t expirations = 0;  // several expirations count as one signal
    if (!ReadExpirations(mFd, expirations)) return false;
    if (!mPeriodic) mArmed = false;
    return true;
}

}  // namespace sys

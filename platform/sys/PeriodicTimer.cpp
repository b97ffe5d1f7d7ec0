#include "platform/sys/PeriodicTimer.h"

#include <poll.h>
#include <sys/timerfd.h>
#include <time.h>
#include <unistd.h>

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
    ssize_t got;
    do {
        got = read(mFd, &expirations, sizeof expirations);
    } while (got < 0 && errno == EINTR);
    if (got != static_cast<ssize_t>(sizeof expirations)) return false;
    if (!mPeriodic) mArmed = false;
    return true;
}

}  // namespace sys

/*
 * Reads the monotonic clock, which does not jump when the system date is set, as wrapping
 * milliseconds, as nanosecond ticks or as an absolute deadline.
 */
#include "platform/sys/Time.h"

#include <time.h>

namespace sys {

namespace {

int64_t MonotonicNanoseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

}  // namespace

uint32_t TimeGetTime() {
    return WrapMilliseconds(static_cast<uint64_t>(MonotonicNanoseconds() / 1000000));
}

int64_t QueryPerformanceCounter() {
    return MonotonicNanoseconds();
}

int64_t QueryPerformanceFrequency() {
    return 1000000000;
}

timespec MonotonicDeadline(uint64_t milliseconds) {
    timespec deadline{};
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    deadline.tv_sec += static_cast<time_t>(milliseconds / 1000);
    deadline.tv_nsec += static_cast<long>(milliseconds % 1000) * 1000000L;
    // Both parts are below one second, so one carry is enough: 5.9 s plus 1250 ms gives 6 s and
    // 1150000000 ns, which becomes 7 s and 150000000 ns.
    if (deadline.tv_nsec >= 1000000000L) {
        deadline.tv_nsec -= 1000000000L;
        ++deadline.tv_sec;
    }
    return deadline;
}

}  // namespace sys

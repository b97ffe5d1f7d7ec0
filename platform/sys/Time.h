#pragma once

#include <cstdint>
#include <ctime>

namespace sys {

// Milliseconds of the monotonic clock, truncated to 32 bits: wraps about every 49.7 days, so
// callers compare differences in unsigned arithmetic (timeGetTime semantics).
uint32_t TimeGetTime();

// The high-resolution counter and its ticks per second (nanoseconds of the monotonic clock).
int64_t QueryPerformanceCounter();
int64_t QueryPerformanceFrequency();

// The monotonic clock's time `milliseconds` from now: the absolute deadline of the waits that take one.
timespec MonotonicDeadline(uint64_t milliseconds);

// The low 32 bits of a millisecond count: the wrap of TimeGetTime.
constexpr uint32_t WrapMilliseconds(uint64_t milliseconds) {
    return static_cast<uint32_t>(milliseconds);
}

}  // namespace sys

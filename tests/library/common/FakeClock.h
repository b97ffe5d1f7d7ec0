#pragma once

#include <cstdint>

#include "library/common/Clock.h"

namespace tavlin::test {

// A clock whose system time the test sets; Wait only counts.
class FakeClock : public Clock {
public:
    uint32_t GetSystemTime() override { return systemTime; }
    void Wait() override { ++waits; }

    // Moves the system time on and counts one tick.
    uint32_t Tick(uint32_t milliseconds) {
        systemTime += milliseconds;
        return WaitForNextTick();
    }

    uint32_t systemTime = 1000;
    int waits = 0;
};

}  // namespace tavlin::test

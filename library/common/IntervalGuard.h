#pragma once

#include <cstdint>
#include <functional>

namespace tavlin {

// Refuses an action repeated within a given time, measured on the client clock.
class IntervalGuard {
public:
    // Milliseconds of the client clock (Clock::GetCurrentTime).
    using TimeSource = std::function<uint32_t()>;

    // Takes the current time as the last accepted one.
    explicit IntervalGuard(TimeSource now);

    // The first call answers false. Later: true when now lies within [last, last + milliseconds];
    // otherwise now becomes the last accepted time and the answer is false.
    bool IsTooSoon(uint32_t milliseconds);

private:
    TimeSource mNow;
    uint32_t mLastTime;
    bool mFirstUse = true;
};

}  // namespace tavlin

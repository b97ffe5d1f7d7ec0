#pragma once

#include <cstdint>
#include <functional>

namespace tavlin {

// A stopwatch over a millisecond clock (the client clock's time by default). Wraps with the clock.
class ElapsedTimer {
public:
    using Now = std::function<uint32_t()>;

    ElapsedTimer();
    explicit ElapsedTimer(Now now) : mNow(std::move(now)) {}

    // start = now, elapsed = 0.
    void Reset();
    // elapsed += now - start, then start = now.
    void Accumulate();
    uint32_t GetElapsed() const { return mElapsed; }

private:
    Now mNow;
    uint32_t mElapsed = 0;
    uint32_t mStart = 0;
};

}  // namespace tavlin

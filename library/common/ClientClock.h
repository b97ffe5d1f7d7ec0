#pragma once

#include <cstdint>

#include "library/common/Clock.h"
#include "platform/sys/PeriodicTimer.h"

namespace tavlin {

// The client's clock: the system millisecond timer, paced by a periodic waitable timer on a fixed
// grid of deadlines (an overrun tick is followed at once by the next; missed periods are dropped).
class ClientClock : public Clock {
public:
    // `sleepsWhenIdle`: a wait of several periods sleeps through them (see WaitPeriods); else each
    // wait is one Wait, as the test clocks that override it expect.
    explicit ClientClock(bool sleepsWhenIdle = false) : mSleepsWhenIdle(sleepsWhenIdle) {}
    ~ClientClock() override;

    // With a period, arms the timer (first tick at once); false, and still stopped, when it cannot.
    bool Start() override;
    void Stop() override;
    // The system millisecond timer. When "DebugBreakMinInterval" (section "DebugOption") is not 0,
    // a jump between two calls larger than it, such as a debugger break, counts as one period.
    uint32_t GetSystemTime() override;
    void Wait() override;
    // Sleeps until the periods pass, or until device input or a wake (sys::WakeForeignLoop) comes and
    // then the next period begins. What the display sends only in answer to our own requests
    // (DisplayBackend::PollQuiet) is read and slept through.
    uint32_t WaitPeriods(uint32_t periods) override;

protected:
    // Seams for tests.
    virtual uint32_t ReadSystemTimer();
    virtual uint32_t ReadDebugBreakMinInterval();

private:
    sys::PeriodicTimer mTimer;
    bool mSleepsWhenIdle = false;
    uint32_t mSlept = 0;  // the milliseconds of the last idle sleep, until the time is next read
    bool mIntervalRead = false;
    uint32_t mDebugBreakMinInterval = 0;
    uint32_t mLastSystemTime = 0;
};

}  // namespace tavlin

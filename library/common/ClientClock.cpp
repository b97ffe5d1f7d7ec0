#include "library/common/ClientClock.h"

#include <algorithm>
#include <vector>

#include "library/common/ConfigInstance.h"
#include "platform/sys/ForeignLoop.h"
#include "platform/sys/Time.h"
#include "platform/win/Display.h"

namespace tavlin {

ClientClock::~ClientClock() {
    Stop();
}

bool ClientClock::Start() {
    if (mStarted) return true;
    // Armed before the first reading of the time, which may read the configuration: the ticks keep
    // to the grid of the moment Start was called.
    if (mPeriod != 0 && !mTimer.Set(0, mPeriod)) return false;
    return Clock::Start();
}

void ClientClock::Stop() {
    if (!mStarted) return;
    if (mPeriod != 0) mTimer.Cancel();
    mStarted = false;
}

void ClientClock::Wait() {
    mTimer.Wait();
}

uint32_t ClientClock::WaitPeriods(uint32_t periods) {
    if (!mSleepsWhenIdle || periods <= 1) {
        Wait();
        return 1;
    }
    win::DisplayBackend& display = win::GetDisplayBackend();
    display.Flush();
    // The input first: a foreign loop watches only the first descriptor, its wakes stand for the rest.
    const std::vector<int> wakeFds{display.InputFd(), sys::LoopWakeFd()};
    uint32_t passed = 0;
    for (;;) {
        passed += mTimer.SleepPeriods(periods - passed, wakeFds);
        // Woken sooner: the display's answers to what the last tick sent (a figure's new size and
        // picture) make no work, and the sleep goes on; anything else ends it.
        if (passed >= periods || !mTimer.IsSet() || sys::TakeLoopWake() || !display.PollQuiet()) break;
        display.Flush();
    }
    sys::TakeLoopWake();  // after the wait: a wake that came before it is not lost
    if (passed == 0 && mTimer.Wait()) passed = 1;  // woken between two periods: the next one begins
    mSlept = passed * mPeriod;
    return std::max<uint32_t>(passed, 1);
}

uint32_t ClientClock::GetSystemTime() {
    uint32_t now = ReadSystemTimer();
    if (!mIntervalRead) {
        mDebugBreakMinInterval = ReadDebugBreakMinInterval();
        mIntervalRead = true;
        mLastSystemTime = now;  // the first call compares with itself
    }
    uint32_t previous = mLastSystemTime;
    mLastSystemTime = now;
    const uint32_t slept = mSlept;  // an idle sleep is no break
    mSlept = 0;
    if (mDebugBreakMinInterval != 0 && now - previous > mDebugBreakMinInterval + slept) {
        return mPreviousTime + mStartTime + mPeriod;
    }
    return now;
}

uint32_t ClientClock::ReadSystemTimer() {
    return sys::TimeGetTime();
}

uint32_t ClientClock::ReadDebugBreakMinInterval() {
    return static_cast<uint32_t>(gSysCfg->GetInt("DebugOption", "DebugBreakMinInterval", 0));
}

}  // namespace tavlin

#include "library/common/Clock.h"

#include "library/common/PerformanceMonitor.h"

namespace tavlin {

bool Clock::Start() {
    if (mStarted) return true;
    mStartTime = GetSystemTime();
    mFrames = 0;
    mCurrentTime = 0;
    mPreviousTime = 0;
    mStarted = true;
    return true;
}

void Clock::Stop() {
    mStarted = false;
}

void Clock::SetPeriod(uint32_t milliseconds) {
    if (!mStarted) mPeriod = milliseconds;
}

void Clock::Resume() {
    if (!mPaused) return;
    mStartTime = GetSystemTime() - mCurrentTime;
    mPaused = false;
}

uint32_t Clock::WaitForNextTick() {
    TV_PROFILE();
    if (!mStarted) return mCurrentTime;
    // A paused clock still waits, so the paused loop keeps its pace instead of spinning.
    if (mPeriod != 0) Wait();
    if (mPaused) return mCurrentTime;
    ++mFrames;
    mPreviousTime = mCurrentTime;
    mCurrentTime = GetSystemTime() - mStartTime;
    return mCurrentTime;
}

}  // namespace tavlin

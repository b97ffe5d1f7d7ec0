/*
 * Measures elapsed time as the difference between the system timer and a stored start time, and
 * counts frames by the periods waited. Unsigned subtraction keeps that difference right when the
 * timer wraps.
 */
#include "library/common/Clock.h"

#include <algorithm>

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
    // Shifts the start so the pause drops out: stopped at 5000 and resumed at system time 90000,
    // the start becomes 85000, and a tick at 90033 reads 5033.
    mStartTime = GetSystemTime() - mCurrentTime;
    mPaused = false;
}

uint32_t Clock::WaitPeriods(uint32_t) {
    Wait();
    return 1;
}

uint32_t Clock::WaitForNextTick(uint32_t periods) {
    TV_PROFILE();
    if (!mStarted) return mCurrentTime;
    // A paused clock still waits, so the paused loop keeps its pace instead of spinning.
    const uint32_t passed = mPeriod != 0 ? std::max<uint32_t>(WaitPeriods(periods), 1) : 1;
    if (mPaused) return mCurrentTime;
    mFrames += passed;
    mPreviousTime = mCurrentTime;
    mCurrentTime = GetSystemTime() - mStartTime;
    return mCurrentTime;
}

}  // namespace tavlin

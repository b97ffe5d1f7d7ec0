#pragma once

#include <cstdint>

namespace tavlin {

// Counts ticks (frames) and milliseconds since Start; pausing stops both. Main thread only.
class Clock {
public:
    virtual ~Clock() = default;

    // Starts counting from 0; true at once when already started.
    virtual bool Start();
    virtual void Stop();
    // Milliseconds of the underlying timer.
    virtual uint32_t GetSystemTime() = 0;
    // Blocks until the next period begins.
    virtual void Wait() = 0;
    // Blocks until `periods` periods have begun, or sooner after a wake; returns how many began (at
    // least 1). This one waits one period.
    virtual uint32_t WaitPeriods(uint32_t periods);

    // Takes effect only while the clock is stopped; 0 means do not wait.
    void SetPeriod(uint32_t milliseconds);
    uint32_t GetPeriod() const { return mPeriod; }
    uint32_t GetCurrentTime() const { return mCurrentTime; }
    uint32_t GetFrames() const { return mFrames; }
    bool IsStarted() const { return mStarted; }
    bool IsPaused() const { return mPaused; }
    void Pause() { mPaused = true; }
    // Milliseconds go on from where they stopped.
    void Resume();

    // Waits for the period and counts one tick; returns the milliseconds since the start. A stopped
    // clock returns at once without counting; a paused one keeps the pace but counts nothing. With
    // `periods` above 1 the wait may last that many periods (nothing is due before): the frames count
    // every period that passed, so frame tasks keep their pace in time.
    uint32_t WaitForNextTick(uint32_t periods = 1);

protected:
    uint32_t mPeriod = 0;
    uint32_t mFrames = 0;
    uint32_t mStartTime = 0;
    uint32_t mCurrentTime = 0;
    uint32_t mPreviousTime = 0;
    bool mStarted = false;
    bool mPaused = false;
};

}  // namespace tavlin

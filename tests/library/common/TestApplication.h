#pragma once

#include <cstdint>
#include <memory>

#include "library/common/ApplicationBase.h"
#include "library/common/ClientClock.h"
#include "library/common/ClientScheduler.h"
#include "library/common/EventDispatcher.h"
#include "library/common/UpdateTask.h"

namespace tavlin::test {

// A ClientClock whose system time the test moves; Wait returns at once.
class ManualClientClock : public ClientClock {
public:
    void Wait() override {}
    uint32_t systemTime = 5000;

protected:
    uint32_t ReadSystemTimer() override { return systemTime; }
    uint32_t ReadDebugBreakMinInterval() override { return 0; }
};

// The Application's frame of modules that the Helper functions reach: clock, scheduler, dispatcher
// and update task, with a running flag the test sets.
class TestApplication : public ApplicationBase {
public:
    TestApplication() : scheduler(clock) { SetInstance(this); }
    ~TestApplication() override { SetInstance(nullptr); }

    ClientClock* GetClock() override { return &clock; }
    ClientScheduler* GetScheduler() override { return &scheduler; }
    EventDispatcher* GetEventDispatcher() override { return &dispatcher; }
    UpdateTask* GetUpdateTask() override { return &updateTask; }

    void Start(int, const char* const*) override { running = true; }
    void Stop() override {
        ++stops;
        running = false;
    }
    bool IsRunning() override { return running; }
    int32_t NewSeqId() override { return nextSeqId++; }

    // One tick of the loop after moving the time on.
    void Tick(uint32_t milliseconds) {
        clock.systemTime += milliseconds;
        clock.WaitForNextTick();
        scheduler.ExecuteTick();
    }

    ManualClientClock clock;
    ClientScheduler scheduler;
    EventDispatcher dispatcher;
    UpdateTask updateTask;
    bool running = true;
    int stops = 0;
    int32_t nextSeqId = 1;
};

}  // namespace tavlin::test

#pragma once

#include "library/common/Scheduler.h"

namespace tavlin {

// The client's scheduler with the preset frame tasks of the main loop, each at most once.
class ClientScheduler : public Scheduler {
public:
    struct PresetType {
        enum Enum : int32_t { WinMsg = 2, Network = 3, EventDispatch = 4, Update = 5, Render = 6 };
    };
    static constexpr int32_t kDefaultPriority = 25;

    explicit ClientScheduler(Clock& clock) : Scheduler(clock) {}

    // Runs only the message pump and the rendering, so the window stays responsive and keeps
    // drawing while everything else stands still.
    void ExecuteTickWhenClockPaused(uint32_t time, uint32_t frames) override;
    bool IsPresetTask(int32_t type) override;
    // 1 to 5 for the preset types, 0 otherwise.
    int32_t GetPresetTaskId(int32_t type) override;
    // 55, 54, 53, 25, -1 for the preset types, 25 otherwise.
    int32_t GetPresetTaskPriority(int32_t type) override;
    // The live record of that type in the frame list, or null.
    TaskInfo* GetPresetTaskInfo(int32_t type) override;
    // Drops the record of that type at once.
    void RemovePresetTask(int32_t type) override;
};

}  // namespace tavlin

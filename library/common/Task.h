#pragma once

#include <algorithm>
#include <cstdint>

namespace tavlin {

class ITask;

// The scheduler's record of one scheduled task. Units are clock milliseconds for time tasks and
// frames for every other type.
struct TaskInfo {
    struct Type {
        enum Enum : int32_t { Time = 0, Frame = 1 };  // 2 to 6: the preset frame tasks
    };
    struct State {
        enum Enum : int32_t { Active = 0, Terminated = 2 };
    };

    ITask* mTask = nullptr;
    int32_t mType = Type::Time;
    int32_t mState = State::Active;
    int32_t mPriority = 0;  // higher runs first among tasks due at the same moment
    int32_t mId = 0;
    int32_t mUserParam = 0;
    bool mOwned = false;      // the scheduler deletes the task when it drops the record
    bool mNotify = false;     // the scheduler calls OnTaskRemoved when it drops the record
    bool mScheduled = false;  // in a follow-on record: whether scheduling it succeeded
    uint32_t mBegin = 0;
    uint32_t mEnd = 0;  // begin + duration - 1; 0 for an endless task
    uint32_t mPeriod = 0;
    uint32_t mLastRun = 0;
    uint32_t mNextRun = 0;
};

// A schedulable task, run on the main thread by the scheduler.
class ITask {
public:
    virtual ~ITask() = default;
    // id: the task's id; time and frames: the clock's; userParam: as given when scheduled. The
    // result is not used.
    virtual int32_t Execute(int32_t id, uint32_t time, uint32_t frames, int32_t userParam) = 0;
    // Asked when the task expires: a record whose type, task, priority, begin and end (relative to
    // the expiry), period, user parameter and owned flag describe a follow-on task, or null. The
    // record stays the task's; the scheduler sets its mScheduled.
    virtual TaskInfo* GetNextTask() { return nullptr; }
    virtual void OnTaskRemoved(int32_t /*userParam*/) {}

    // Frames from the current one until the task next has work when run, for the loop's idle sleep:
    // 0 or 1 for the next frame (any task that does not tell), kNoWork for none until something wakes
    // the loop (input, a post from another thread). Execute is still called whenever the task is due.
    static constexpr uint32_t kNoWork = UINT32_MAX;
    virtual uint32_t FramesUntilWork() { return 0; }
};

// The soonest FramesUntilChange of the objects (pointers); ITask::kNoWork when there are none.
template <class Objects>
uint32_t SoonestChange(const Objects& objects) {
    uint32_t frames = ITask::kNoWork;
    for (const auto& object : objects) frames = std::min(frames, object->FramesUntilChange());
    return frames;
}

}  // namespace tavlin

#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <vector>

#include "library/common/Clock.h"
#include "library/common/Task.h"

namespace tavlin {

// Runs tasks by clock milliseconds (type 0) or by frames (every other type), once per tick. Each
// list is kept in run order: ascending next run, then descending priority, then insertion order.
// A late task runs once per tick and is not made up for missed periods. Main thread only; tasks
// may schedule, terminate and look up tasks from inside Execute.
class Scheduler {
public:
    explicit Scheduler(Clock& clock) : mClock(clock) {}
    // Drops every record of the frame list, then of the time list.
    virtual ~Scheduler();
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;

    // Refused (false, logged, id left as it was) when the task is null or when duration is not 0 and
    // begin + duration lies before the clock's now. A preset type replaces the given priority and
    // any earlier task of that type. A period of 0 counts as 1.
    bool ScheduleTask(int32_t type, ITask* task, int32_t priority, uint32_t begin, uint32_t duration,
                      uint32_t period, int32_t userParam, int32_t* id, bool owned, bool notify);
    // Runs the due time tasks, then the due frame tasks; a paused clock runs
    // ExecuteTickWhenClockPaused instead. Called from inside a task (a modal loop's tick), it skips
    // the tasks under way.
    void ExecuteTick();
    // The ticks from now until the first one with work, 1 to `most`: a task's next run (a time task's
    // in clock periods, rounded up), or later when its task says it has no work before. 1 while the
    // clock is paused or has no period, and while a terminated record waits to be dropped.
    uint32_t TicksUntilDue(uint32_t most);

    // Mark the task terminated; it is dropped unrun at the next tick, or once its task returns when
    // it is running. Null when none.
    TaskInfo* TerminateTask(int32_t id);
    TaskInfo* TerminateTask(const ITask* task);
    // Every time task, every non-preset frame task, and the preset ones when asked.
    void TerminateAllTasks(bool includePreset);
    // Drops every terminated record now (deleting its owned task), except the running ones.
    void DropTerminatedTasks();
    // The first matching record of the time list, then of the frame list, or null.
    TaskInfo* GetTaskInfo(int32_t id);
    TaskInfo* GetTaskInfo(const ITask* task);

    virtual void ExecuteTickWhenClockPaused(uint32_t time, uint32_t frames);
    virtual bool IsPresetTask(int32_t type) = 0;
    virtual int32_t GetPresetTaskId(int32_t type) = 0;
    virtual int32_t GetPresetTaskPriority(int32_t type) = 0;
    virtual TaskInfo* GetPresetTaskInfo(int32_t type) = 0;
    virtual void RemovePresetTask(int32_t type) = 0;

protected:
    using TaskList = std::list<std::unique_ptr<TaskInfo>>;

    // Calls OnTaskRemoved when asked and deletes an owned task that no other record holds. A record
    // whose task is running is only marked terminated, and dropped at a tick after it returns.
    void DropRecord(TaskList& list, TaskList::iterator where);
    // Runs the task of a record if it is active.
    void RunRecord(TaskInfo& info, uint32_t time, uint32_t frames);

    Clock& mClock;
    TaskList mTimeList;
    TaskList mFrameList;

private:
    static constexpr int32_t kFirstTaskId = 6;
    static constexpr int32_t kTaskIdCount = 1000000;

    void Insert(std::unique_ptr<TaskInfo> record);
    // Moves a record of the list to its place by next run, as Insert would, keeping its list node.
    void Reinsert(TaskList& list, TaskList::iterator where);
    void RunList(TaskList& list, uint32_t time, uint32_t frames);
    // Drops the list's terminated records that no task further up the stack is running.
    void DropTerminated(TaskList& list);
    void Drop(std::unique_ptr<TaskInfo> record);
    void ScheduleFollowOn(const TaskInfo& expired);
    bool IsHeldByAnotherRecord(const TaskInfo& record) const;

    int32_t mIdCounter = 0;
    // The records whose tasks are executing, innermost last: a task may run a tick of its own (a
    // modal loop's), in which the tasks under way are not run again.
    std::vector<const TaskInfo*> mRunning;
    bool IsRunning(const TaskInfo* record) const;
};

}  // namespace tavlin

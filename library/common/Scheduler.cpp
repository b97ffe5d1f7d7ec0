/*
 * ScheduleTask turns a request into a record, and Insert places it in the time list or the frame
 * list by run order. ExecuteTick first drops terminated records, then lets RunList work from the
 * front of each list: a record that goes on is moved to its next place and run, an expiring one is
 * taken out, run, followed up and dropped. Tasks may call back into the scheduler or tick it
 * again, so terminating only marks a record, and mRunning tells which records have a task under
 * way.
 */
#include "library/common/Scheduler.h"

#include <algorithm>

#include "library/common/Logger.h"
#include "library/common/PerformanceMonitor.h"

namespace tavlin {

namespace {

// Clock values wrap after 2^32: moments compare by their signed distance, so periods and
// durations are kept below 2^31.
constexpr uint32_t kLongestSpan = 0x7FFFFFFF;

bool IsBefore(uint32_t a, uint32_t b) {
    // The unsigned difference read as signed works across the wrap: 0xFFFFFFF0 against 0x10 gives
    // 0xFFFFFFE0, which is -32, so the first is earlier.
    return static_cast<int32_t>(a - b) < 0;
}

bool RunsBefore(const TaskInfo& a, const TaskInfo& b) {
    // Two records equal in both respects precede neither one the other, so Insert walks past its
    // equals and insertion order is kept.
    return IsBefore(a.mNextRun, b.mNextRun) || (a.mNextRun == b.mNextRun && a.mPriority > b.mPriority);
}

}  // namespace

Scheduler::~Scheduler() {
    for (TaskList* list : {&mFrameList, &mTimeList}) {
        while (!list->empty()) {
            // The record leaves the list before Drop, so the search for another holder sees only
            // the records that remain, and a task shared by owned records is deleted with the last
            // of them.
            std::unique_ptr<TaskInfo> record = std::move(list->front());
            list->pop_front();
            Drop(std::move(record));
        }
    }
}

bool Scheduler::ScheduleTask(int32_t type, ITask* task, int32_t priority, uint32_t begin, uint32_t duration,
                             uint32_t period, int32_t userParam, int32_t* id, bool owned, bool notify) {
    uint32_t now = type == TaskInfo::Type::Time ? mClock.GetCurrentTime() : mClock.GetFrames();
    // The cap keeps begin + duration within the distance that IsBefore can compare.
    duration = std::min(duration, kLongestSpan);
    if (!task || (duration != 0 && IsBefore(begin + duration, now))) {
        TV_LOG_ERROR(TV_NV(type) << TV_NV(task) << TV_NV(priority) << TV_NV(begin) << TV_NV(duration)
                                 << TV_NV(period) << TV_NV(mClock.GetCurrentTime())
                                 << TV_NV(mClock.GetFrames()));
        return false;
    }
    auto record = std::make_unique<TaskInfo>();
    record->mTask = task;
    record->mType = type;
    record->mPriority = priority;
    record->mUserParam = userParam;
    record->mOwned = owned;
    record->mNotify = notify;
    record->mScheduled = true;
    record->mBegin = begin;
    // End 0 marks an endless record, so an end that falls on 0 moves a moment earlier.
    const uint32_t end = begin + duration - 1;
    // The end is inclusive: begin 100 with duration 50 ends at 149.
    record->mEnd = duration == 0 ? 0 : (end == 0 ? UINT32_MAX : end);
    record->mPeriod = std::clamp(period, 1u, kLongestSpan);
    record->mLastRun = begin;
    record->mNextRun = begin;
    if (IsPresetTask(type)) {
        // The earlier task goes before the new record is inserted, because both would answer to
        // the same preset id.
        RemovePresetTask(type);
        record->mId = GetPresetTaskId(type);
        record->mPriority = GetPresetTaskPriority(type);
    } else {
        record->mId = mIdCounter + kFirstTaskId;
        // Ids run from 6 to 1000005 and then start again at 6.
        mIdCounter = (mIdCounter + 1) % kTaskIdCount;
    }
    // Read now, because the move below leaves record empty.
    int32_t newId = record->mId;
    Insert(std::move(record));
    if (id) *id = newId;
    return true;
}

void Scheduler::Insert(std::unique_ptr<TaskInfo> record) {
    TV_PROFILE();
    TaskList& list = record->mType == TaskInfo::Type::Time ? mTimeList : mFrameList;
    auto where = list.begin();
    while (where != list.end() && !RunsBefore(*record, **where)) ++where;
    list.insert(where, std::move(record));
}

void Scheduler::Reinsert(TaskList& list, TaskList::iterator where) {
    // Records with the same next run and priority are passed over, so the moved one lands behind
    // them and equals take turns.
    auto to = list.begin();
    while (to != list.end() && (to == where || !RunsBefore(**where, **to))) ++to;
    list.splice(to, list, where);
}

void Scheduler::ExecuteTick() {
    TV_PROFILE();
    // Both values are read once, so every record in this tick is judged against the same moment
    // however long the tasks take.
    uint32_t time = mClock.GetCurrentTime();
    uint32_t frames = mClock.GetFrames();
    if (mClock.IsPaused()) {
        ExecuteTickWhenClockPaused(time, frames);
        return;
    }
    // Records terminated since the last tick go wherever they stand: one behind a record not yet due
    // would otherwise stay until its own next run, and the loop could not sleep meanwhile.
    DropTerminatedTasks();
    RunList(mTimeList, time, frames);
    RunList(mFrameList, time, frames);
}

void Scheduler::DropTerminated(TaskList& list) {
    // A drop's notice may change the lists: the search starts over after each.
    for (;;) {
        auto where = std::find_if(list.begin(), list.end(), [&](const std::unique_ptr<TaskInfo>& record) {
            return record->mState == TaskInfo::State::Terminated && !IsRunning(record.get());
        });
        if (where == list.end()) return;
        std::unique_ptr<TaskInfo> record = std::move(*where);
        list.erase(where);
        Drop(std::move(record));
    }
}

uint32_t Scheduler::TicksUntilDue(uint32_t most) {
    const uint32_t period = mClock.GetPeriod();
    if (most <= 1 || period == 0 || mClock.IsPaused() || !mClock.IsStarted()) return 1;
    const uint32_t time = mClock.GetCurrentTime();
    const uint32_t frames = mClock.GetFrames();
    uint32_t ticks = most;
    for (const TaskList* list : {&mTimeList, &mFrameList}) {
        for (const auto& record : *list) {
            if (record->mState == TaskInfo::State::Terminated) return 1;
            // A frame task runs at the tick whose frames reach its next run; a time task at the first
            // tick at or after its moment, each tick a period later.
            const auto left = static_cast<int32_t>(record->mNextRun - (list == &mTimeList ? time : frames));
            // Time left is rounded up to whole ticks: 50 ms at a period of 20 gives (50 + 19) / 20
            // = 3. For frames the distance already is the number of ticks.
            uint32_t due = left <= 0 ? 1
                           : list == &mTimeList ? (static_cast<uint32_t>(left) + period - 1) / period
                                                : static_cast<uint32_t>(left);
            // The task can move its due tick later but not earlier.
            due = std::max(due, record->mTask->FramesUntilWork());
            ticks = std::min(ticks, std::max<uint32_t>(due, 1));
            if (ticks == 1) return 1;
        }
    }
    return ticks;
}

void Scheduler::RunList(TaskList& list, uint32_t time, uint32_t frames) {
    TV_PROFILE();
    for (;;) {
        // A terminated record whose task runs further up the stack (a modal loop ticks inside it) is
        // passed over: it is dropped after its task returns.
        auto where = list.begin();
        while (where != list.end() && (*where)->mState == TaskInfo::State::Terminated && IsRunning(where->get()))
            ++where;
        if (where == list.end()) break;
        TaskInfo& front = **where;
        if (front.mState == TaskInfo::State::Terminated) {
            DropRecord(list, where);
            continue;
        }
        uint32_t now = front.mType == TaskInfo::Type::Time ? time : frames;
        // The list is in run order, so once this record is not due, none behind it is.
        if (IsBefore(now, front.mNextRun)) break;

        // The pointer outlives the moves below, since they transfer ownership of the record and
        // not the record itself.
        TaskInfo* info = where->get();
        info->mLastRun = now;
        // Counting from now instead of the old next run skips missed periods. A record due at 1000
        // with period 100 that runs at 1370 is next due at 1470, and being later than now it
        // cannot run twice in this tick.
        info->mNextRun = now + info->mPeriod;
        // A record whose next run would fall past its end is on its last run: at 1000 with period
        // 100 and end 1050, the next would be 1100.
        bool expired = info->mEnd != 0 && IsBefore(info->mEnd, info->mNextRun);
        if (!expired) {
            Reinsert(list, where);  // back in place before it runs
            RunRecord(*info, time, frames);
            continue;
        }
        // Out of the list before its last run, the record cannot be found by a nested tick or by
        // GetTaskInfo while the task executes.
        std::unique_ptr<TaskInfo> record = std::move(*where);
        list.erase(where);
        RunRecord(*info, time, frames);
        // The follow-on must be scheduled before Drop, which then finds the task held by the new
        // record and does not delete it.
        ScheduleFollowOn(*info);
        info->mState = TaskInfo::State::Terminated;
        Drop(std::move(record));
    }
}

void Scheduler::RunRecord(TaskInfo& info, uint32_t time, uint32_t frames) {
    // RunList has already advanced the next run of a record skipped here, so its loop still moves
    // on.
    if (info.mState != TaskInfo::State::Active || IsRunning(&info)) return;
    mRunning.push_back(&info);
    info.mTask->Execute(info.mId, time, frames, info.mUserParam);
    mRunning.pop_back();
}

bool Scheduler::IsRunning(const TaskInfo* record) const {
    return std::find(mRunning.begin(), mRunning.end(), record) != mRunning.end();
}

void Scheduler::ScheduleFollowOn(const TaskInfo& expired) {
    TaskInfo* next = expired.mTask->GetNextTask();
    if (!next) return;
    // End 0 marks an endless record, as in the scheduler's own records.
    uint32_t duration = next->mEnd == 0 ? 0 : next->mEnd - next->mBegin + 1;
    // The follow-on's begin counts from the last run: 100 after a run at 2000 starts at 2100. The
    // inclusive end is turned back into a duration, so 100 to 149 gives 50 again.
    next->mScheduled =
        ScheduleTask(next->mType, next->mTask, next->mPriority, next->mBegin + expired.mLastRun, duration,
                     next->mPeriod, next->mUserParam, nullptr, next->mOwned, false);
}

void Scheduler::DropRecord(TaskList& list, TaskList::iterator where) {
    if (IsRunning(where->get())) {
        (*where)->mState = TaskInfo::State::Terminated;
        return;
    }
    std::unique_ptr<TaskInfo> record = std::move(*where);
    list.erase(where);
    Drop(std::move(record));
}

void Scheduler::Drop(std::unique_ptr<TaskInfo> record) {
    ITask* task = record->mTask;
    if (!task) return;
    // The notice comes while the task still exists, and ahead of the search for another holder
    // because it may change the lists.
    if (record->mNotify) task->OnTaskRemoved(record->mUserParam);
    // A task that goes on in a follow-on record (or is scheduled twice) stays alive for it.
    if (record->mOwned && !IsHeldByAnotherRecord(*record)) delete task;
}

bool Scheduler::IsHeldByAnotherRecord(const TaskInfo& record) const {
    for (const TaskList* list : {&mTimeList, &mFrameList}) {
        for (const auto& other : *list) {
            if (other.get() != &record && other->mTask == record.mTask) return true;
        }
    }
    return false;
}

TaskInfo* Scheduler::TerminateTask(int32_t id) {
    TaskInfo* info = GetTaskInfo(id);
    // Only a mark, so a task may call this while RunList is working on the lists. The returned
    // record stays valid until it is dropped.
    if (info) info->mState = TaskInfo::State::Terminated;
    return info;
}

TaskInfo* Scheduler::TerminateTask(const ITask* task) {
    // A task held by several records loses just the first one found, and the others go on.
    TaskInfo* info = GetTaskInfo(task);
    if (info) info->mState = TaskInfo::State::Terminated;
    return info;
}

void Scheduler::TerminateAllTasks(bool includePreset) {
    for (auto& record : mTimeList) record->mState = TaskInfo::State::Terminated;
    for (auto& record : mFrameList) {
        if (includePreset || !IsPresetTask(record->mType)) record->mState = TaskInfo::State::Terminated;
    }
}

void Scheduler::DropTerminatedTasks() {
    DropTerminated(mTimeList);
    DropTerminated(mFrameList);
}

TaskInfo* Scheduler::GetTaskInfo(int32_t id) {
    for (TaskList* list : {&mTimeList, &mFrameList}) {
        for (auto& record : *list) {
            if (record->mId == id) return record.get();
        }
    }
    return nullptr;
}

TaskInfo* Scheduler::GetTaskInfo(const ITask* task) {
    for (TaskList* list : {&mTimeList, &mFrameList}) {
        for (auto& record : *list) {
            if (record->mTask == task) return record.get();
        }
    }
    return nullptr;
}

// This version runs no task, so the lists stand still during a pause unless a derived class
// overrides it.
void Scheduler::ExecuteTickWhenClockPaused(uint32_t, uint32_t) {
    TV_LOG_FUNC();
}

}  // namespace tavlin

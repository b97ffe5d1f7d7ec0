/*
 * Steps a scheduler by hand on a fake clock and compares which tasks ran, in which order and in
 * which frame. A tick moves the clock first and then calls ExecuteTick; each task that runs adds
 * "name@frame" to a shared log. The tests cover order, time windows, follow-on tasks, pausing, and
 * the lifetime of tasks that end, replace or re-enter themselves. Tasks created with new are
 * handed over to the scheduler, while tasks on the stack are scheduled as not owned and must be
 * dropped before they go out of scope.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "library/common/ClientScheduler.h"
#include "tests/library/common/FakeClock.h"
#include "tests/library/common/LogCapture.h"

namespace tavlin {
namespace {

using Type = ClientScheduler::PresetType;

// Writes its name into a shared run log; an optional action runs inside Execute.
class RecordingTask : public ITask {
public:
    RecordingTask(std::string name, std::vector<std::string>& runs, bool* deleted = nullptr)
        : mName(std::move(name)), mRuns(runs), mDeleted(deleted) {}
    // The flag lives outside the task, so a test can still ask about the deletion when the task is
    // gone.
    ~RecordingTask() override {
        if (mDeleted) *mDeleted = true;
    }
    int32_t Execute(int32_t id, uint32_t, uint32_t frames, int32_t) override {
        lastId = id;
        // The run is logged before the action starts, so whatever a nested tick runs comes after
        // the task that caused it.
        mRuns.push_back(mName + "@" + std::to_string(frames));
        if (action) action();
        return 0;
    }
    // Hands out a pointer into this task, not a copy, so marks the scheduler sets on the record
    // show up in next.
    TaskInfo* GetNextTask() override { return next.mTask ? &next : nullptr; }
    void OnTaskRemoved(int32_t userParam) override { removedWith = userParam; }

    std::function<void()> action;
    TaskInfo next;
    int32_t lastId = 0;
    // -1 means that no removal was reported.
    int32_t removedWith = -1;

private:
    std::string mName;
    std::vector<std::string>& mRuns;
    bool* mDeleted;
};

class SchedulerTest : public ::testing::Test {
protected:
    void SetUp() override {
        clock.SetPeriod(33);
        clock.Start();
    }
    // Schedules a frame task of the type: begin, duration, period in frames.
    RecordingTask* Frame(const std::string& name, int32_t type = TaskInfo::Type::Frame, uint32_t begin = 0,
                         uint32_t duration = 0, uint32_t period = 1, int32_t priority = 25) {
        // The scheduler owns this task, so the returned pointer is good only until the record is
        // dropped. A duration of 0 means the task has no end.
        auto* task = new RecordingTask(name, runs);
        EXPECT_TRUE(
            scheduler.ScheduleTask(type, task, priority, begin, duration, period, 0, nullptr, true, false));
        return task;
    }
    // One tick of the given milliseconds; returns what ran in it.
    std::vector<std::string> Tick(uint32_t milliseconds = 33) {
        // Clearing first limits the result to this tick. It is returned as a copy, because the
        // tasks keep writing to the same vector.
        runs.clear();
        clock.Tick(milliseconds);
        scheduler.ExecuteTick();
        return runs;
    }

    test::FakeClock clock;
    ClientScheduler scheduler{clock};
    // Members are destroyed in reverse order, so this log goes before the scheduler does; a task's
    // destructor must not write to it.
    std::vector<std::string> runs;
};

using Runs = std::vector<std::string>;

// Plain tasks and the update preset share priority 25, so these three keep the order in which they
// were added: feature1, update, feature2. The second frame shows that rescheduling preserves it.
TEST_F(SchedulerTest, FrameOrderFollowsPresetPrioritiesThenInsertion) {
    Frame("render", Type::Render);
    Frame("feature1");
    Frame("update", Type::Update);
    Frame("net", Type::Network);
    Frame("events", Type::EventDispatch);
    Frame("pump", Type::WinMsg);
    Frame("feature2");
    Runs frame = {"pump", "net", "events", "feature1", "update", "feature2", "render"};
    for (uint32_t f = 1; f <= 2; ++f) {
        Runs expected;
        for (const auto& name : frame) expected.push_back(name + "@" + std::to_string(f));
        EXPECT_EQ(Tick(), expected);
    }
    // Preset types 2 to 6 map to the fixed ids 1 to 5. Frame passed priority 25 for each of them,
    // yet the presets keep priorities of their own.
    struct Preset {
        int32_t type, id, priority;
    } presets[] = {{2, 1, 55}, {3, 2, 54}, {4, 3, 53}, {5, 4, 25}, {6, 5, -1}};
    for (const Preset& p : presets) {
        TaskInfo* info = scheduler.GetPresetTaskInfo(p.type);
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->mId, p.id);
        EXPECT_EQ(info->mPriority, p.priority);
    }
}

// The frame task is added first and has the same priority, so neither of these decides: due time
// tasks go ahead of frame tasks.
TEST_F(SchedulerTest, TimeTasksRunBeforeFrameTasks) {
    Frame("frame");
    auto* task = new RecordingTask("time", runs);
    scheduler.ScheduleTask(TaskInfo::Type::Time, task, 25, 0, 0, 1, 0, nullptr, true, false);
    EXPECT_EQ(Tick(), (Runs{"time@1", "frame@1"}));
}

TEST_F(SchedulerTest, OnceTasksRunExactlyOnceThenDrop) {
    struct Case {
        int32_t type;
        uint32_t begin;
        Runs perTick[4];
    } cases[] = {
        // time: begin = now + 100 with ticks of 33 ms reaches 132 in the fourth tick
        {TaskInfo::Type::Time, 100, {{}, {}, {}, {"once@4"}}},
        {TaskInfo::Type::Frame, 2, {{}, {"once@2"}, {}, {}}},
    };
    for (const Case& c : cases) {
        test::FakeClock localClock;
        ClientScheduler local(localClock);
        localClock.Start();
        std::vector<std::string> localRuns;
        int32_t id = 0;
        ASSERT_TRUE(local.ScheduleTask(c.type, new RecordingTask("once", localRuns), 25, c.begin, 1, 1, 0,
                                       &id, true, false));
        for (const Runs& expected : c.perTick) {
            localRuns.clear();
            localClock.Tick(33);
            local.ExecuteTick();
            EXPECT_EQ(localRuns, expected);
        }
        // The record is gone after the single run, so its id finds nothing.
        EXPECT_EQ(local.GetTaskInfo(id), nullptr);
    }
}

// The next run is counted from the time of the last run, not from when it was due. The run at 33 +
// 500 = 533 ms sets the next to 543, so the tick at 538 runs nothing and the one at 543 does.
TEST_F(SchedulerTest, EndlessTaskKeepsItsPeriodWithoutCatchingUp) {
    auto* task = new RecordingTask("t", runs);
    scheduler.ScheduleTask(TaskInfo::Type::Time, task, 25, 10, 0, 10, 0, nullptr, true, false);
    EXPECT_EQ(Tick(33), Runs{"t@1"});
    EXPECT_EQ(Tick(500), Runs{"t@2"});  // 50 periods late: one run
    EXPECT_EQ(scheduler.GetTaskInfo(task)->mNextRun, 543u);
    EXPECT_EQ(Tick(5), Runs{});
    EXPECT_EQ(Tick(5), Runs{"t@4"});

    // Four frames have passed, so the six ticks below are frames 5 to 10; with period 3 the runs
    // fall on 5 and 8, and 11 lies outside. The time task still runs in these ticks, hence the
    // filter by name.
    Frame("every3", TaskInfo::Type::Frame, 5, 0, 3);
    Runs frames;
    for (int i = 0; i < 6; ++i) {
        for (const auto& run : Tick()) {
            if (run.starts_with("every3")) frames.push_back(run);
        }
    }
    EXPECT_EQ(frames, (Runs{"every3@5", "every3@8"}));
}

TEST_F(SchedulerTest, RefusesAWindowThatHasPassed) {
    // Fifteen ticks put the clock at frame 15 and 495 ms, the values the log line is checked for.
    for (int i = 0; i < 15; ++i) clock.Tick(33);
    struct Case {
        ITask* task;
        uint32_t begin, duration;
        bool accepted;
    };
    RecordingTask task("t", runs);
    Case cases[] = {
        {&task, 10, 5, true},     // 10 + 5 is not below frame 15
        {&task, 10, 4, false},    // 14 is below 15
        {&task, 3, 0, true},      // endless is never refused
        {nullptr, 20, 0, false},  // no task
    };
    for (const Case& c : cases) {
        test::LogCapture log;
        // An id no task gets: if it is still there after the call, the refused request left the
        // output untouched.
        int32_t id = -7;
        bool accepted = scheduler.ScheduleTask(TaskInfo::Type::Frame, c.task, 25, c.begin, c.duration, 1, 0,
                                               &id, false, false);
        EXPECT_EQ(accepted, c.accepted) << c.begin << '+' << c.duration;
        EXPECT_EQ(id == -7, !c.accepted);
        EXPECT_EQ(log.Has(LogLevel::Error, "mClock.GetFrames()=15 "), !c.accepted);
    }
    test::LogCapture log;
    scheduler.ScheduleTask(TaskInfo::Type::Frame, &task, 30, 10, 4, 2, 0, nullptr, false, false);
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_NE(log.Lines()[0].text.find("type=1 task="), std::string::npos);
    EXPECT_NE(
        log.Lines()[0].text.find(
            " priority=30 begin=10 duration=4 period=2 mClock.GetCurrentTime()=495 mClock.GetFrames()=15 "),
        std::string::npos);
    scheduler.TerminateAllTasks(true);
    Tick();  // drops the records of the task on the stack
}

// Ids 1 to 5 belong to the presets, so ordinary tasks begin at 6. Scheduling the preset in between
// uses up no ordinary id, and the second task gets 7.
TEST_F(SchedulerTest, IdsStartAtSixAndPresetsUseTheirOwn) {
    int32_t first = 0, second = 0, preset = 0;
    RecordingTask task("t", runs);
    scheduler.ScheduleTask(TaskInfo::Type::Frame, &task, 25, 0, 0, 1, 0, &first, false, false);
    scheduler.ScheduleTask(Type::Render, &task, 99, 0, 0, 1, 0, &preset, false, false);
    scheduler.ScheduleTask(TaskInfo::Type::Time, &task, 25, 0, 0, 1, 0, &second, false, false);
    EXPECT_EQ(first, 6);
    EXPECT_EQ(preset, 5);
    EXPECT_EQ(second, 7);
    scheduler.TerminateAllTasks(true);
    Tick();
}

// The begin and end of a follow-on are offsets from the last run of the task before it. That run
// was in frame 1, so the window goes from 1 + 2 = 3 to 1 + 4 = 5, both included.
TEST_F(SchedulerTest, FollowOnTaskStartsRelativeToTheExpiry) {
    auto* first = Frame("first", TaskInfo::Type::Frame, 1, 1);
    auto* second = new RecordingTask("second", runs);
    first->next.mTask = second;
    first->next.mType = TaskInfo::Type::Frame;
    first->next.mPriority = 25;
    first->next.mBegin = 2;  // two frames after the last run of the first
    first->next.mEnd = 4;    // three runs
    first->next.mPeriod = 1;
    first->next.mOwned = true;
    Runs all;
    for (int i = 0; i < 7; ++i) {
        for (const auto& run : Tick()) all.push_back(run);
    }
    EXPECT_EQ(all, (Runs{"first@1", "second@3", "second@4", "second@5"}));
}

// An offset of 0 lets the follow-on run in the very tick in which the first task expires. From
// frame 1 with period 2 it goes on to 3 and 5; an end of 0 means no end here, not an empty window.
TEST_F(SchedulerTest, FollowOnWithoutEndIsEndless) {
    auto* first = Frame("first", TaskInfo::Type::Frame, 1, 1);
    auto* second = new RecordingTask("second", runs);
    first->next = {.mTask = second,
                   .mType = TaskInfo::Type::Frame,
                   .mPriority = 25,
                   .mOwned = true,
                   .mBegin = 0,
                   .mEnd = 0,
                   .mPeriod = 2};
    Runs all;
    for (int i = 0; i < 6; ++i) {
        for (const auto& run : Tick()) all.push_back(run);
    }
    EXPECT_EQ(all, (Runs{"first@1", "second@1", "second@3", "second@5"}));
}

// The expiring record and its follow-on name the same owned task, so the scheduler must not delete
// it when the first record ends.
TEST_F(SchedulerTest, FollowOnMayContinueWithTheSameTask) {
    auto* task = Frame("same", TaskInfo::Type::Frame, 1, 1);
    task->next = {.mTask = task,
                  .mType = TaskInfo::Type::Frame,
                  .mPriority = 25,
                  .mOwned = true,
                  .mBegin = 1,
                  .mEnd = 1,
                  .mPeriod = 1};
    EXPECT_EQ(Tick(), Runs{"same@1"});
    EXPECT_TRUE(task->next.mScheduled);
    task->next.mTask = nullptr;  // stops after its next run and is deleted then
    EXPECT_EQ(Tick(), Runs{"same@2"});
    EXPECT_EQ(Tick(), Runs{});
    // The task has been deleted by now; the pointer serves only as a key for the lookup and must
    // not be followed.
    EXPECT_EQ(scheduler.GetTaskInfo(task), nullptr);
}

// While the clock is paused the frame stays at 1, and pump and render run in each tick without
// being rescheduled. Their next run therefore remains 2, and after Resume all tasks go on together
// in frame 2.
TEST_F(SchedulerTest, PausedClockRunsOnlyPumpAndRendering) {
    Frame("pump", Type::WinMsg);
    Frame("net", Type::Network);
    Frame("feature");
    Frame("render", Type::Render);
    auto* timed = new RecordingTask("time", runs);
    scheduler.ScheduleTask(TaskInfo::Type::Time, timed, 25, 0, 0, 1, 0, nullptr, true, false);
    Tick();
    clock.Pause();
    EXPECT_EQ(Tick(), (Runs{"pump@1", "render@1"}));
    EXPECT_EQ(Tick(), (Runs{"pump@1", "render@1"}));
    EXPECT_EQ(scheduler.GetPresetTaskInfo(Type::WinMsg)->mNextRun, 2u);  // nothing rescheduled
    clock.Resume();
    EXPECT_EQ(Tick(), (Runs{"time@2", "pump@2", "net@2", "feature@2", "render@2"}));
}

TEST_F(SchedulerTest, SchedulingAPresetAgainReplacesIt) {
    bool firstDeleted = false;
    scheduler.ScheduleTask(Type::WinMsg, new RecordingTask("old", runs, &firstDeleted), 25, 0, 0, 1, 0,
                           nullptr, true, false);
    Frame("new", Type::WinMsg);
    // The old task is not running, so replacing it deletes it within the call.
    EXPECT_TRUE(firstDeleted);
    EXPECT_EQ(Tick(), Runs{"new@1"});
}

// Here the replacement happens inside the old task's Execute, so its deletion has to wait until
// that call returns. The new one begins in frame 2, which leaves the first tick to the old.
TEST_F(SchedulerTest, APresetReplacedFromItsOwnRunIsDeletedAfterItReturns) {
    bool oldDeleted = false;
    auto* old = new RecordingTask("old", runs, &oldDeleted);
    old->action = [&] {
        Frame("new", Type::WinMsg, 2);
        EXPECT_FALSE(oldDeleted);
        old->lastId = 0;  // still alive here
    };
    scheduler.ScheduleTask(Type::WinMsg, old, 25, 0, 0, 1, 0, nullptr, true, false);
    EXPECT_EQ(Tick(), Runs{"old@1"});
    EXPECT_EQ(Tick(), Runs{"new@2"});
    EXPECT_TRUE(oldDeleted);
}

TEST_F(SchedulerTest, TerminationDropsUnrunAndNotifies) {
    Frame("pump", Type::WinMsg);
    Frame("render", Type::Render);
    bool deleted = false;
    auto* feature = new RecordingTask("feature", runs, &deleted);
    int32_t id = 0;
    scheduler.ScheduleTask(TaskInfo::Type::Frame, feature, 25, 0, 0, 1, 42, &id, true, true);
    // With false the presets survive, as pump and render show; with true they end as well. The
    // feature is dropped without having run once.
    scheduler.TerminateAllTasks(false);
    EXPECT_EQ(Tick(), (Runs{"pump@1", "render@1"}));
    EXPECT_TRUE(deleted);

    auto* self = Frame("self", TaskInfo::Type::Frame, 2);
    // A task may end itself while running: this run completes, and the next tick no longer has it.
    self->action = [&] { scheduler.TerminateTask(self); };
    EXPECT_EQ(Tick(), (Runs{"pump@2", "self@2", "render@2"}));
    EXPECT_EQ(Tick(), (Runs{"pump@3", "render@3"}));
    // An unknown id is no error and gives null.
    EXPECT_EQ(scheduler.TerminateTask(12345), nullptr);
}

// The feature has already run in this tick, as time tasks go first, so it can be deleted inside
// the call. The caller is still on the stack, and its deletion waits until it has returned.
TEST_F(SchedulerTest, DroppingTerminatedTasksDeletesTheOwnedOnesAtOnceButNotTheRunningOne) {
    bool featureDeleted = false, selfDeleted = false;
    auto* feature = new RecordingTask("feature", runs, &featureDeleted);
    scheduler.ScheduleTask(TaskInfo::Type::Time, feature, 25, 0, 0, 1, 7, nullptr, true, true);
    auto* self = new RecordingTask("self", runs, &selfDeleted);
    scheduler.ScheduleTask(TaskInfo::Type::Frame, self, 25, 0, 0, 1, 0, nullptr, true, false);
    self->action = [&] {
        scheduler.TerminateAllTasks(true);
        scheduler.DropTerminatedTasks();
        EXPECT_TRUE(featureDeleted);
        EXPECT_FALSE(selfDeleted);
    };
    EXPECT_EQ(Tick(), (Runs{"feature@1", "self@1"}));
    EXPECT_TRUE(selfDeleted);
}

TEST_F(SchedulerTest, ATickRunFromInsideATaskSkipsTheTasksUnderWayAndKeepsTheirRecords) {
    // A task opens a modal box; the box's loop ticks the scheduler twice: the other tasks run, the
    // task that opened it and the one that runs it are not entered again, nor dropped when terminated.
    bool openerDeleted = false;
    auto* opener = new RecordingTask("box", runs, &openerDeleted);
    scheduler.ScheduleTask(TaskInfo::Type::Frame, opener, 25, 0, 0, 1, 0, nullptr, true, false);
    Frame("net", Type::Network);
    Frame("render", Type::Render);
    bool opened = false;
    opener->action = [&] {
        if (opened) return;
        opened = true;
        for (int i = 0; i < 2; ++i) {
            clock.Tick(33);
            scheduler.ExecuteTick();
        }
        scheduler.TerminateTask(opener);
        scheduler.DropTerminatedTasks();
        EXPECT_FALSE(openerDeleted);
    };
    // In the first inner tick render, still due since frame 1, comes before net, which is next due
    // in frame 2. In the second both are due in frame 3 and priority puts net first. Back in the
    // outer tick nothing is left to run.
    EXPECT_EQ(Tick(), (Runs{"net@1", "box@1", "render@2", "net@2", "net@3", "render@3"}));
    EXPECT_EQ(Tick(), (Runs{"net@4", "render@4"}));
    EXPECT_TRUE(openerDeleted);
}

// Unlike the test above, the record is already terminated when the inner ticks meet it.
TEST_F(SchedulerTest, ATickFromInsideATaskThatEndedItselfPassesOverItsRecord) {
    // A task ends itself and then opens a chooser: the chooser's loop ticks the scheduler while the
    // task's record, due and terminated, stands in the list. It must not spin on that record.
    bool openerDeleted = false;
    auto* opener = new RecordingTask("box", runs, &openerDeleted);
    scheduler.ScheduleTask(TaskInfo::Type::Frame, opener, 25, 0, 0, 1, 0, nullptr, true, false);
    Frame("render", Type::Render);
    bool opened = false;
    opener->action = [&] {
        if (opened) return;
        opened = true;
        scheduler.TerminateTask(opener);
        for (int i = 0; i < 2; ++i) {
            clock.Tick(33);
            scheduler.ExecuteTick();
        }
        EXPECT_FALSE(openerDeleted);
    };
    const Runs first = Tick();
    // Counting single entries leaves the order of the inner runs open; what matters is that the
    // box is entered once and that the inner ticks still reach render.
    EXPECT_EQ(std::count(first.begin(), first.end(), "box@1"), 1);
    EXPECT_EQ(std::count(first.begin(), first.end(), "render@3"), 1);
    EXPECT_EQ(Tick(), (Runs{"render@4"}));
    EXPECT_TRUE(openerDeleted);
}

// Render was due in the same tick and is lost too, since ending all tasks with true includes the
// presets.
TEST_F(SchedulerTest, TerminatingAllFromATaskEndsTheTick) {
    Frame("pump", Type::WinMsg);
    auto* stopper = Frame("stop");
    Frame("render", Type::Render);
    stopper->action = [&] { scheduler.TerminateAllTasks(true); };
    EXPECT_EQ(Tick(), (Runs{"pump@1", "stop@1"}));
    EXPECT_EQ(Tick(), Runs{});
}

// A time task that begins now is picked up while time tasks are still being run. From a frame task
// it comes too late for that and waits for the next tick. There it still gets its run, although
// its window of 1 ms from 33 has passed at 66.
TEST_F(SchedulerTest, DelayZeroTimeTaskFromATimeTaskRunsInTheSameTick) {
    struct Case {
        int32_t schedulerType;
        Runs firstTick, secondTick;
    } cases[] = {
        {TaskInfo::Type::Time, {"outer@1", "inner@1"}, {}},
        {TaskInfo::Type::Frame, {"outer@1"}, {"inner@2"}},
    };
    for (const Case& c : cases) {
        test::FakeClock localClock;
        ClientScheduler local(localClock);
        localClock.Start();
        std::vector<std::string> localRuns;
        auto* inner = new RecordingTask("inner", localRuns);
        auto* outer = new RecordingTask("outer", localRuns);
        outer->action = [&] {
            local.ScheduleTask(TaskInfo::Type::Time, inner, 25, localClock.GetCurrentTime(), 1, 1, 0, nullptr,
                               true, false);
        };
        local.ScheduleTask(c.schedulerType, outer, 25, 1, 1, 1, 0, nullptr, true, false);
        for (const Runs& expected : {c.firstTick, c.secondTick}) {
            localRuns.clear();
            localClock.Tick(33);
            local.ExecuteTick();
            EXPECT_EQ(localRuns, expected);
        }
    }
}

// Due times wrap with the clock: start + 50 comes out as 9. As plain numbers 9 is less than start
// + 30, although it lies 20 ms ahead, so a simple comparison would take the task for due again at
// once.
TEST_F(SchedulerTest, TimeTasksRunOnAcrossTheClockWrap) {
    const uint32_t start = UINT32_MAX - 40;  // milliseconds, 41 before the clock wraps
    Tick(start);
    struct Case {
        const char* name;
        uint32_t begin, duration, period;
    } cases[] = {
        {"endless", start + 30, 0, 20},     // its next run after the wrap lies at 9
        {"once", start + 50, 1, 1},         // begins at 9, after the wrap
        {"longest", start, 0, UINT32_MAX},  // never due again within the test
    };
    for (const Case& c : cases) {
        auto* task = new RecordingTask(c.name, runs);
        task->action = [&] {
            // Stops a task that comes due over and over within one tick, so the test fails instead
            // of hanging.
            if (runs.size() > 4)
                scheduler.TerminateAllTasks(true);  // a task that runs for ever ends the tick
        };
        EXPECT_TRUE(scheduler.ScheduleTask(TaskInfo::Type::Time, task, 25, c.begin, c.duration, c.period, 0,
                                           nullptr, true, false))
            << c.name;
    }
    EXPECT_EQ(Tick(0), Runs{"longest@2"});
    EXPECT_EQ(Tick(30), Runs{"endless@3"});
    // Both are due at 9. The once task has stood in the list since it was scheduled, while the
    // endless one was put back after its last run, so it follows.
    EXPECT_EQ(Tick(20), (Runs{"once@4", "endless@4"}));
    EXPECT_EQ(Tick(20), Runs{"endless@5"});
    EXPECT_EQ(Tick(20), Runs{"endless@6"});
}

// A duration of 1 makes the record expire with its first run, which triggers the notice. The task
// is not owned, so removedWith can still be read after the tick.
TEST_F(SchedulerTest, NotifyPassesTheUserParameter) {
    RecordingTask task("t", runs);
    scheduler.ScheduleTask(TaskInfo::Type::Frame, &task, 25, 1, 1, 1, 42, nullptr, false, true);
    Tick();
    EXPECT_EQ(task.removedWith, 42);
}

}  // namespace
}  // namespace tavlin

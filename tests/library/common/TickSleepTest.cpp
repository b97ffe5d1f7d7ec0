#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "library/common/ClientScheduler.h"
#include "tests/library/common/FakeClock.h"

namespace tavlin {
namespace {

constexpr uint32_t kPeriod = 33;
constexpr uint32_t kMost = 15;

// A clock whose long waits sleep exactly the periods asked for, unless the test wakes it sooner.
class SleepingClock : public test::FakeClock {
public:
    uint32_t WaitPeriods(uint32_t periods) override {
        asked.push_back(periods);
        const uint32_t passed = wakeAfter != 0 && wakeAfter < periods ? wakeAfter : periods;
        wakeAfter = 0;
        systemTime += passed * GetPeriod();
        return passed;
    }
    // A short wait keeps the pace too.
    void Wait() override {
        ++waits;
        systemTime += GetPeriod();
    }

    std::vector<uint32_t> asked;
    uint32_t wakeAfter = 0;
};

// Records the frames and times it ran at; tells the frames until its work as the test sets them.
class IdleTask : public ITask {
public:
    int32_t Execute(int32_t, uint32_t time, uint32_t frames, int32_t) override {
        ran.push_back({frames, time});
        return 0;
    }
    uint32_t FramesUntilWork() override { return framesUntilWork; }

    std::vector<std::pair<uint32_t, uint32_t>> ran;
    uint32_t framesUntilWork = kNoWork;
};

class TickSleepTest : public ::testing::Test {
protected:
    void SetUp() override {
        clock.SetPeriod(kPeriod);
        clock.Start();
    }
    // One turn of the main loop: asleep until the first tick with work, then the tick.
    void Turn() {
        clock.WaitForNextTick(scheduler.TicksUntilDue(kMost));
        scheduler.ExecuteTick();
    }
    void Schedule(int32_t type, ITask& task, uint32_t begin, uint32_t period, uint32_t duration = 0) {
        ASSERT_TRUE(scheduler.ScheduleTask(type, &task, 25, begin, duration, period, 0, nullptr, false, false));
    }

    SleepingClock clock;
    ClientScheduler scheduler{clock};
};

TEST_F(TickSleepTest, NothingScheduledSleepsTheLongestAndRunsNothing) {
    EXPECT_EQ(scheduler.TicksUntilDue(kMost), kMost);
    IdleTask pump;
    Schedule(ClientScheduler::PresetType::WinMsg, pump, 0, 1);
    EXPECT_EQ(scheduler.TicksUntilDue(kMost), kMost);  // it says it has no work
    for (int i = 0; i < 4; ++i) Turn();
    EXPECT_EQ(clock.asked, (std::vector<uint32_t>{kMost, kMost, kMost, kMost}));
    EXPECT_EQ(clock.GetFrames(), 4 * kMost);  // every period that passed is a frame
    EXPECT_EQ(clock.GetCurrentTime(), 4 * kMost * kPeriod);
    EXPECT_EQ(pump.ran.size(), 4u);  // run once at each wake, not in between
}

TEST_F(TickSleepTest, AFrameTaskWakesTheLoopAtItsOwnFrameNeitherEarlyNorLate) {
    IdleTask every10;
    every10.framesUntilWork = 0;  // work whenever it is due
    Schedule(TaskInfo::Type::Frame, every10, 10, 10);
    for (int i = 0; i < 3; ++i) Turn();
    EXPECT_EQ(clock.asked, (std::vector<uint32_t>{10, 10, 10}));
    ASSERT_EQ(every10.ran.size(), 3u);
    EXPECT_EQ(every10.ran[0].first, 10u);
    EXPECT_EQ(every10.ran[1].first, 20u);
    EXPECT_EQ(every10.ran[2].first, 30u);
}

TEST_F(TickSleepTest, ATimeTaskWakesTheLoopAtTheFirstTickOnOrAfterItsMoment) {
    IdleTask timer;
    timer.framesUntilWork = 0;
    Schedule(TaskInfo::Type::Time, timer, 99, 99);  // every 99 ms: three periods
    Turn();
    EXPECT_EQ(clock.asked.back(), 3u);
    ASSERT_EQ(timer.ran.size(), 1u);
    EXPECT_EQ(timer.ran[0].second, 99u);
    scheduler.TerminateTask(&timer);
    Turn();
    IdleTask late;
    late.framesUntilWork = 0;
    Schedule(TaskInfo::Type::Time, late, clock.GetCurrentTime() + 100, 100);
    Turn();
    EXPECT_EQ(clock.asked.back(), 4u);  // 100 ms is a little over three periods: the fourth tick
    ASSERT_EQ(late.ran.size(), 1u);
    EXPECT_EQ(late.ran[0].second, 264u);  // due at 232, between the ticks at 231 and 264
    EXPECT_EQ(timer.ran.size(), 1u);
}

TEST_F(TickSleepTest, ATaskWithWorkOrThatDoesNotTellKeepsTheLoopTicking) {
    IdleTask busy;
    busy.framesUntilWork = 0;
    Schedule(TaskInfo::Type::Frame, busy, 0, 1);
    EXPECT_EQ(scheduler.TicksUntilDue(kMost), 1u);
    busy.framesUntilWork = 5;  // its next work in five frames
    EXPECT_EQ(scheduler.TicksUntilDue(kMost), 5u);
    busy.framesUntilWork = ITask::kNoWork;
    EXPECT_EQ(scheduler.TicksUntilDue(kMost), kMost);

    class Silent : public ITask {
        int32_t Execute(int32_t, uint32_t, uint32_t, int32_t) override { return 0; }
    } silent;
    Schedule(TaskInfo::Type::Frame, silent, 0, 1);
    EXPECT_EQ(scheduler.TicksUntilDue(kMost), 1u);
}

TEST_F(TickSleepTest, AWakeEndsTheSleepAndTheFramesCountWhatPassed) {
    IdleTask later;
    later.framesUntilWork = 0;
    Schedule(TaskInfo::Type::Frame, later, 12, 1);
    clock.wakeAfter = 3;  // input came during the third period
    Turn();
    EXPECT_EQ(clock.asked.back(), 12u);
    EXPECT_EQ(clock.GetFrames(), 3u);
    EXPECT_TRUE(later.ran.empty());
    Turn();  // the rest of the way
    EXPECT_EQ(clock.asked.back(), 9u);
    ASSERT_EQ(later.ran.size(), 1u);
    EXPECT_EQ(later.ran[0].first, 12u);
}

TEST_F(TickSleepTest, ATerminatedRecordAPausedClockOrNoPeriodTickAtOnce) {
    IdleTask idle;
    int32_t id = 0;
    ASSERT_TRUE(scheduler.ScheduleTask(TaskInfo::Type::Frame, &idle, 25, 0, 0, 1, 0, &id, false, false));
    EXPECT_EQ(scheduler.TicksUntilDue(kMost), kMost);
    scheduler.TerminateTask(id);
    EXPECT_EQ(scheduler.TicksUntilDue(kMost), 1u);  // dropped at the next tick
    Turn();
    EXPECT_EQ(scheduler.TicksUntilDue(kMost), kMost);
    clock.Pause();
    EXPECT_EQ(scheduler.TicksUntilDue(kMost), 1u);
    clock.Resume();
    EXPECT_EQ(scheduler.TicksUntilDue(1), 1u);
}

// The client's sign-in timeout (30 s), ended by the sign-in long before it was due, behind a timer
// due sooner: the loop ticks once to drop it, then sleeps again.
TEST_F(TickSleepTest, ATerminatedRecordBehindOneNotYetDueIsDroppedAtTheNextTick) {
    IdleTask pump, keepAlive, signInTimeout;
    Schedule(TaskInfo::Type::Frame, pump, 0, 1);
    Schedule(TaskInfo::Type::Time, keepAlive, 10000, 10000);
    Schedule(TaskInfo::Type::Time, signInTimeout, 30000, 1, 1);
    EXPECT_EQ(scheduler.TicksUntilDue(kMost), kMost);
    scheduler.TerminateTask(&signInTimeout);
    EXPECT_EQ(scheduler.TicksUntilDue(kMost), 1u);
    Turn();
    EXPECT_EQ(scheduler.GetTaskInfo(&signInTimeout), nullptr);
    EXPECT_EQ(scheduler.TicksUntilDue(kMost), kMost);
    EXPECT_TRUE(signInTimeout.ran.empty());
    EXPECT_TRUE(keepAlive.ran.empty());
}

TEST_F(TickSleepTest, TheOneTickWaitIsTheInjectedClocksOwn) {
    // A clock that overrides only Wait keeps one period a tick, whatever is asked.
    test::FakeClock plain;
    plain.SetPeriod(kPeriod);
    plain.Start();
    plain.systemTime += kPeriod;
    plain.WaitForNextTick(kMost);
    EXPECT_EQ(plain.GetFrames(), 1u);
    EXPECT_EQ(plain.waits, 1);
}

}  // namespace
}  // namespace tavlin

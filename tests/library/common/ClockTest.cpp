#include <gtest/gtest.h>

#include <sys/eventfd.h>
#include <unistd.h>

#include <memory>

#include "library/common/ClientClock.h"
#include "platform/sys/ForeignLoop.h"
#include "platform/win/Display.h"
#include "tests/library/common/FakeClock.h"

namespace tavlin {
namespace {

using test::FakeClock;

TEST(ClockTest, CountsFramesAndMillisecondsSinceStart) {
    FakeClock clock;
    clock.SetPeriod(33);
    EXPECT_EQ(clock.Tick(0), 0u);  // stopped: nothing counted, nothing waited
    EXPECT_EQ(clock.waits, 0);
    ASSERT_TRUE(clock.Start());
    EXPECT_EQ(clock.Tick(33), 33u);
    EXPECT_EQ(clock.Tick(40), 73u);
    EXPECT_EQ(clock.GetFrames(), 2u);
    EXPECT_EQ(clock.waits, 2);
    clock.SetPeriod(10);  // a started clock keeps its period
    EXPECT_EQ(clock.GetPeriod(), 33u);
}

TEST(ClockTest, PauseStopsCountingButKeepsThePace) {
    FakeClock clock;
    clock.SetPeriod(33);
    clock.Start();
    clock.Tick(100);
    clock.Pause();
    EXPECT_EQ(clock.Tick(500), 100u);
    EXPECT_EQ(clock.GetFrames(), 1u);
    EXPECT_EQ(clock.waits, 2);
    clock.Resume();
    EXPECT_EQ(clock.Tick(20), 120u);  // continues from where it stopped
}

TEST(ClockTest, ZeroPeriodNeverWaits) {
    FakeClock clock;
    clock.Start();
    clock.Tick(5);
    EXPECT_EQ(clock.waits, 0);
    EXPECT_EQ(clock.GetFrames(), 1u);
}

class ScriptedClientClock : public ClientClock {
public:
    uint32_t timer = 5000;
    uint32_t interval = 0;

protected:
    uint32_t ReadSystemTimer() override { return timer; }
    uint32_t ReadDebugBreakMinInterval() override { return interval; }
};

TEST(ClientClockTest, LongStopCountsAsOnePeriod) {
    struct Case {
        uint32_t interval;
        uint32_t jump;
        uint32_t expected;
    } cases[] = {
        {0, 10000, 15000},   // off: the real time
        {1000, 500, 5500},   // a jump within the interval
        {1000, 1001, 5033},  // a longer one: start time + previous time 0 + one period
    };
    for (const Case& c : cases) {
        ScriptedClientClock clock;
        clock.interval = c.interval;
        clock.SetPeriod(33);
        ASSERT_TRUE(clock.Start());  // the first call compares with itself
        clock.timer += c.jump;
        EXPECT_EQ(clock.GetSystemTime(), c.expected) << c.interval << ' ' << c.jump;
    }
}

// A display whose input is an event descriptor: each read of it is an echo of our own requests or not,
// as the test says.
class EchoDisplay : public win::DisplayBackend {
public:
    EchoDisplay(int input, bool quiet, int* polls) : mInput(input), mQuiet(quiet), mPolls(polls) {}
    std::string Name() const override { return "echo"; }
    win::SIZE ScreenSize() const override { return {640, 480}; }
    int InputFd() override { return mInput; }
    bool PollQuiet() override {
        uint64_t value = 0;
        ++*mPolls;
        return ::read(mInput, &value, sizeof value) == sizeof value && mQuiet;
    }

private:
    int mInput;
    bool mQuiet;
    int* mPolls;
};

// An idle sleep woken by the display's answers to our own requests sleeps on through the periods it
// was asked for; other input, or a wake from another thread, ends it at the next period.
TEST(ClientClockTest, AnIdleSleepSleepsThroughTheDisplaysEchoesOnly) {
    struct Case {
        const char* name;
        bool quiet;
        bool input;  // else a wake from another thread
        uint32_t periods;
        bool through;
        int polls;
    } cases[] = {
        {"echo", true, true, 3, true, 1},
        {"input", false, true, 1000, false, 1},
        {"wake", true, false, 1000, false, 0},
    };
    for (const Case& c : cases) {
        const int input = eventfd(c.input ? 1 : 0, EFD_CLOEXEC | EFD_NONBLOCK);
        ASSERT_GE(input, 0);
        int polls = 0;
        win::UseDisplayBackend(std::make_unique<EchoDisplay>(input, c.quiet, &polls));
        sys::TakeLoopWake();  // one that posts of earlier tests left
        if (!c.input) sys::WakeForeignLoop();
        ClientClock clock(true);
        clock.SetPeriod(10);
        ASSERT_TRUE(clock.Start());
        const uint32_t passed = clock.WaitPeriods(c.periods);
        if (c.through)
            EXPECT_GE(passed, c.periods) << c.name;
        else
            EXPECT_LT(passed, c.periods) << c.name;
        EXPECT_EQ(polls, c.polls) << c.name;
        clock.Stop();
        win::UseDisplayBackend(win::CreateHeadlessBackend());
        ::close(input);
    }
}

}  // namespace
}  // namespace tavlin

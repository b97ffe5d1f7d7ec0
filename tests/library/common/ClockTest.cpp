#include <gtest/gtest.h>

#include "library/common/ClientClock.h"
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

}  // namespace
}  // namespace tavlin

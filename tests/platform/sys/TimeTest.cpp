#include <gtest/gtest.h>

#include <sys/eventfd.h>
#include <unistd.h>

#include "platform/sys/PeriodicTimer.h"
#include "platform/sys/Time.h"

namespace sys {
namespace {

TEST(TimeTest, MillisecondsWrapAt32Bits) {
    EXPECT_EQ(WrapMilliseconds(0xFFFFFFFFull), 0xFFFFFFFFu);
    EXPECT_EQ(WrapMilliseconds(0x100000005ull), 5u);
    // Differences across the wrap stay right in unsigned arithmetic.
    EXPECT_EQ(WrapMilliseconds(0x100000005ull) - WrapMilliseconds(0xFFFFFFF0ull), 21u);
}

TEST(TimeTest, CounterIsMonotonicInNanoseconds) {
    EXPECT_EQ(QueryPerformanceFrequency(), 1000000000);
    int64_t first = QueryPerformanceCounter();
    EXPECT_LE(first, QueryPerformanceCounter());
}

TEST(PeriodicTimerTest, WaitsOnlyWhileArmed) {
    PeriodicTimer timer;
    EXPECT_FALSE(timer.Wait());  // never armed: would never be signalled
    ASSERT_TRUE(timer.Set(0, 3600000));
    EXPECT_TRUE(timer.Wait());  // due at once
    timer.Cancel();
    EXPECT_FALSE(timer.IsSet());
    EXPECT_FALSE(timer.Wait());
}

TEST(PeriodicTimerTest, OneShotDisarmsAfterItsSignal) {
    PeriodicTimer timer;
    ASSERT_TRUE(timer.Set(0, 0));
    EXPECT_TRUE(timer.Wait());
    EXPECT_FALSE(timer.IsSet());
    EXPECT_FALSE(timer.Wait());
}

// The long wait counts every expiration it slept through; a readable wake descriptor ends it at once
// when one passed already (the first is due at once), never after the periods asked for.
TEST(PeriodicTimerTest, WaitingPeriodsCountsThemAndAWakeEndsTheWait) {
    PeriodicTimer timer;
    EXPECT_EQ(timer.WaitPeriods(5, {}), 0u);  // not armed
    ASSERT_TRUE(timer.Set(0, 1));
    EXPECT_GE(timer.WaitPeriods(3, {}), 3u);

    const int wake = eventfd(1, EFD_CLOEXEC | EFD_NONBLOCK);  // readable
    ASSERT_GE(wake, 0);
    ASSERT_TRUE(timer.Set(0, 20000));
    const uint32_t passed = timer.WaitPeriods(1000, {-1, wake});
    EXPECT_GE(passed, 1u);
    EXPECT_LT(passed, 1000u);
    close(wake);
}

// Woken before the first expiration, the long wait goes on to it; the sleep returns at once with none.
TEST(PeriodicTimerTest, ASleepWokenBetweenExpirationsCountsNone) {
    const int wake = eventfd(1, EFD_CLOEXEC | EFD_NONBLOCK);  // readable
    ASSERT_GE(wake, 0);
    PeriodicTimer timer;
    ASSERT_TRUE(timer.Set(60000, 60000));
    EXPECT_EQ(timer.SleepPeriods(1000, {wake}), 0u);
    ASSERT_TRUE(timer.Set(1, 60000));
    EXPECT_EQ(timer.WaitPeriods(1000, {wake}), 1u);
    close(wake);
}

}  // namespace
}  // namespace sys

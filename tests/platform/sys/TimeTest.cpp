#include <gtest/gtest.h>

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

}  // namespace
}  // namespace sys

#include <gtest/gtest.h>

#include "library/common/IntervalGuard.h"

namespace tavlin {
namespace {

class IntervalGuardTest : public ::testing::Test {
protected:
    uint32_t mTime = 1000;
    IntervalGuard mGuard{[this] { return mTime; }};
};

TEST_F(IntervalGuardTest, RefusesWithinTheIntervalOfTheLastAcceptedAction) {
    EXPECT_FALSE(mGuard.IsTooSoon(500));  // first use, at construction time
    mTime += 200;
    EXPECT_TRUE(mGuard.IsTooSoon(500));
    mTime += 400;  // 600 ms after the last accepted time
    EXPECT_FALSE(mGuard.IsTooSoon(500));
    mTime += 500;  // the bound itself is still too soon
    EXPECT_TRUE(mGuard.IsTooSoon(500));
}

TEST_F(IntervalGuardTest, FirstUseKeepsTheConstructionTime) {
    mTime += 100;
    EXPECT_FALSE(mGuard.IsTooSoon(500));
    mTime += 350;  // 450 ms after construction
    EXPECT_TRUE(mGuard.IsTooSoon(500));
}

TEST_F(IntervalGuardTest, ARestartedClockIsAccepted) {
    EXPECT_FALSE(mGuard.IsTooSoon(500));
    mTime = 10;
    EXPECT_FALSE(mGuard.IsTooSoon(500));
    mTime = 300;
    EXPECT_TRUE(mGuard.IsTooSoon(500));
}

TEST(IntervalGuardEdgeTest, NoOverflowNearTheEndOfTheClock) {
    uint32_t time = 0xFFFFFF00u;
    IntervalGuard guard([&time] { return time; });
    guard.IsTooSoon(500);
    time = 0xFFFFFFF0u;
    EXPECT_TRUE(guard.IsTooSoon(500));
}

}  // namespace
}  // namespace tavlin

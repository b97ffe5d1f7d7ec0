/*
 * Checks how the next idle animation is chosen, how failed preloads are asked for again, and how
 * long a start holds. Ids begin as pending, become ready through OnPreloadDone, and only ready
 * ones are picked. Seeds are fixed and times are passed in as plain numbers, so no test waits on a
 * clock.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "library/client/desktop/IdlePlayerInfo.h"
#include "library/common/Random.h"
#include "tests/library/common/LogCapture.h"

namespace tavlin {
namespace {

constexpr int32_t kBasic = 11;
constexpr int32_t kWave = 12;
constexpr int32_t kWalk = 13;

// The ids of `rounds` picks as one text, e.g. "11 11 11 12".
std::string Picks(IdlePlayerInfo& info, int rounds, const IdleRepeatRange& range = {}, int32_t seed = 7) {
    // One generator serves the whole run, and the object keeps its repeat count between picks, so
    // a second call on the same object would continue the sequence.
    Random random(seed);
    std::string text;
    for (int i = 0; i < rounds; ++i) {
        text += (i ? " " : "") + std::to_string(info.NextIdleAnimation(random, range));
    }
    return text;
}

TEST(IdlePlayerInfoTest, BasicRepeatsFourOrFiveTimesThenOneExtra) {
    IdlePlayerInfo info(1000, kBasic, {kWave, kWalk});
    info.OnPreloadDone({kBasic, kWave, kWalk});
    Random random(7);
    int run = 0;
    int extras = 0;
    for (int i = 0; i < 200; ++i) {
        const int32_t id = info.NextIdleAnimation(random, {});
        if (id == kBasic) {
            ++run;
            continue;
        }
        EXPECT_TRUE(id == kWave || id == kWalk) << id;
        EXPECT_TRUE(run == 4 || run == 5) << "run of " << run << " before pick " << i;
        run = 0;
        ++extras;
    }
    // The longest cycle is five basic picks and one extra, so 200 picks hold at least 33 full
    // cycles.
    EXPECT_GE(extras, 30);
}

TEST(IdlePlayerInfoTest, PicksByWhatIsReady) {
    struct Case {
        const char* name;
        std::vector<int32_t> ready;
        int rounds;
        std::string expected;
    } cases[] = {
        {"only the basic one repeats endlessly", {kBasic}, 10, "11 11 11 11 11 11 11 11 11 11"},
        {"nothing ready plays nothing", {}, 3, "0 0 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IdlePlayerInfo info(1000, kBasic, {kWave, kWalk});
        info.OnPreloadDone(c.ready);
        EXPECT_EQ(Picks(info, c.rounds), c.expected);
    }
    IdlePlayerInfo info(1000, kBasic, {kWave, kWalk});
    // With the basic id still pending, the picks come from the extras alone, and 50 of them are
    // enough to see both.
    info.OnPreloadDone({kWave, kWalk});
    Random random(3);
    std::set<int32_t> seen;
    for (int i = 0; i < 50; ++i) {
        const int32_t id = info.NextIdleAnimation(random, {});
        EXPECT_NE(id, kBasic);
        seen.insert(id);
    }
    EXPECT_EQ(seen, (std::set<int32_t>{kWave, kWalk}));
}

TEST(IdlePlayerInfoTest, EqualBoundsMakeTheMinimumTheThreshold) {
    IdlePlayerInfo info(1000, kBasic, {kWave});
    info.OnPreloadDone({kBasic, kWave});
    // A threshold of 2 gives three basic picks before the extra. Equal bounds and a single extra
    // leave nothing to chance, so the seed doesn't matter.
    EXPECT_EQ(Picks(info, 10, {2, 2}), "11 11 11 12 11 11 11 12 11 11");
}

TEST(IdlePlayerInfoTest, InterpropIdleIdIsTheReadyBasicOne) {
    IdlePlayerInfo info(1000, kBasic, {kWave});
    EXPECT_EQ(info.GetInterpropIdleId(), 0);
    info.OnPreloadDone({kBasic});
    EXPECT_EQ(info.GetInterpropIdleId(), kBasic);
}

TEST(IdlePlayerInfoTest, DoneIgnoresIdsNotPendingAndKeepsCompletionOrder) {
    // A basic id of 0 means none and doesn't become pending.
    IdlePlayerInfo info(1000, 0, {kWave, kWalk});
    EXPECT_EQ(info.mPendingIds, (std::set<int32_t>{kWave, kWalk}));
    // 99 was never pending, and the second kWalk no longer is, so kWalk becomes ready just once.
    info.OnPreloadDone({kWalk, 99, kWalk});
    info.OnPreloadDone({kWave});
    EXPECT_EQ(info.mReadyIds, (std::vector<int32_t>{kWalk, kWave}));
    EXPECT_TRUE(info.mPendingIds.empty());
}

TEST(IdlePlayerInfoTest, FailedPreloadIsAskedAgainFiveTimesThenGivenUp) {
    test::LogCapture log;
    IdlePlayerInfo info(1000, kBasic, {kWave});
    info.OnPreloadDone({kBasic});
    uint32_t now = 5000;
    std::vector<uint32_t> asked;
    info.OnPreloadFailed({kWave}, now);
    // The wait starts at 1000 ms and doubles: 5000 + 1000 = 6000, + 2000 = 8000, up to + 16000 =
    // 36000. The sixth failure gives the id up. Another doubling would fall due at 68000, inside
    // the loop's range, so its absence is really tested.
    for (; now < 100000; now += 100) {
        for (int32_t id : info.TakeDueRetries(now)) {
            EXPECT_EQ(id, kWave);
            asked.push_back(now);
            info.OnPreloadFailed({id}, now);  // the retry fails too
        }
    }
    EXPECT_EQ(asked, (std::vector<uint32_t>{6000, 8000, 12000, 20000, 36000}));
    EXPECT_EQ(info.mPendingIds.count(kWave), 0u);
    EXPECT_TRUE(log.Has(LogLevel::Error, "given up"));
    // The basic one plays on.
    EXPECT_EQ(Picks(info, 3), "11 11 11");
}

TEST(IdlePlayerInfoTest, RetryThatSucceedsMakesTheIdReady) {
    IdlePlayerInfo info(1000, kBasic, {kWave});
    info.OnPreloadFailed({kWave, 99}, 0);
    EXPECT_TRUE(info.TakeDueRetries(999).empty());
    EXPECT_EQ(info.TakeDueRetries(1000), (std::vector<int32_t>{kWave}));
    // A retry is handed out once. After that the id waits for a done or failed call, however late
    // it gets.
    EXPECT_TRUE(info.TakeDueRetries(5000).empty());
    info.OnPreloadDone({kWave});
    EXPECT_TRUE(info.IsReady(kWave));
}

TEST(IdlePlayerInfoTest, RetryDueAcrossTheClockWrap) {
    IdlePlayerInfo info(1000, kBasic, {});
    // Due 1000 ms later, which wraps to 0x2E8. At 0xFFFFFFF0 only 240 ms have passed, though a
    // plain comparison with 0x2E8 would call it due. At 0x400 it is 1280 ms.
    info.OnPreloadFailed({kBasic}, 0xFFFFFF00u);
    EXPECT_TRUE(info.TakeDueRetries(0xFFFFFFF0u).empty());
    EXPECT_EQ(info.TakeDueRetries(0x00000400u), (std::vector<int32_t>{kBasic}));
}

TEST(IdlePlayerInfoTest, TheLastStartHoldsByDifferenceAcrossTheWrapOfTheMillisecondCount) {
    struct Case {
        const char* name;
        bool started;
        uint32_t lastStart, pause, now;
        bool held;
    } cases[] = {
        {"never started, at time 0", false, 0, 0, 0, false},
        {"the same millisecond", true, 100, 0, 100, true},
        {"the next millisecond", true, 100, 0, 101, false},
        {"inside the pause", true, 100, 50, 150, true},
        {"after the pause", true, 100, 50, 151, false},
        {"wrapped after the start", true, 0xFFFFFFF0u, 0, 5, false},
        {"wrapped inside the pause", true, 0xFFFFFFF0u, 50, 0x20, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IdlePlayerInfo info(1000, kBasic, {});
        info.mPause = c.pause;
        if (c.started) info.MarkStarted(c.lastStart);
        EXPECT_EQ(info.IsHeld(c.now), c.held);
    }
}

}  // namespace
}  // namespace tavlin

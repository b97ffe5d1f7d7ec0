/*
 * Drives the step lists built by MovementWndStateBuilder against a window that records what is
 * done to it, and checks alphas, positions and update counts. Time comes only from the
 * milliseconds handed to Update on the current step, which moves the builder on by itself when the
 * step is done. Steps are told apart by pointer: a test builds a list, Remember notes its steps in
 * order, and Index looks the current one up, so Index and RunUntil need Remember after a build.
 * Options reach the builder through a real ini file in a temporary folder.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "library/client/desktop/MovementWndStateBuilder.h"
#include "library/client/ui/TransparentFrameWnd.h"
#include "library/common/IniConfig.h"
#include "library/common/LayoutKeys.h"
#include "tests/support/TempFolder.h"

namespace tavlin {
namespace {

// A window that records what the steps do to it.
class RecordingWnd : public MovementWndBase {
public:
    void SetAlpha(float percent) override {
        alpha = percent;
        alphas.push_back(percent);
    }
    float GetAlpha() override { return alpha; }
    void MoveTo(win::POINT point) override {
        position = point;
        ++moves;
    }
    win::POINT GetPosition() override { return position; }

    float alpha = 0;
    std::vector<float> alphas;
    // Rises are measured from here. Moving up lowers y, so one pixel up is 399.
    win::POINT position{500, 400};
    int moves = 0;
};

class MovementWndStateTest : public ::testing::Test {
protected:
    // The options read from a system file with the given "ConstOption" lines.
    LayoutKeys Keys(const std::string& lines) {
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before IniConfig opens it. Each call replaces the earlier content.
        std::ofstream(mPath) << "[ConstOption]\n" << lines;
        IniConfig ini(mPath.string());
        return LayoutKeys(ini);
    }

    // Updates until the builder reaches the step at `index`; the number of updates it took.
    int RunUntil(size_t index, uint32_t ms, int limit = 100000) {
        for (int n = 1; n <= limit; ++n) {
            mBuilder.GetCurrentState()->Update(ms);
            if (Index() == index) {
                return n;
            }
        }
        // -1 marks a step not reached within the limit, so a stuck list fails the test instead of
        // hanging it.
        return -1;
    }

    // The position of the current step, counted by walking a copy of the list.
    size_t Index() const {
        const MovementWndState* current = mBuilder.GetCurrentState();
        // A null step gives kOver. It is checked first because Remember also stores the closing
        // null, which would otherwise be found as an ordinary index.
        return current == nullptr ? kOver : std::find(mSteps.begin(), mSteps.end(), current) - mSteps.begin();
    }

    // Remembers the steps of the list just built.
    void Remember() {
        mSteps.clear();
        // Next walks the list without updating any step, so the window is untouched when Init puts
        // the builder back on the first step.
        for (size_t i = 0; i < 8; ++i) {
            mSteps.push_back(mBuilder.GetCurrentState());
            if (!mSteps.back()) {
                break;
            }
            mBuilder.Next();
        }
        mBuilder.Init();
    }

    static constexpr size_t kOver = 99;
    test::TempFolder mTemp{"tavlin_movement"};
    // Initialised from mTemp, so it has to be declared after it.
    std::filesystem::path mPath = mTemp.File("movement.ini");
    RecordingWnd mWnd;
    MovementWndStateBuilder mBuilder{&mWnd};
    std::vector<const MovementWndState*> mSteps;
};

TEST_F(MovementWndStateTest, FadeInTakesOneExtraUpdateAndEndsOnTarget) {
    mBuilder.BuildForBubbleWnd(Keys(""), 50.0f);
    Remember();
    // The first update only sets 0, then each 10 ms adds 3. The 34th update gives 99; the 35th
    // would give 102, is cut to 100 and ends the step.
    EXPECT_EQ(RunUntil(1, 10), 35);
    ASSERT_EQ(mWnd.alphas.size(), 35u);
    for (size_t i = 0; i < 34; ++i) {
        EXPECT_FLOAT_EQ(mWnd.alphas[i], 3.0f * i) << i;
    }
    EXPECT_FLOAT_EQ(mWnd.alphas.back(), 100.0f);
    // The rise starts on the 36th update.
    mBuilder.GetCurrentState()->Update(30);
    EXPECT_EQ(mWnd.position.y, 399);
}

TEST_F(MovementWndStateTest, RiseMovesExactlyItsLengthInWholePixelsAndSwingsNarrowly) {
    mBuilder.BuildForBubbleWnd(Keys(""), 50.0f);
    Remember();
    mBuilder.Next();
    const win::POINT start = mWnd.position;
    int updates = 0;
    while (Index() == 1 && updates < 10000) {
        mBuilder.GetCurrentState()->Update(25);
        EXPECT_LE(std::abs(mWnd.position.x - start.x), 2);
        ++updates;
    }
    EXPECT_EQ(Index(), 2u);
    EXPECT_EQ(start.y - mWnd.position.y, 50);
    EXPECT_EQ(updates, 51);  // one pixel an update, ended by the first update past the length
}

TEST_F(MovementWndStateTest, MovingLengthZeroEndsWithoutMoving) {
    mBuilder.BuildForBubbleWnd(Keys(""), 0.0f);
    Remember();
    mBuilder.Next();
    // One millisecond is enough: with no way to go, the step ends on its first update without
    // calling MoveTo.
    mBuilder.GetCurrentState()->Update(1);
    EXPECT_EQ(Index(), 2u);
    EXPECT_EQ(mWnd.moves, 0);
}

TEST_F(MovementWndStateTest, EndlessHoldEndsAfterShorterHoldingTime) {
    mBuilder.BuildForPetMessageWnd(600.0f);
    Remember();
    mBuilder.Next();
    for (int i = 0; i < 1000; ++i) {
        mBuilder.GetCurrentState()->Update(0xFFFFFFFFu);
    }
    EXPECT_EQ(Index(), 1u);
    // The new time does not switch the step by itself. The time already held counts against it, so
    // the next update ends the hold even though it brings 0 ms.
    mBuilder.SetHoldingTime(5000);
    EXPECT_EQ(Index(), 1u);
    mBuilder.GetCurrentState()->Update(0);
    EXPECT_EQ(Index(), 2u);
}

TEST_F(MovementWndStateTest, ResetHoldingRestartsTheHold) {
    mBuilder.BuildForChatTargetButton(Keys(""));
    Remember();
    mBuilder.Next();
    mBuilder.GetCurrentState()->Update(1400);
    // Without the reset the two updates would add up to 2800 ms and end the hold. After it only
    // the second 1400 counts, and 101 more make 1501, which is past the end.
    mBuilder.ResetHolding();
    mBuilder.GetCurrentState()->Update(1400);
    EXPECT_EQ(Index(), 1u);
    mBuilder.GetCurrentState()->Update(101);
    EXPECT_EQ(Index(), 2u);
}

// The new length is stored in each step but not after the end, where 50 stays. Only a hold goes
// back to the rise, and only for a changed length: 80 against 50 goes back, 50 against 50 stays.
TEST_F(MovementWndStateTest, SetMovingLengthByCurrentStep) {
    struct Case {
        const char* name;
        size_t current;  // 0 fade in, 1 rising, 2 holding, 3 fading out, kOver after the end
        float length;
        size_t expectedCurrent;
        int expectedLength;  // of the rise, read back by running it from scratch
    } cases[] = {
        {"after the end", kOver, 80, kOver, 50},
        {"fading in", 0, 80, 0, 80},
        {"rising", 1, 80, 1, 80},
        {"holding", 2, 80, 1, 80},
        {"fading out", 3, 80, 3, 80},
        {"holding, same length", 2, 50, 2, 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingWnd wnd;
        MovementWndStateBuilder builder(&wnd);
        builder.BuildForBubbleWnd(Keys(""), 50.0f);
        // kOver is far larger than the list, so in that case the null check ends the walk with the
        // builder past its last step.
        for (size_t i = 0; i < c.current && builder.GetCurrentState(); ++i) {
            builder.Next();
        }
        const MovementWndState* before = builder.GetCurrentState();
        builder.SetMovingLength(c.length);
        const MovementWndState* after = builder.GetCurrentState();
        // Compared by address, since this builder is local and Index knows only the steps of the
        // fixture's builder.
        if (c.expectedCurrent == c.current) {
            EXPECT_EQ(after, before);
        } else {
            EXPECT_NE(after, before);
        }
        // The stored length: run the rise from its start on a fresh window.
        builder.Init();
        builder.Next();
        const win::POINT start = wnd.position;
        // The cast gives null as soon as another step takes over or the list ends, which stops the
        // run.
        for (int n = 0; n < 10000 && dynamic_cast<MovementWndMoving*>(builder.GetCurrentState()); ++n) {
            builder.GetCurrentState()->Update(10);
        }
        EXPECT_EQ(start.y - wnd.position.y, c.expectedLength);
    }
}

TEST_F(MovementWndStateTest, HoldBringsTheRiseBackToTheNewLength) {
    mBuilder.BuildForBubbleWnd(Keys(""), 50.0f);
    Remember();
    mBuilder.Next();
    const int startY = mWnd.position.y;
    RunUntil(2, 10);
    // The window already stands 50 pixels up, so the resumed rise adds only the missing 20 to make
    // 70 from the first start.
    mBuilder.SetMovingLength(70.0f);
    EXPECT_EQ(Index(), 1u);
    RunUntil(2, 10);
    EXPECT_EQ(startY - mWnd.position.y, 70);
}

TEST_F(MovementWndStateTest, JumpToFadeOutThatNeverRanSnapsToItsStart) {
    mBuilder.BuildForPetMessageWnd(600.0f);
    Remember();
    mBuilder.GetCurrentState()->Update(10);
    mBuilder.GetCurrentState()->Update(10);
    EXPECT_FLOAT_EQ(mWnd.alpha, 6.0f);
    mBuilder.JumpToFadeOut();
    EXPECT_EQ(Index(), 2u);
    // This fade out has not run yet, so its first update sets its own start of 100 instead of
    // going on from 6. The next one takes off 6.
    mBuilder.GetCurrentState()->Update(10);
    EXPECT_FLOAT_EQ(mWnd.alpha, 100.0f);
    mBuilder.GetCurrentState()->Update(10);
    EXPECT_FLOAT_EQ(mWnd.alpha, 94.0f);
    // The fade in ran already: it goes on from the window's alpha.
    mBuilder.JumpToFadeIn();
    // 94 plus 6 reaches 100 in a single update, which also ends the fade in.
    mBuilder.GetCurrentState()->Update(10);
    EXPECT_FLOAT_EQ(mWnd.alpha, 100.0f);
    EXPECT_EQ(Index(), 1u);
}

// Number of 10 ms updates a list's first fade takes, the snap included.
int FadeUpdates(MovementWndStateBuilder& builder) {
    // Needs a current step to begin with. When the last step ends, the current step turns null,
    // which also differs from first, so a fade out is counted the same way.
    for (int n = 1; n <= 100000; ++n) {
        MovementWndState* first = builder.GetCurrentState();
        first->Update(10);
        if (builder.GetCurrentState() != first) {
            return n;
        }
    }
    return -1;
}

// The counts follow from the velocity: 200 gives 2 per 10 ms, so 50 updates and the snap make 51;
// 1000 gives 10 per update, so 10 and the snap make 11. The default's 35 fits 3 per update, 34 and
// the snap.
TEST_F(MovementWndStateTest, VelocitiesFromTheOptions) {
    struct Case {
        const char* name;
        std::string lines;
        int fadeInUpdates;
        int fadeOutUpdates;
    } bubble[] = {
        {"defaults", "", 35, 35},
        {"fade in 200 gives fade out 200", "BUBBLE_WND_FADE_IN_VELOCITY=200\n", 51, 51},
        {"fade out on its own", "BUBBLE_WND_FADE_OUT_VELOCITY=1000\n", 35, 11},
        {"zero takes the default", "BUBBLE_WND_FADE_IN_VELOCITY=0\n", 35, 35},
        {"negative takes the default", "BUBBLE_WND_FADE_OUT_VELOCITY=-5\n", 35, 35},
    };
    for (const Case& c : bubble) {
        SCOPED_TRACE(c.name);
        RecordingWnd wnd;
        MovementWndStateBuilder builder(&wnd);
        builder.BuildForBubbleWnd(Keys(c.lines), 50.0f);
        EXPECT_EQ(FadeUpdates(builder), c.fadeInUpdates);
        builder.JumpToFadeOut();
        EXPECT_EQ(FadeUpdates(builder), c.fadeOutUpdates);
    }
    // The chat target button's fade out does not follow its fade in.
    RecordingWnd wnd;
    MovementWndStateBuilder button(&wnd);
    button.BuildForChatTargetButton(Keys("CHAT_TARGET_BUTTON_FADE_IN_VELOCITY=200\n"));
    EXPECT_EQ(FadeUpdates(button), 51);
    button.JumpToFadeOut();
    // 18 fits 6 per update: 100 / 6 rounds up to 17, plus the snap. A fade out that followed the
    // 200 would take 51.
    EXPECT_EQ(FadeUpdates(button), 18);
}

TEST_F(MovementWndStateTest, ZeroRiseVelocityTakesTheDefault) {
    mBuilder.BuildForBubbleWnd(Keys("BUBBLE_WND_MOVING_VELOCITY=0\n"), 50.0f);
    Remember();
    mBuilder.Next();
    // At 25 ms the default makes one pixel per update, 50 in all, plus the ending update. A
    // velocity really used as 0 would not arrive, and RunUntil would return -1.
    EXPECT_EQ(RunUntil(2, 25, 1000), 51);
}

TEST_F(MovementWndStateTest, ZeroPetVelocityTakesTheDefault) {
    mBuilder.BuildForPetMessageWnd(0.0f);
    EXPECT_EQ(FadeUpdates(mBuilder), 18);
}

}  // namespace
}  // namespace tavlin

/*
 * Checks the fading prompt box against a clock that the tests set by hand. Advance moves that
 * clock and pumps messages, which lets due timers fire, so display time and fade steps can be
 * checked to the millisecond. A box deletes itself when it closes; the tests therefore follow its
 * life through gAlive, which CountedBox keeps, and must not touch the pointer once the count has
 * dropped.
 */
#include "library/client/ui/PromptBox.h"

#include <gtest/gtest.h>

#include "library/common/Helper.h"
#include "platform/ui/Constants.h"
#include "platform/win/Constants.h"
#include "platform/win/Display.h"
#include "platform/win/Window.h"
#include "tests/support/MessagePump.h"

namespace {

using tavlin::PromptBox;

int gAlive = 0;

class CountedBox : public PromptBox {
public:
    CountedBox() { ++gAlive; }
    ~CountedBox() override { --gAlive; }
};

class PromptBoxTest : public ::testing::Test {
protected:
    void SetUp() override {
        win::UseDisplayBackend(win::CreateHeadlessBackend(800, 600));
        win::SetTimeSource([this] { return mNow; });
        gAlive = 0;
    }
    void TearDown() override {
        for (win::HWND hwnd : win::GetTopLevelWindows()) win::DestroyWindow(hwnd);
        // Pumps without moving the clock, while the time source is still in place. That source
        // captures this fixture, so it has to be removed before the fixture ends.
        Advance(0);
        win::SetTimeSource({});
        ui::SetHeadlessModalLoops(false);
    }
    void Advance(win::DWORD milliseconds) {
        mNow += milliseconds;
        tavlin::test::PumpMessages();
    }
    CountedBox* Show(uint32_t displayMilliseconds) {
        CountedBox* box = new CountedBox;
        EXPECT_TRUE(box->Popup("notice", nullptr, false, displayMilliseconds));
        box->ShowWindow(win::SW_SHOWNOACTIVATE);
        return box;
    }

    win::DWORD mNow = 1000;
};

TEST(PromptBoxSize, WidthIsTheTextPlus80AndAtLeast260) {
    // 100 + 80 = 180 is raised to the minimum of 260, while 300 + 80 = 380 stands.
    EXPECT_EQ(PromptBox::BoxWidth(100), 260);
    EXPECT_EQ(PromptBox::BoxWidth(300), 380);
}

TEST_F(PromptBoxTest, BoxIs60HighAndAsWideAsItsText) {
    CountedBox* box = Show(1000);
    const win::RECT rect = box->GetWindowRect();
    EXPECT_EQ(rect.Height(), 60);
    EXPECT_EQ(rect.Width(), 260);
    EXPECT_NE(win::GetWindowLongPtr(box->GetSafeHwnd(), win::GWL_EXSTYLE) & win::WS_EX_LAYERED, 0);
}

TEST_F(PromptBoxTest, FadesInTenMillisecondStepsAndClosesOnThe25thTick) {
    CountedBox* box = Show(500);
    Advance(490);
    EXPECT_FALSE(box->IsFading());
    Advance(10);
    ASSERT_TRUE(box->IsFading());
    EXPECT_EQ(box->GetAlpha(), 250);
    // The fade opens at 250 and loses 10 every 10 ms. The loop covers the 24 ticks from 240 down
    // to 10; the 25th would reach 0 and closes the box instead.
    for (int32_t expected = 240; expected >= 10; expected -= 10) {
        Advance(10);
        // An assertion that ends the test, because reading alpha from a box that has deleted
        // itself would be invalid.
        ASSERT_EQ(gAlive, 1);
        EXPECT_EQ(box->GetAlpha(), expected);
    }
    Advance(10);
    EXPECT_EQ(gAlive, 0);
}

TEST_F(PromptBoxTest, OwnersControlTheFade) {
    CountedBox* box = Show(1000);
    EXPECT_TRUE(box->StartFadeOut());
    Advance(10);
    // A second request during a fade is turned down and leaves alpha at 240 rather than starting
    // over.
    EXPECT_FALSE(box->StartFadeOut());
    EXPECT_EQ(box->GetAlpha(), 240);
    box->Close();
    EXPECT_EQ(gAlive, 0);

    box = Show(1000);
    // With this flag off neither a click, IDCANCEL nor WM_CLOSE takes the box down; switching it
    // on takes effect at the next click.
    box->mCloseOnClick = false;
    box->SendMessage(win::WM_LBUTTONDOWN, 0, 0);
    EXPECT_FALSE(box->IsFading());
    box->SendMessage(win::WM_COMMAND, ui::IDCANCEL, 0);
    box->SendMessage(win::WM_CLOSE, 0, 0);
    Advance(0);
    EXPECT_EQ(gAlive, 1);
    box->mCloseOnClick = true;
    box->SendMessage(win::WM_LBUTTONDOWN, 0, 0);
    EXPECT_TRUE(box->IsFading());
}

// A note shown for its reading time: up for three seconds, gone on a click.
TEST_F(PromptBoxTest, ANoteForItsReadingTimeStaysThreeSecondsAndAClickDismissesIt) {
    CountedBox* box = Show(tavlin::Helper::NoteMilliseconds("notice"));
    Advance(2999);
    EXPECT_FALSE(box->IsFading());
    Advance(1);
    EXPECT_TRUE(box->IsFading());
    // 30 ticks are more than the 25 a fade needs, so the box is gone by the end.
    for (int i = 0; i < 30; ++i) Advance(10);
    EXPECT_EQ(gAlive, 0);

    box = Show(tavlin::Helper::NoteMilliseconds("notice"));
    Advance(500);
    box->SendMessage(win::WM_LBUTTONDOWN, 0, 0);
    EXPECT_TRUE(box->IsFading());
    for (int i = 0; i < 30; ++i) Advance(10);
    EXPECT_EQ(gAlive, 0);
}

TEST_F(PromptBoxTest, TheLongestDisplayTimeKeepsTheBoxUp) {
    // Added to the start time of 1000 in 32 bits this would wrap round to 999, a moment already
    // past. The box must outlast both a short and a long wait.
    CountedBox* box = Show(0xFFFFFFFF);
    Advance(10);
    Advance(100000);
    EXPECT_FALSE(box->IsFading());
    EXPECT_EQ(gAlive, 1);
}

TEST_F(PromptBoxTest, AModalPromptReturnsWhenItHasFaded) {
    ui::SetHeadlessModalLoops(true);
    // Prompt runs its own message loop and returns after the fade, so Advance cannot be called
    // meanwhile; the clock has to move by itself.
    win::SetTimeSource([this] { return mNow += 10; });  // a timer is due at every look
    PromptBox::Prompt("Assert:mark bug:0x.cpp:1", nullptr, true, 1);
    // The box made inside Prompt is not a CountedBox, so the window list is checked in place of
    // gAlive.
    EXPECT_TRUE(win::GetTopLevelWindows().empty());
}

}  // namespace

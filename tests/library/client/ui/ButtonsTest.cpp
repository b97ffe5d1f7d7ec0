/*
 * Checks a button that repeats its command while held, and a bar that stacks section headers round
 * one open section. The fixture replaces the display with a headless one and the time with mNow,
 * so mouse input and timers run without real waiting. Press() and Advance() drive the buttons, and
 * Parent counts the commands that arrive. The bar is checked by the window places and indexes it
 * reports.
 */
#include <gtest/gtest.h>

#include "library/client/ui/ControlBar.h"
#include "library/client/ui/CursorButton.h"
#include "platform/win/Constants.h"
#include "platform/win/Display.h"
#include "platform/win/Window.h"
#include "tests/support/MessagePump.h"

namespace {

class Parent : public ui::Wnd {
public:
    // Counts commands with id 77, the one the tests give their buttons.
    int commands = 0;

protected:
    bool OnCommand(win::WPARAM wParam, win::LPARAM lParam) override {
        if (win::LOWORD(wParam) == 77) ++commands;
        return ui::Wnd::OnCommand(wParam, lParam);
    }
};

class ButtonsTest : public ::testing::Test {
protected:
    void SetUp() override {
        win::UseDisplayBackend(win::CreateHeadlessBackend(800, 600));
        win::SetTimeSource([this] { return mNow; });
        // Lies at 100,100 on the screen, so a button at 10,10 to 60,40 covers 110,110 to 160,140
        // and the point 120,120 hits it.
        ASSERT_TRUE(mParent.CreateEx(0, "", "", win::WS_POPUP | win::WS_VISIBLE, {100, 100, 400, 400}, nullptr, 0));
        // A second window for releasing the mouse away from the button's parent; 550,150 lies in
        // it.
        ASSERT_TRUE(mOther.CreateEx(0, "", "", win::WS_POPUP | win::WS_VISIBLE, {500, 100, 600, 200}, nullptr, 0));
    }
    void TearDown() override {
        // Lets go of a button that a failed test may have left down.
        win::InjectMouseButton(win::MouseButton::Left, false);
        mParent.DestroyWindow();
        mOther.DestroyWindow();
        Advance(0);
        // The time source captured this fixture and must not outlive it.
        win::SetTimeSource({});
    }
    void Advance(win::DWORD milliseconds) {
        // Moves one millisecond at a time and pumps after each, so a timer fires when it is due
        // and repeats are not merged into one. Step 0 pumps without moving time, which is what
        // Advance(0) is for.
        for (win::DWORD step = 0; step <= milliseconds; step += 1) {
            if (step) ++mNow;
            tavlin::test::PumpMessages();
        }
    }
    void Press(win::POINT at) {
        win::InjectMouseMove(at);
        win::InjectMouseButton(win::MouseButton::Left, true);
        Advance(0);
    }

    win::DWORD mNow = 1000;
    Parent mParent;
    ui::Wnd mOther;
};

TEST_F(ButtonsTest, AContinuousButtonRepeatsWhileHeldOverIt) {
    tavlin::ContinuouslyButton button;
    ASSERT_TRUE(button.Create("", win::WS_VISIBLE, {10, 10, 60, 40}, &mParent, 77));
    Press({120, 120});
    Advance(20);
    win::InjectMouseButton(win::MouseButton::Left, false);
    // After the release no repeat may follow, however long the wait.
    Advance(100);
    EXPECT_EQ(mParent.commands, 1);

    mParent.commands = 0;
    Advance(1000);  // not a double click
    Press({120, 120});
    Advance(100);
    win::InjectMouseButton(win::MouseButton::Left, false);
    Advance(0);
    // One command comes at the press and three repeats in the 100 ms after it; evenly spaced, that
    // means more than 25 and at most 33 ms apart. The release adds none.
    EXPECT_EQ(mParent.commands, 1 + 3);
}

TEST_F(ButtonsTest, SlidingOffPausesTheRepeatAndAReleaseElsewhereEndsIt) {
    tavlin::ContinuouslyButton button;
    ASSERT_TRUE(button.Create("", win::WS_VISIBLE, {10, 10, 60, 40}, &mParent, 77));
    Press({120, 120});
    win::InjectMouseMove({300, 300});
    Advance(100);
    // This one came from the press; while the mouse is off the button, time adds nothing.
    EXPECT_EQ(mParent.commands, 1);
    win::InjectMouseMove({120, 120});
    Advance(40);
    // Back over the button with the mouse still down, the repeat goes on, and 40 ms are enough for
    // one more.
    EXPECT_EQ(mParent.commands, 2);
    win::InjectMouseMove({550, 150});
    win::InjectMouseButton(win::MouseButton::Left, false);
    Advance(20);
    win::InjectMouseMove({120, 120});
    Advance(100);
    // The release happened over the other window, so coming back must not start the repeat again.
    EXPECT_EQ(mParent.commands, 2);
}

struct LayoutCase {
    int32_t selected;
    // Tops are measured from the bar's own top. Each header takes 50 pixels and a gap of 1, so
    // three use 153 of the 200 and leave 47 for the content. With section 0 open, its content runs
    // from 51 to 98, and the next headers stand at 98 and 149.
    std::vector<int32_t> headerTops;
    int32_t contentTop;
};

TEST_F(ButtonsTest, ControlBarStacksHeadersAroundTheOpenSection) {
    const LayoutCase cases[] = {
        {0, {0, 98, 149}, 51},
        {1, {0, 51, 149}, 102},
        {2, {0, 51, 102}, 153},
    };
    for (const LayoutCase& c : cases) {
        tavlin::ControlBar bar;
        ASSERT_TRUE(bar.Create({0, 0, 120, 200}, &mParent, 5));
        for (int32_t i = 0; i < 3; ++i) {
            // Handed to the bar, so nothing here deletes it.
            auto* content = new ui::Wnd;
            // Starts at 1 by 1, so the sizes checked below must come from the bar's layout.
            ASSERT_TRUE(content->CreateEx(0, "", "", win::WS_CHILD | win::WS_VISIBLE, {0, 0, 1, 1}, bar.GetSafeHwnd(), 0));
            ASSERT_EQ(bar.AddSection(content, "section", i * 10, 200 + static_cast<win::UINT>(i), 0), i);
        }
        bar.Select(c.selected, false);
        const win::RECT origin = bar.GetWindowRect();
        for (int32_t i = 0; i < 3; ++i) {
            const auto& section = bar.GetSections()[static_cast<size_t>(i)];
            const win::RECT header = section.header->GetWindowRect();
            EXPECT_EQ(header.top - origin.top, c.headerTops[static_cast<size_t>(i)]) << c.selected << " " << i;
            EXPECT_EQ(header.Height(), 50);
            const win::RECT content = section.content->GetWindowRect();
            if (i == c.selected) {
                EXPECT_EQ(content.top - origin.top, c.contentTop);
                EXPECT_EQ(content.Height(), 47);
                EXPECT_EQ(content.Width(), 120);
            } else {
                // A closed section keeps its content window but gives it no height.
                EXPECT_EQ(content.Height(), 0);
            }
        }
        bar.DestroyWindow();
    }
}

TEST_F(ButtonsTest, ControlBarSectionsAddAndRemoveSafely) {
    tavlin::ControlBar bar;
    ASSERT_TRUE(bar.Create({0, 0, 120, 100}, &mParent, 5));
    // Sections may have no content window; the ids are 300 to 302.
    for (int32_t i = 0; i < 3; ++i) bar.AddSection(nullptr, "s", i, 300 + static_cast<win::UINT>(i), 0);
    ui::Wnd spare;
    EXPECT_EQ(bar.AddSection(&spare, "again", 9, 301, 0), 1);  // the spare stays the caller's
    EXPECT_EQ(bar.GetSections().size(), 3U);

    bar.Select(1, false);
    bar.RemoveSection(300, true);  // before the selected one: the index stays
    EXPECT_EQ(bar.GetSelected(), 1);
    EXPECT_EQ(bar.GetSections().size(), 2U);
    // The second argument tells an id (true) from an index (false). With 300 gone, 301 and 302
    // move up to indexes 0 and 1, and the stored index must follow.
    EXPECT_EQ(bar.GetSections()[1].index, 1);
    bar.RemoveSection(1, false);  // the selected last one: clamped
    EXPECT_EQ(bar.GetSelected(), 0);
    bar.Select(5, false);  // outside: ignored
    EXPECT_EQ(bar.GetSelected(), 0);
    // 301 is the remaining section and sits at index 0, so its header command leaves the selection
    // there.
    bar.SendMessage(win::WM_COMMAND, 301, 0);
    EXPECT_EQ(bar.GetSelected(), 0);
    bar.DestroyWindow();
}

}  // namespace

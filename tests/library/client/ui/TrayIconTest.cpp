/*
 * Checks that a tray icon can be added, changed and removed, and that clicks on it come back to
 * its owner window. Each test gets a headless display, a headless tray and an invisible owner
 * window. A click on the icon waits as a message until the test pumps messages; the owner's window
 * procedure then records it in a global list that the test reads.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "library/client/ui/TrayIcon.h"
#include "platform/ui/Tray.h"
#include "platform/win/Display.h"
#include "platform/win/Window.h"
#include "tests/support/MessagePump.h"

namespace {

// The callback message carries only the icon's id and the mouse message, so the cursor position is
// read separately when the message arrives.
struct Click {
    win::WPARAM wParam;
    win::LPARAM lParam;
    win::POINT cursor;
};
std::vector<Click> gClicks;

win::LRESULT OwnerProc(win::HWND hwnd, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
    // The number must match the callback message that the tests pass to Add; other messages are
    // not recorded.
    if (message == 1152) {
        win::POINT cursor;
        win::GetCursorPos(&cursor);
        gClicks.push_back({wParam, lParam, cursor});
    }
    return win::DefWindowProc(hwnd, message, wParam, lParam);
}

class TrayIconTest : public ::testing::Test {
protected:
    void SetUp() override {
        win::UseDisplayBackend(win::CreateHeadlessBackend(400, 300));
        ui::UseTrayBackend(ui::CreateHeadlessTray());
        win::WNDCLASS owner;
        owner.lpszClassName = "trayowner";
        owner.lpfnWndProc = &OwnerProc;
        win::RegisterClass(owner);
        mOwner = win::CreateWindowEx(0, "trayowner", "", win::WS_POPUP, 0, 0, 10, 10, nullptr, 0, nullptr);
        // The list outlives a single test, so clicks from an earlier one are dropped here.
        gClicks.clear();
    }
    void TearDown() override {
        // Windows go before the tray backend is taken away, so the owner does not outlast its
        // test.
        for (win::HWND hwnd : win::GetTopLevelWindows()) win::DestroyWindow(hwnd);
        ui::UseTrayBackend(nullptr);
    }
    win::HWND mOwner = nullptr;
};

TEST_F(TrayIconTest, ClickOnTheIconReachesTheOwnerAsTheCallbackMessage) {
    tavlin::TrayIcon tray;
    ASSERT_TRUE(tray.Add(mOwner, 101, 129, "塔维林", 1152));
    const auto icons = ui::HeadlessTrayIcons();
    ASSERT_EQ(icons.size(), 1U);
    EXPECT_EQ(icons[0].icon, 129U);
    EXPECT_EQ(icons[0].tip, "塔维林");
    ASSERT_TRUE(ui::ClickHeadlessTrayIcon(mOwner, 101, win::WM_RBUTTONUP));
    tavlin::test::PumpMessages();
    ASSERT_EQ(gClicks.size(), 1U);
    EXPECT_EQ(gClicks[0].wParam, 101U);
    EXPECT_EQ(gClicks[0].lParam, static_cast<win::LPARAM>(win::WM_RBUTTONUP));
    EXPECT_EQ(gClicks[0].cursor, (win::POINT{388, 288}));  // the icon's place in the corner

    EXPECT_TRUE(tray.SetIcon(128));
    // A null tip is accepted and empties the text. Both changes apply to the existing icon and
    // need no second Add.
    EXPECT_TRUE(tray.SetTip(nullptr));
    EXPECT_EQ(ui::HeadlessTrayIcons()[0].icon, 128U);
    EXPECT_EQ(ui::HeadlessTrayIcons()[0].tip, "");
    EXPECT_TRUE(tray.Remove());
    EXPECT_TRUE(ui::HeadlessTrayIcons().empty());
    EXPECT_FALSE(tray.Remove());  // the owner is still remembered, the icon is gone
}

TEST_F(TrayIconTest, RemoveBeforeASuccessfulAddDoesNothing) {
    tavlin::TrayIcon tray;
    EXPECT_FALSE(tray.Remove());
    EXPECT_FALSE(tray.Add(nullptr, 101, 129, "tip", 1152));  // no owner window
    // A failed Add must leave nothing to remove, so the result is the same as before any Add.
    EXPECT_FALSE(tray.Remove());
    EXPECT_TRUE(ui::HeadlessTrayIcons().empty());
}

TEST_F(TrayIconTest, LongTipsAreCutAtACharacter) {
    // The 125 letters and 塔 together make 128 bytes, which is too long for a tip. The character is
    // dropped whole, so the tip ends after the letters and not in the middle of a character.
    std::string tip(125, 'a');
    tip += "塔维";  // bytes 125-127 and 128-130
    tavlin::TrayIcon tray;
    ASSERT_TRUE(tray.Add(mOwner, 7, 129, tip.c_str(), 1152));
    EXPECT_EQ(ui::HeadlessTrayIcons()[0].tip, std::string(125, 'a'));
}

}  // namespace

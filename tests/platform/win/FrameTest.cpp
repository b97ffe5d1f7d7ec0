/*
 * Checks how a top-level window behaves as a framed one: dragged by its caption, minimised,
 * restored and closed by system commands, flashed, and given icons. Input is injected, messages
 * are pumped, and the outcome is read from window state and from the messages that the window
 * procedures put into the shared Recorder. Pending records are taken out before a check that must
 * see only later messages.
 */
#include "tests/platform/win/WindowTestSupport.h"

namespace {

// A window whose whole area is its caption.
win::LRESULT CaptionProc(win::HWND hwnd, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
    Recorder::Get().Add({hwnd, message, wParam, lParam});
    // This answer alone turns a press inside the window into WM_NCLBUTTONDOWN; the drag itself is
    // left to what DefWindowProc and the window system do with it.
    if (message == win::WM_NCHITTEST) return win::HTCAPTION;
    return win::DefWindowProc(hwnd, message, wParam, lParam);
}

class FrameTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        win::WNDCLASS caption;
        caption.lpszClassName = "caption";
        caption.lpfnWndProc = &CaptionProc;
        win::RegisterClass(caption);
    }
    static win::POINT TopLeft(win::HWND hwnd) {
        win::RECT rect;
        win::GetWindowRect(hwnd, &rect);
        return {rect.left, rect.top};
    }
};

// The press at (20, 20) grabs the window 10 right of and 10 below its corner (10, 10). With the
// mouse at (55, 50) the corner must therefore be at (45, 40).
TEST_F(FrameTest, WindowAnsweringCaptionFollowsADrag) {
    win::HWND hwnd = Create("caption", 0, {10, 10, 60, 40});
    win::InjectMouseMove({20, 20});
    win::InjectMouseButton(win::MouseButton::Left, true);
    tavlin::test::PumpMessages();
    EXPECT_EQ(Take({win::WM_LBUTTONDOWN, win::WM_NCLBUTTONDOWN}),
              (std::vector<std::pair<win::HWND, win::UINT>>{{hwnd, win::WM_NCLBUTTONDOWN}}));
    win::InjectMouseMove({50, 45});
    win::InjectMouseMove({55, 50});
    // No pump runs between the moves and this check, so the window has to follow while the moves
    // are injected.
    EXPECT_EQ(TopLeft(hwnd), (win::POINT{45, 40}));
    win::InjectMouseButton(win::MouseButton::Left, false);
    tavlin::test::PumpMessages();
    EXPECT_TRUE(Take({win::WM_LBUTTONUP}).empty());  // the drag took the release
    // With the button up the drag is over, so this move must leave the window where it was.
    win::InjectMouseMove({80, 80});
    tavlin::test::PumpMessages();
    EXPECT_EQ(TopLeft(hwnd), (win::POINT{45, 40}));
}

TEST_F(FrameTest, SystemCommandsCloseMinimiseAndRestore) {
    win::HWND hwnd = Create("rec", 0, {10, 10, 60, 40});
    win::SetActiveWindow(hwnd);
    win::SendMessage(hwnd, win::WM_SYSCOMMAND, win::SC_MINIMIZE, 0);
    EXPECT_TRUE(win::IsIconic(hwnd));
    EXPECT_TRUE(win::IsWindowVisible(hwnd));
    EXPECT_EQ(win::GetActiveWindow(), nullptr);
    EXPECT_EQ(win::WindowFromPoint({20, 20}), nullptr);
    // The pixels lie row by row, 200 to a row, so this index is the point (20, 20), inside the
    // window's rectangle before it was minimised.
    EXPECT_EQ(win::ComposeScreen({200, 100})[20 * 200 + 20], 0xFF000000u);  // off the screen

    win::SendMessage(hwnd, win::WM_SYSCOMMAND, win::SC_RESTORE, 0);
    EXPECT_FALSE(win::IsIconic(hwnd));
    EXPECT_EQ(win::GetActiveWindow(), hwnd);
    EXPECT_EQ(win::WindowFromPoint({20, 20}), hwnd);
    Recorder::Get().Take();

    // Posted rather than sent, so the window is closed from inside the pump.
    win::PostMessage(hwnd, win::WM_SYSCOMMAND, win::SC_CLOSE, 0);
    tavlin::test::PumpMessages();
    EXPECT_FALSE(win::IsWindow(hwnd));
    EXPECT_EQ(Take({win::WM_CLOSE}), (std::vector<std::pair<win::HWND, win::UINT>>{{hwnd, win::WM_CLOSE}}));
}

TEST_F(FrameTest, AFlashLastsUntilTheWindowIsNextActivated) {
    win::HWND hwnd = Create("rec", 0, {10, 10, 60, 40});
    win::HWND other = Create("rec", 0, {70, 10, 90, 40});
    win::SetActiveWindow(other);
    // FlashWindow returns whether the window was flashing before the call: false for the first
    // call, true for the second.
    EXPECT_FALSE(win::FlashWindow(hwnd, true));
    EXPECT_TRUE(win::IsWindowFlashing(hwnd));
    EXPECT_TRUE(win::FlashWindow(hwnd, true));
    // Activating another window, here the one already active, leaves the flash on.
    win::SetActiveWindow(other);
    EXPECT_TRUE(win::IsWindowFlashing(hwnd));
    win::SetActiveWindow(hwnd);
    EXPECT_FALSE(win::IsWindowFlashing(hwnd));

    win::FlashWindow(hwnd, true);
    EXPECT_TRUE(win::FlashWindow(hwnd, false));
    EXPECT_FALSE(win::IsWindowFlashing(hwnd));
    win::DestroyWindow(hwnd);
    // A destroyed window's handle is accepted and reports no flash, though the window once
    // flashed.
    EXPECT_FALSE(win::FlashWindow(hwnd, true));
    EXPECT_FALSE(win::IsWindowFlashing(hwnd));
}

TEST_F(FrameTest, WindowsKeepTheirIcons) {
    win::HWND hwnd = Create("plain", 0, {0, 0, 10, 10});
    // WM_SETICON returns the icon it replaces, 0 when there was none. The big and small icons are
    // kept apart: setting 130 as big gives back 128 and leaves the small 129 alone.
    EXPECT_EQ(win::SendMessage(hwnd, win::WM_SETICON, win::ICON_BIG, 128), 0);
    EXPECT_EQ(win::SendMessage(hwnd, win::WM_SETICON, win::ICON_SMALL, 129), 0);
    EXPECT_EQ(win::SendMessage(hwnd, win::WM_SETICON, win::ICON_BIG, 130), 128);
    EXPECT_EQ(win::SendMessage(hwnd, win::WM_GETICON, win::ICON_BIG, 0), 130);
    EXPECT_EQ(win::SendMessage(hwnd, win::WM_GETICON, win::ICON_SMALL, 0), 129);
}

}  // namespace

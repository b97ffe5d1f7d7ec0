/*
 * Feeds scripted mouse and key input to recording windows and checks which window gets which
 * messages, and in what order. Injected input is routed to a window by position, capture or focus,
 * and pumping the queue delivers what was posted. Time comes from the fixture's mNow, so hover and
 * double-click limits are tested to the millisecond without sleeping. Creating windows leaves
 * messages behind, so the tests pump and empty the Recorder before the input they examine.
 */
#include "tests/platform/win/WindowTestSupport.h"

namespace {

using win::HWND;
using win::UINT;
using Seq = std::vector<std::pair<HWND, UINT>>;

// Take returns only the listed kinds, in the order recorded. An expected sequence thus also proves
// that no other message of this list arrived.
const std::vector<UINT> kMouse = {win::WM_MOUSEMOVE, win::WM_LBUTTONDOWN, win::WM_LBUTTONUP, win::WM_LBUTTONDBLCLK,
                                  win::WM_MOUSEHOVER, win::WM_MOUSELEAVE, win::WM_SETCURSOR, win::WM_CAPTURECHANGED};

TEST_F(WindowTest, HoverAndLeaveFollowScriptedMoves) {
    HWND a = Create("rec", 0, {0, 0, 50, 50});
    HWND b = Create("rec", 0, {60, 0, 110, 50});
    tavlin::test::PumpMessages();
    Recorder::Get().Take();

    win::InjectMouseMove({10, 10});
    tavlin::test::PumpMessages();
    EXPECT_EQ(Take(kMouse), (Seq{{a, win::WM_SETCURSOR}, {a, win::WM_MOUSEMOVE}}));
    EXPECT_EQ(win::GetCursor(), win::IDC_HAND);  // the class cursor over the client area

    // The default hover time is 400 ms here: nothing is reported after 399, and the hover comes
    // with the next one.
    win::TRACKMOUSEEVENT track{win::TME_HOVER | win::TME_LEAVE, a, win::HOVER_DEFAULT};
    ASSERT_TRUE(win::TrackMouseEvent(&track));
    mNow += 399;
    tavlin::test::PumpMessages();
    EXPECT_EQ(Take(kMouse), Seq{});
    mNow += 1;
    tavlin::test::PumpMessages();
    EXPECT_EQ(Take(kMouse), (Seq{{a, win::WM_MOUSEHOVER}}));
    mNow += 1000;  // hover is reported once per request
    tavlin::test::PumpMessages();
    EXPECT_EQ(Take(kMouse), Seq{});

    win::InjectMouseMove({70, 10});
    tavlin::test::PumpMessages();
    // WM_SETCURSOR is sent while the move is routed; the leave and the move are posted.
    EXPECT_EQ(Take(kMouse), (Seq{{b, win::WM_SETCURSOR}, {a, win::WM_MOUSELEAVE}, {b, win::WM_MOUSEMOVE}}));
    // x = 55 lies in the gap between a, which ends at 50, and b, which starts at 60, so no window
    // gets a move or a cursor message either.
    win::InjectMouseMove({55, 10});  // b was not tracked: no leave for it
    tavlin::test::PumpMessages();
    EXPECT_EQ(Take(kMouse), Seq{});

    // Asking for a leave while the mouse is elsewhere reports the leave at once.
    win::TRACKMOUSEEVENT late{win::TME_LEAVE, b, 0};
    win::TrackMouseEvent(&late);
    tavlin::test::PumpMessages();
    EXPECT_EQ(Take(kMouse), (Seq{{b, win::WM_MOUSELEAVE}}));
}

TEST_F(WindowTest, ClickActivatesFocusesAndCaptureRoutesOutside) {
    HWND a = Create("rec", 0, {0, 0, 50, 50});
    HWND b = Create("rec", 0, {60, 0, 110, 50});
    HWND tool = Create("rec", win::WS_EX_NOACTIVATE, {120, 0, 150, 50});
    tavlin::test::PumpMessages();
    ASSERT_TRUE(tool);
    // tool was created last but has WS_EX_NOACTIVATE, so b keeps the activation.
    EXPECT_EQ(win::GetActiveWindow(), b);  // the last shown window that may activate
    Recorder::Get().Take();

    win::InjectMouseMove({10, 10});
    win::InjectMouseButton(win::MouseButton::Left, true);
    tavlin::test::PumpMessages();
    EXPECT_EQ(win::GetActiveWindow(), a);
    EXPECT_EQ(win::GetFocus(), a);
    // The old window hears of its deactivation before the new one is activated, then the focus
    // moves in the same order. The click arrives last, when a is already active and focused.
    auto sequence = Take({win::WM_ACTIVATE, win::WM_KILLFOCUS, win::WM_SETFOCUS, win::WM_LBUTTONDOWN});
    EXPECT_EQ(sequence, (Seq{{b, win::WM_ACTIVATE}, {a, win::WM_ACTIVATE}, {b, win::WM_KILLFOCUS},
                             {a, win::WM_SETFOCUS}, {a, win::WM_LBUTTONDOWN}}));

    // With the capture, moves over b still go to a, in a's client coordinates.
    win::SetCapture(a);
    win::InjectMouseMove({70, 20});
    win::InjectMouseButton(win::MouseButton::Left, false);
    win::MSG msg;
    // The filter takes the move out by itself so that its coordinates can be read; the button
    // release stays queued for the pump below. As a's corner is at (0, 0), its client coordinates
    // equal the screen's, and x = 70 lies beyond its width of 50.
    ASSERT_TRUE(win::PeekMessage(&msg, nullptr, win::WM_MOUSEMOVE, win::WM_MOUSEMOVE, win::PM_REMOVE));
    EXPECT_EQ(msg.hwnd, a);
    EXPECT_EQ(win::GET_X_LPARAM(msg.lParam), 70);
    EXPECT_EQ(win::GET_Y_LPARAM(msg.lParam), 20);
    tavlin::test::PumpMessages();
    // While a window holds the capture, a move asks for no cursor, hence no WM_SETCURSOR.
    EXPECT_EQ(Take({win::WM_LBUTTONUP, win::WM_SETCURSOR}), (Seq{{a, win::WM_LBUTTONUP}}));
    win::ReleaseCapture();
    // There is no pump after ReleaseCapture, so the loss must be reported during that call.
    EXPECT_EQ(Take({win::WM_CAPTURECHANGED}), (Seq{{a, win::WM_CAPTURECHANGED}}));

    // A window that never activates does not take activation on a click.
    win::InjectMouseMove({130, 10});
    win::InjectMouseButton(win::MouseButton::Left, true);
    win::InjectMouseButton(win::MouseButton::Left, false);
    tavlin::test::PumpMessages();
    EXPECT_EQ(win::GetActiveWindow(), a);
}

// The four clicks fall at 0, 500, 600 and 1101 ms. The second is a double click, as exactly 500 ms
// and one pixel of movement are still within the limits. The third comes only 100 ms later but
// counts as a first click again, and the fourth is 501 ms after it, one too many.
TEST_F(WindowTest, DoubleClickNeedsClassStyleTimeAndPlace) {
    HWND a = Create("rec", 0, {0, 0, 50, 50});
    tavlin::test::PumpMessages();
    // The clock stands still during a click, so only the additions to mNow between calls separate
    // one click from the next.
    auto click = [&](win::POINT p) {
        win::InjectMouseMove(p);
        win::InjectMouseButton(win::MouseButton::Left, true);
        win::InjectMouseButton(win::MouseButton::Left, false);
        tavlin::test::PumpMessages();
    };
    Recorder::Get().Take();
    click({10, 10});
    mNow += 500;
    click({11, 10});
    mNow += 100;
    click({11, 10});  // a third click starts over
    mNow += 501;
    click({11, 10});  // too late
    EXPECT_EQ(Take({win::WM_LBUTTONDOWN, win::WM_LBUTTONDBLCLK}),
              (Seq{{a, win::WM_LBUTTONDOWN}, {a, win::WM_LBUTTONDBLCLK}, {a, win::WM_LBUTTONDOWN},
                   {a, win::WM_LBUTTONDOWN}}));
}

TEST_F(WindowTest, KeysGoToFocusAndTranslateToCharacters) {
    HWND a = Create("rec", 0, {0, 0, 50, 50});
    tavlin::test::PumpMessages();
    win::SetFocus(a);
    Recorder::Get().Take();
    // The character travels with the key press and becomes WM_CHAR. It must arrive between the
    // press and the release, although the release is injected before the pump runs.
    win::InjectKey('A', true, U'a');
    win::InjectKey('A', false);
    // VK_MENU pressed alone arrives as the WM_SYSKEY messages, not as WM_KEYDOWN and WM_KEYUP.
    win::InjectKey(win::VK_MENU, true);
    win::InjectKey(win::VK_MENU, false);
    tavlin::test::PumpMessages();
    EXPECT_EQ(Take({win::WM_KEYDOWN, win::WM_KEYUP, win::WM_CHAR, win::WM_SYSKEYDOWN, win::WM_SYSKEYUP}),
              (Seq{{a, win::WM_KEYDOWN}, {a, win::WM_CHAR}, {a, win::WM_KEYUP}, {a, win::WM_SYSKEYDOWN},
                   {a, win::WM_SYSKEYUP}}));
    // Zero means that no bit of the key's state is left set after the release.
    EXPECT_EQ(win::GetKeyState('A'), 0);
}

}  // namespace

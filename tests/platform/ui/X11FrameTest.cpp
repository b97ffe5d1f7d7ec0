/*
 * Runs the window layer against a private X server and looks at the outcome from outside. The
 * fixture's second connection, mDisplay, plays the rest of the desktop: it reads screen pixels and
 * window properties, moves the focus, and writes or sends what a window manager would. The two
 * connections meet only in the server, so an effect that has to cross from one to the other is
 * awaited with PumpUntil, which also lets the layer handle its events. One test adds a window
 * served by a second thread, whose records are shared under a mutex.
 */
#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "platform/gdi/WindowDc.h"
#include "platform/ui/Pictures.h"
#include "platform/ui/Tray.h"
#include "tests/platform/ui/UiTestSupport.h"
#include "tests/platform/win/Xvfb.h"

// Xlib's macros clash with GoogleTest's names: included last.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "tests/platform/ui/TestTray.h"

namespace {

// A captioned dialog that paints its client red and records its system commands.
class RedDialog : public ui::Dialog {
public:
    std::vector<ui::WPARAM> commands;

protected:
    // The solid red is the mark that ScreenPixel looks for: seeing it on the root window proves
    // that the painting went all the way to the server.
    void OnPaint() override {
        gdi::PaintDc dc(GetSafeHwnd());
        const win::RECT client = GetClientRect();
        dc.FillSolidRect(0, 0, client.Width(), client.Height(), win::RGB(255, 0, 0));
    }
    void OnSysCommand(ui::UINT command, ui::LPARAM) override {
        commands.push_back(command);
        // Passes the command on, so that a recorded SC_CLOSE still closes the dialog.
        Default();
    }
};

// The title is the key by which FindByName finds the X window, and WS_VISIBLE brings the dialog up
// without a ShowWindow call.
const ui::DialogTemplate kRedDialog{930, win::WS_POPUP | win::WS_CAPTION | win::WS_SYSMENU | win::WS_VISIBLE, 0,
                                    "x11 dialog", "", 0, 20, 20, 60, 40, {}};

class X11FrameTest : public UiTest {
protected:
    void SetUp() override {
        // GoogleTest calls TearDown even after a skipped SetUp, which is why the same check opens
        // TearDown.
        if (mServer.Name().empty()) GTEST_SKIP() << "Xvfb is not available";
        // Has to come first: it installs the headless screen, which the X11 backend then replaces.
        // The other way round the tests would run headless.
        UiTest::SetUp();
        auto backend = win::CreateX11Backend(mServer.Name());
        ASSERT_TRUE(backend);
        ASSERT_TRUE(win::UseDisplayBackend(std::move(backend)));
        mDisplay = XOpenDisplay(mServer.Name().c_str());
        ASSERT_NE(mDisplay, nullptr);
    }
    void TearDown() override {
        if (mServer.Name().empty()) return;
        // Destroys the windows while the X11 backend is still in place. The backend is swapped out
        // last, before the server goes with the fixture object.
        UiTest::TearDown();
        ui::UseTrayBackend(nullptr);
        // Null when SetUp stopped at an earlier assertion.
        if (mDisplay) XCloseDisplay(mDisplay);
        win::UseDisplayBackend(win::CreateHeadlessBackend(640, 480));
    }
    uint32_t ScreenPixel(int x, int y) {
        XImage* image = XGetImage(mDisplay, DefaultRootWindow(mDisplay), x, y, 1, 1, AllPlanes, ZPixmap);
        // Keeps the three colour bytes, red highest, so pure red compares as 0xFF0000.
        const uint32_t pixel = static_cast<uint32_t>(XGetPixel(image, 0, 0)) & 0x00FFFFFF;
        XDestroyImage(image);
        return pixel;
    }
    // The top-level X window with the name, or 0.
    ::Window FindByName(const std::string& name) {
        ::Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        ::Window found = 0;
        // Lists just the direct children of the root, which is enough as long as no window manager
        // wraps the windows in frames.
        if (!XQueryTree(mDisplay, DefaultRootWindow(mDisplay), &root, &parent, &children, &count)) return 0;
        for (unsigned int i = 0; i < count && !found; ++i) {
            char* title = nullptr;
            // A window without a name yields no title and is passed over. The title is Xlib's
            // allocation, so it is freed whether or not it matches.
            if (XFetchName(mDisplay, children[i], &title) && title) {
                if (name == title) found = children[i];
                XFree(title);
            }
        }
        if (children) XFree(children);
        return found;
    }

    Xvfb mServer;
    ::Display* mDisplay = nullptr;
};

TEST_F(X11FrameTest, CaptionedDialogShowsItsPaintedClient) {
    RedDialog dialog;
    ASSERT_TRUE(dialog.CreateIndirect(kRedDialog, nullptr));
    const win::RECT rect = dialog.GetWindowRect();
    // The middle of the whole window, caption included, still falls into the red client area.
    const int x = (rect.left + rect.right) / 2, y = (rect.top + rect.bottom) / 2;
    EXPECT_TRUE(PumpUntil([&] { return ScreenPixel(x, y) == 0xFF0000u; }));
}

TEST_F(X11FrameTest, DeleteWindowMessageReachesTheDialogAsClose) {
    RedDialog dialog;
    ASSERT_TRUE(dialog.CreateIndirect(kRedDialog, nullptr));
    ::Window window = 0;
    ASSERT_TRUE(PumpUntil([&] { return (window = FindByName("x11 dialog")) != 0; }));
    // Builds the message a window manager sends when the user presses the close button of a
    // window.
    XEvent close{};
    close.xclient.type = ClientMessage;
    close.xclient.window = window;
    close.xclient.message_type = XInternAtom(mDisplay, "WM_PROTOCOLS", False);
    close.xclient.format = 32;
    close.xclient.data.l[0] = static_cast<long>(XInternAtom(mDisplay, "WM_DELETE_WINDOW", False));
    close.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the server delivers the event to the client that created the
    // window, here the layer's connection.
    XSendEvent(mDisplay, window, False, NoEventMask, &close);
    // Without the flush the event could stay in this connection's buffer while PumpUntil waits for
    // its effect.
    XFlush(mDisplay);
    EXPECT_TRUE(PumpUntil([&] { return !dialog.commands.empty(); }));
    EXPECT_EQ(dialog.commands, (std::vector<ui::WPARAM>{win::SC_CLOSE}));
    EXPECT_FALSE(dialog.IsWindowVisible());  // SC_CLOSE → WM_CLOSE → IDCANCEL → EndDialog
}

TEST_F(X11FrameTest, TrayIconAsksTheTrayOwnerToDockIt) {
    ui::UseTrayBackend(ui::CreateX11Tray(mServer.Name()));
    ui::Wnd owner;
    ASSERT_TRUE(owner.CreateEx(0, "", "owner", win::WS_POPUP, {0, 0, 10, 10}, nullptr, 0));
    ui::NOTIFYICONDATA data;
    data.hWnd = owner.GetSafeHwnd();
    data.uID = 101;
    data.uFlags = ui::NIF_MESSAGE | ui::NIF_ICON | ui::NIF_TIP;
    data.uCallbackMessage = 1152;
    data.hIcon = 129;
    data.szTip = "tip";
    ASSERT_TRUE(ui::Shell_NotifyIcon(ui::NIM_ADD, &data));  // kept until a tray comes

    // Started after the icon was added, so the icon has to be remembered and docked late.
    TestTray tray;
    ASSERT_TRUE(tray.Start(mServer.Name()));
    EXPECT_NE(tray.Dock(), 0u);
    tray.Stop();
    // The icon is still registered although its tray has gone, so the removal succeeds.
    EXPECT_TRUE(ui::Shell_NotifyIcon(ui::NIM_DELETE, &data));
}

TEST_F(X11FrameTest, FocusFollowsTheDesktop) {
    RedDialog dialog;
    ASSERT_TRUE(dialog.CreateIndirect(kRedDialog, nullptr));
    ::Window window = 0;
    ASSERT_TRUE(PumpUntil([&] { return (window = FindByName("x11 dialog")) != 0; }));
    // XSetInputFocus raises an X error for a window that is not viewable, so the mapping has to be
    // complete first.
    ASSERT_TRUE(PumpUntil([&] {
        XWindowAttributes attributes;
        return XGetWindowAttributes(mDisplay, window, &attributes) && attributes.map_state == IsViewable;
    }));
    // Another program takes the focus: nothing of ours is active or focused any more.
    const ::Window other = XCreateSimpleWindow(mDisplay, DefaultRootWindow(mDisplay), 200, 200, 20, 20, 0, 0, 0);
    XMapWindow(mDisplay, other);
    XSync(mDisplay, False);
    // Gives the dialog the focus first, so that there is an activation to lose.
    XSetInputFocus(mDisplay, window, RevertToParent, CurrentTime);
    XSync(mDisplay, False);
    EXPECT_TRUE(PumpUntil([&] { return win::GetActiveWindow() == dialog.GetSafeHwnd(); }));
    XSetInputFocus(mDisplay, other, RevertToParent, CurrentTime);
    XSync(mDisplay, False);
    EXPECT_TRUE(PumpUntil([] { return win::GetActiveWindow() == nullptr && win::GetFocus() == nullptr; }));
}

TEST_F(X11FrameTest, WindowIconsBecomeTheDesktopsIconProperty) {
    ui::Picture icon;
    // Two pixels in one row, so the order of width and height shows in the property.
    icon.size = {2, 1};
    icon.pixels = {0xFF0000FF, 0x80400000};  // opaque blue, half-transparent red (premultiplied)
    ui::AddProgramIcon(4001, icon);
    RedDialog dialog;
    ASSERT_TRUE(dialog.CreateIndirect(kRedDialog, nullptr));
    dialog.SetIcon(4001, true);
    ::Window window = 0;
    ASSERT_TRUE(PumpUntil([&] { return (window = FindByName("x11 dialog")) != 0; }));
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    // Asks for up to 16 items, more than the 4 expected: width, height and one ARGB value for each
    // of the two pixels.
    ASSERT_EQ(XGetWindowProperty(mDisplay, window, XInternAtom(mDisplay, "_NET_WM_ICON", False), 0, 16, False,
                                 XA_CARDINAL, &type, &format, &count, &after, &data),
              Success);
    ASSERT_EQ(count, 4U);
    // Xlib hands 32-bit items back as sign-extended longs.
    const auto value = [&](size_t i) { return reinterpret_cast<const unsigned long*>(data)[i] & 0xFFFFFFFFUL; };
    EXPECT_EQ(value(0), 2U);
    EXPECT_EQ(value(1), 1U);
    EXPECT_EQ(value(2), 0xFF0000FFU);
    // 64 * 255 / 128 is 127.5, which is cut to 127 (0x7F).
    EXPECT_EQ(value(3), 0x807F0000U);  // unpremultiplied: 0x40 * 255 / 0x80
    XFree(data);
}

TEST_F(X11FrameTest, AFlashIsTheUrgencyHintUntilTheWindowIsActivated) {
    RedDialog dialog;
    ASSERT_TRUE(dialog.CreateIndirect(kRedDialog, nullptr));
    ::Window window = 0;
    ASSERT_TRUE(PumpUntil([&] { return (window = FindByName("x11 dialog")) != 0; }));
    const auto urgent = [&] {
        // Null while the window has no hints, which counts as not urgent.
        XWMHints* hints = XGetWMHints(mDisplay, window);
        const bool set = hints && (hints->flags & XUrgencyHint);
        if (hints) XFree(hints);
        return set;
    };
    // Takes the activation away, so that activating the dialog further down is a real change that
    // can end the flash.
    win::SetActiveWindow(nullptr);
    EXPECT_FALSE(urgent());
    // The client's own connection sends the hints; the server may read ours first.
    win::FlashWindow(dialog.GetSafeHwnd(), true);
    EXPECT_TRUE(PumpUntil(urgent));
    win::SetActiveWindow(dialog.GetSafeHwnd());
    EXPECT_TRUE(PumpUntil([&] { return !urgent(); }));
}

// A captioned window made and served by a thread of its own, recording its system commands with
// the thread that took them.
struct ThreadCommand {
    win::DWORD thread;
    win::WPARAM command;
};
// The window's thread appends while the test's thread searches, so both hold this mutex.
std::mutex gThreadCommandsMutex;
std::vector<ThreadCommand> gThreadCommands;

win::LRESULT ThreadWindowProc(win::HWND hwnd, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
    if (message == win::WM_SYSCOMMAND) {
        std::lock_guard<std::mutex> lock(gThreadCommandsMutex);
        gThreadCommands.push_back({win::GetCurrentThreadId(), wParam});
    }
    // Carries out the minimise or restore that was just recorded; the test checks IsIconic as well
    // as the record.
    return win::DefWindowProc(hwnd, message, wParam, lParam);
}

TEST_F(X11FrameTest, TheManagersMinimiseAndRestoreReachTheWindowsOwnThread) {
    win::WNDCLASS threadClass;
    threadClass.lpszClassName = "x11 thread window";
    threadClass.lpfnWndProc = &ThreadWindowProc;
    win::RegisterClass(threadClass);
    {
        std::lock_guard<std::mutex> lock(gThreadCommandsMutex);
        // The list is a global and would keep the records of an earlier run in the same process.
        gThreadCommands.clear();
    }
    // Written by the owner thread and polled by the test's thread, hence atomic.
    std::atomic<win::HWND> hwnd{nullptr};
    std::atomic<win::DWORD> threadId{0};
    std::thread owner([&] {
        threadId = win::GetCurrentThreadId();
        hwnd = win::CreateWindowEx(0, "x11 thread window", "thread window",
                                   win::WS_POPUP | win::WS_CAPTION | win::WS_SYSMENU | win::WS_VISIBLE, 30, 30, 40,
                                   30, nullptr, 0, nullptr);
        win::MSG msg;
        while (win::GetMessage(&msg, nullptr, 0, 0) > 0) win::DispatchMessage(&msg);
        // A window has to be destroyed by the thread that made it. The loop above ends when
        // GetMessage returns 0 for WM_QUIT.
        win::DestroyWindow(hwnd);
    });
    ::Window window = 0;
    // A manager keeps the state of mapped windows only: the window is named before it is shown.
    ASSERT_TRUE(PumpUntil([&] {
        window = FindByName("thread window");
        XWindowAttributes attributes{};
        // The X window can be found before CreateWindowEx has returned in the other thread, so
        // hwnd is checked as well as the map state.
        return window && hwnd && win::IsWindowVisible(hwnd) && XGetWindowAttributes(mDisplay, window, &attributes) &&
               attributes.map_state == IsViewable;
    }));
    const auto setState = [&](long state) {
        const Atom wmState = XInternAtom(mDisplay, "WM_STATE", False);
        // WM_STATE holds the state and an icon window, 0 for none. Xlib takes items of format 32
        // as longs, whatever the size of a long.
        const long data[2] = {state, 0};
        XChangeProperty(mDisplay, window, wmState, wmState, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(data), 2);
        XFlush(mDisplay);
    };
    const auto took = [&](win::WPARAM command) {
        std::lock_guard<std::mutex> lock(gThreadCommandsMutex);
        return std::any_of(gThreadCommands.begin(), gThreadCommands.end(), [&](const ThreadCommand& taken) {
            return taken.command == command;
        });
    };
    // The manager iconified it (this thread pumps too: the event may be read here).
    setState(IconicState);
    EXPECT_TRUE(PumpUntil([&] { return took(win::SC_MINIMIZE) && win::IsIconic(hwnd); }));
    setState(NormalState);
    EXPECT_TRUE(PumpUntil([&] { return took(win::SC_RESTORE) && !win::IsIconic(hwnd); }));
    // Posted to the thread by its id, because the loop to be ended runs there and not here.
    win::PostThreadMessage(threadId, win::WM_QUIT, 0, 0);
    owner.join();
    std::lock_guard<std::mutex> lock(gThreadCommandsMutex);
    // One command for each change of state: a duplicate or an echo would raise the count.
    ASSERT_EQ(gThreadCommands.size(), 2U);
    for (const ThreadCommand& taken : gThreadCommands) EXPECT_EQ(taken.thread, threadId.load());
}

TEST_F(X11FrameTest, AnEmptyRegionLeavesNothingOfTheWindowOnTheScreen) {
    RedDialog dialog;
    ASSERT_TRUE(dialog.CreateIndirect(kRedDialog, nullptr));
    const win::RECT rect = dialog.GetWindowRect();
    const int x = (rect.left + rect.right) / 2, y = (rect.top + rect.bottom) / 2;
    // Red has to be seen first, or its absence below would prove nothing.
    ASSERT_TRUE(PumpUntil([&] { return ScreenPixel(x, y) == 0xFF0000u; }));
    win::SetWindowRgn(dialog.GetSafeHwnd(), {}, false, true);
    EXPECT_TRUE(PumpUntil([&] { return ScreenPixel(x, y) != 0xFF0000u; }));
}

}  // namespace

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <set>
#include <thread>

#include "platform/sys/CrashHandler.h"
#include "platform/sys/Process.h"
#include "platform/win/Display.h"
#include "platform/win/Wait.h"
#include "tests/platform/win/WindowTestSupport.h"
#include "tests/platform/win/Xvfb.h"

// Xlib's macros clash with GoogleTest's names: included last.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

// The sockets the process has open.
std::set<int> Sockets() {
    std::set<int> sockets;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        const int fd = std::atoi(entry.path().filename().c_str());
        struct stat info {};
        if (::fstat(fd, &info) == 0 && S_ISSOCK(info.st_mode)) sockets.insert(fd);
    }
    return sockets;
}

// Layered pictures are sent without waiting: the layer's connection is synced first.
uint32_t ScreenPixel(::Display* display, int x, int y) {
    win::GetDisplayBackend().Sync();
    XImage* image = XGetImage(display, DefaultRootWindow(display), x, y, 1, 1, AllPlanes, ZPixmap);
    uint32_t pixel = static_cast<uint32_t>(XGetPixel(image, 0, 0)) & 0x00FFFFFF;
    XDestroyImage(image);
    return pixel;
}

// Pushes premultiplied pixels of width x height into a layered window and shows it without activation.
bool PushAndShow(win::HWND layered, std::vector<uint32_t>& pixels, int32_t width, int32_t height) {
    win::BitmapBits bits{pixels.data(), width, height, width};
    win::SIZE size{width, height};
    win::POINT origin{0, 0};
    win::BLENDFUNCTION blend{win::AC_SRC_OVER, 0, 255, win::AC_SRC_ALPHA};
    if (!win::UpdateLayeredWindow(layered, nullptr, &size, &bits, &origin, 0, &blend, win::ULW_ALPHA)) return false;
    win::ShowWindow(layered, win::SW_SHOWNOACTIVATE);
    return true;
}

// A library sharing a connection (the toolkit's drawing, the page engine's GL) may assert on the
// broken connection before Xlib tells the program: once the server's end is gone, that crash ends the
// program as the server's going does, with its one line and status 1. The server closes connections
// one by one, so the broken one may be another library's while the backend's is still whole. While
// every connection is whole a crash stays a crash.
TEST(X11ConnectionTest, ACrashOnceAConnectionIsBrokenEndsTheProgramAsTheServerGoing) {
    Xvfb server;
    if (server.Name().empty()) GTEST_SKIP() << "Xvfb is not available";
    enum class Closed { Nothing, BackendsOwn, Another };
    const auto crash = [&](Closed closed) {
        const std::set<int> before = Sockets();
        win::SetDisplayLostNotice([](const std::string& why) { std::fprintf(stderr, "%s\n", why.c_str()); });
        // As the program opens it: a server busy with the last child's going may turn one connect away.
        std::unique_ptr<win::DisplayBackend> backend = win::OpenX11BackendOrEnd(server.Name());
        sys::InstallCrashHandler([](const sys::CrashContext&) { std::fputs("a crash report\n", stderr); });
        if (closed == Closed::BackendsOwn) {
            // The backend's own connection, opened before its key map's, closed on our side: no thread
            // reads it, and the other stays whole, so no handler of a broken connection runs first.
            std::set<int> opened;
            for (const int fd : Sockets())
                if (!before.count(fd)) opened.insert(fd);
            if (opened.empty()) _exit(3);
            ::shutdown(*opened.begin(), SHUT_RDWR);
        } else if (closed == Closed::Another) {
            // Another library's connection, closed by the server (as it does first when it ends); the
            // backend's stays whole. Nothing reads the closed one.
            ::Display* other = XOpenDisplay(server.Name().c_str());
            ::Display* killer = XOpenDisplay(server.Name().c_str());
            if (!other || !killer) _exit(3);
            const ::Window window = XCreateSimpleWindow(other, DefaultRootWindow(other), 0, 0, 1, 1, 0, 0, 0);
            XSync(other, False);
            XKillClient(killer, window);
            XSync(killer, False);
        }
        std::abort();  // as Xlib's check of a new request's id does on a broken connection
    };
    const char* const gone = "the X server of display :[0-9]+ is gone: the program ends";
    EXPECT_EXIT(crash(Closed::BackendsOwn), ::testing::ExitedWithCode(1), gone);
    EXPECT_EXIT(crash(Closed::Another), ::testing::ExitedWithCode(1), gone);
    EXPECT_EXIT(crash(Closed::Nothing), ::testing::KilledBySignal(SIGABRT), "a crash report");
}

// A program asked to show itself on a server it cannot reach ends with one line saying so instead of
// running unseen. (No server ever takes this display number: each picks the lowest free one.)
TEST(X11ConnectionTest, AServerThatCannotBeReachedEndsTheProgramWithOneLine) {
    const auto open = [] {
        win::SetDisplayLostNotice([](const std::string& why) { std::fprintf(stderr, "%s\n", why.c_str()); });
        std::unique_ptr<win::DisplayBackend> backend = win::OpenX11BackendOrEnd(":99999");
        _exit(backend ? 0 : 2);
    };
    EXPECT_EXIT(open(), ::testing::ExitedWithCode(1), "the X server of display :99999 cannot be reached: the program ends");
}

TEST_F(WindowTest, X11WindowWithPaintedBitmapAppearsOnScreen) {
    Xvfb server;
    if (server.Name().empty()) GTEST_SKIP() << "Xvfb is not available";
    auto backend = win::CreateX11Backend(server.Name());
    ASSERT_TRUE(backend);
    ASSERT_TRUE(win::UseDisplayBackend(std::move(backend)));
    EXPECT_EQ(win::GetSystemMetrics(win::SM_CXSCREEN), 320);

    // A plain window painted through its surface: left half red, right half green.
    win::HWND plain = Create("plain", 0, {10, 20, 50, 50}, win::WS_POPUP);
    win::SurfaceView view;
    ASSERT_TRUE(win::GetWindowSurface(plain, &view));
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) view.pixels[y * view.stride + x] = x < 20 ? 0xFFFF0000 : 0xFF00FF00;
    win::ValidateRect(plain, nullptr);
    win::ShowWindow(plain, win::SW_SHOWNA);
    win::ValidateRect(plain, nullptr);
    // A layered window with a pushed opaque blue bitmap.
    win::HWND layered = Create("plain", win::WS_EX_LAYERED | win::WS_EX_TOPMOST, {100, 100, 110, 110}, win::WS_POPUP);
    std::vector<uint32_t> blue(100, 0xFF0000FF);
    ASSERT_TRUE(PushAndShow(layered, blue, 10, 10));

    ::Display* viewer = XOpenDisplay(server.Name().c_str());
    ASSERT_NE(viewer, nullptr);
    EXPECT_EQ(ScreenPixel(viewer, 15, 25), 0xFF0000u);
    EXPECT_EQ(ScreenPixel(viewer, 45, 45), 0x00FF00u);
    EXPECT_EQ(ScreenPixel(viewer, 105, 105), 0x0000FFu);
    EXPECT_EQ(ScreenPixel(viewer, 5, 5), 0x000000u);
    XCloseDisplay(viewer);

    win::DestroyWindow(plain);
    win::DestroyWindow(layered);
    win::UseDisplayBackend(win::CreateHeadlessBackend(200, 100));
}

// A popup shown and activated at once (a menu) takes the X focus, so that the focus going to another
// client later reaches the layer.
TEST_F(WindowTest, X11PopupShownActiveTakesTheXFocus) {
    Xvfb server;
    if (server.Name().empty()) GTEST_SKIP() << "Xvfb is not available";
    ASSERT_TRUE(win::UseDisplayBackend(win::CreateX11Backend(server.Name())));
    ::Display* viewer = XOpenDisplay(server.Name().c_str());
    ASSERT_NE(viewer, nullptr);
    const auto focusedPlace = [&] {
        ::Window focus = 0;
        int revert = 0;
        XGetInputFocus(viewer, &focus, &revert);
        XWindowAttributes attributes{};
        if (focus == PointerRoot || focus == 0 || !XGetWindowAttributes(viewer, focus, &attributes))
            return win::RECT{};
        return win::RECT{attributes.x, attributes.y, attributes.x + attributes.width, attributes.y + attributes.height};
    };

    win::HWND quiet = Create("plain", 0, {10, 10, 40, 40}, win::WS_POPUP);
    win::ShowWindow(quiet, win::SW_SHOWNA);
    win::HWND menu = Create("plain", 0, {60, 20, 140, 90}, win::WS_POPUP);
    win::SetForegroundWindow(menu);
    win::ShowWindow(menu, win::SW_SHOWNORMAL);
    // The layer's requests travel on a connection of their own: wait (at most 10 s) for them.
    win::RECT focused{};
    for (int i = 0; i < 1000 && !(focused == win::RECT{60, 20, 140, 90}); ++i) {
        focused = focusedPlace();
        if (!(focused == win::RECT{60, 20, 140, 90})) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(focused.left, 60);
    EXPECT_EQ(focused.top, 20);
    EXPECT_EQ(focused.Width(), 80);
    EXPECT_EQ(focused.Height(), 70);

    XCloseDisplay(viewer);
    win::DestroyWindow(quiet);
    win::DestroyWindow(menu);
    win::UseDisplayBackend(win::CreateHeadlessBackend(200, 100));
}

// A framed window shown without activation on a private X server, and another client's connection to
// that server (a window manager's).
class X11FramedTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        if (server.Name().empty()) GTEST_SKIP() << "Xvfb is not available";
        ASSERT_TRUE(win::UseDisplayBackend(win::CreateX11Backend(server.Name())));
        viewer = XOpenDisplay(server.Name().c_str());
        ASSERT_NE(viewer, nullptr);
        framed = Create("plain", 0, {10, 10, 90, 70}, win::WS_OVERLAPPED | win::WS_CAPTION);
        win::ShowWindow(framed, win::SW_SHOWNA);
        id = win::GetDisplayBackend().NativeWindow(framed);
        ASSERT_NE(id, 0u);
    }
    void TearDown() override {
        if (viewer) XCloseDisplay(viewer);
        if (framed) win::DestroyWindow(framed);
        win::UseDisplayBackend(win::CreateHeadlessBackend(200, 100));
        WindowTest::TearDown();
    }
    // The framed window's rectangle once it starts at x, y, the layer's messages pumped meanwhile (at
    // most about 10 s).
    win::RECT PlacedAt(int x, int y) {
        win::RECT rect{};
        for (int i = 0; i < 2000 && !(win::GetWindowRect(framed, &rect) && rect.left == x && rect.top == y); ++i) {
            tavlin::test::PumpMessages();  // the layer reads the server's events
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return rect;
    }

    Xvfb server;
    ::Display* viewer = nullptr;
    win::HWND framed = nullptr;
    ::Window id = 0;
};

// Another client (a window manager) moves a framed window while the program keeps changing it from
// another thread: the window stays where it was moved, on the server and in the layer.
TEST_F(X11FramedTest, X11WindowMovedByAnotherClientStaysWhileTheProgramChangesIt) {

    const auto serverPlace = [&] {
        XWindowAttributes attributes{};
        XGetWindowAttributes(viewer, id, &attributes);
        return win::POINT{attributes.x, attributes.y};
    };
    for (int round = 0; round < 500; ++round) {
        std::atomic<bool> changing{true};
        std::thread program([&] {
            while (changing) win::SetWindowPos(framed, win::HWND_TOP, 0, 0, 0, 0, win::SWP_NOMOVE | win::SWP_NOSIZE | win::SWP_NOACTIVATE);
        });
        const int x = 20 + round % 100, y = 20 + round % 50;
        XMoveWindow(viewer, id, x, y);
        XSync(viewer, False);
        win::RECT rect = PlacedAt(x, y);
        changing = false;
        program.join();
        win::GetDisplayBackend().Sync();
        ASSERT_EQ(rect.left, x) << "round " << round;
        ASSERT_EQ(rect.top, y) << "round " << round;
        const win::POINT place = serverPlace();
        ASSERT_EQ(place.x, x) << "round " << round << ": the server has the window back at " << place.x << "," << place.y;
        ASSERT_EQ(place.y, y) << "round " << round;
        ASSERT_TRUE(win::GetWindowRect(framed, &rect));
        ASSERT_EQ(rect.left, x) << "round " << round;
    }
}

// A thread that starts another and waits for it to come up reads no messages meanwhile; the new thread's
// first look at its queue reads the server's events, among them the manager's move of a window of the
// waiting thread. The new thread comes up, and the waiting thread's window takes the move once that
// thread reads its messages again.
TEST_F(X11FramedTest, X11WindowMovedWhileItsThreadWaitsForANewThreadTakesTheMoveOnItsOwnThread) {
    tavlin::test::PumpMessages();
    XMoveWindow(viewer, id, 40, 30);
    XSync(viewer, False);

    std::mutex mutex;
    std::condition_variable changed;
    bool started = false;
    std::thread thread([&] {
        win::MSG probe;
        win::PeekMessage(&probe, nullptr, 0, 0, win::PM_NOREMOVE);
        std::lock_guard<std::mutex> lock(mutex);
        started = true;
        changed.notify_all();
    });
    bool cameUp = false;
    {
        std::unique_lock<std::mutex> lock(mutex);
        cameUp = changed.wait_for(lock, std::chrono::seconds(60), [&] { return started; });
    }
    // Without it the new thread waits on this one: it is let go so that the test ends.
    win::WaitRunningSentMessages([&] {
        std::lock_guard<std::mutex> lock(mutex);
        return started;
    });
    thread.join();
    EXPECT_TRUE(cameUp) << "the new thread waited for the thread that waited for it";

    const win::RECT rect = PlacedAt(40, 30);
    EXPECT_EQ(rect.left, 40);
    EXPECT_EQ(rect.top, 30);
}

// Clicks at a screen point with the desktop's own pointer.
bool ClickAt(const std::string& display, int x, int y) {
    const pid_t clicker = sys::StartProcess({"/usr/bin/env", "DISPLAY=" + display, "/usr/bin/xdotool", "mousemove",
                                             std::to_string(x), std::to_string(y), "click", "1"});
    return clicker > 0 && sys::WaitProcess(clicker) == 0;
}

// True once the other client's window got a button press (waits up to a second).
bool PressReached(::Display* other, ::Window window) {
    for (int tries = 0; tries < 100; ++tries) {
        XEvent event;
        if (XCheckTypedWindowEvent(other, window, ButtonPress, &event)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// Another program's red override-redirect window over the top left side x side, taking button presses.
::Window MapRedWindow(::Display* other, unsigned side = 200) {
    const ::Window window = XCreateSimpleWindow(other, DefaultRootWindow(other), 0, 0, side, side, 0, 0, 0xFF0000);
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    XChangeWindowAttributes(other, window, CWOverrideRedirect, &attributes);
    XSelectInput(other, window, ButtonPressMask);
    XMapWindow(other, window);
    XSync(other, False);
    return window;
}

// 40 x 20: the left half fully transparent, the right half opaque blue.
std::vector<uint32_t> HalfBluePicture() {
    std::vector<uint32_t> pixels(40 * 20);
    for (int y = 0; y < 20; ++y)
        for (int x = 20; x < 40; ++x) pixels[y * 40 + x] = 0xFF0000FF;
    return pixels;
}

TEST_F(WindowTest, X11LayeredWindowIsShapedByTheAlphaOfItsPicture) {
    if (::access("/usr/bin/xdotool", X_OK) != 0) GTEST_SKIP() << "xdotool is not installed";
    Xvfb server;
    if (server.Name().empty()) GTEST_SKIP() << "Xvfb is not available";
    // Another program's red window lies below.
    ::Display* other = XOpenDisplay(server.Name().c_str());
    ASSERT_NE(other, nullptr);
    const ::Window below = MapRedWindow(other);

    auto backend = win::CreateX11Backend(server.Name());
    ASSERT_TRUE(backend);
    ASSERT_TRUE(win::UseDisplayBackend(std::move(backend)));
    win::HWND layered = Create("rec", win::WS_EX_LAYERED | win::WS_EX_TOPMOST | win::WS_EX_NOACTIVATE,
                               {40, 40, 80, 60}, win::WS_POPUP);
    std::vector<uint32_t> pixels = HalfBluePicture();
    ASSERT_TRUE(PushAndShow(layered, pixels, 40, 20));
    tavlin::test::PumpMessages();

    // No compositing manager runs: the transparent half shows the window below, not black.
    EXPECT_EQ(ScreenPixel(other, 45, 50), 0xFF0000u);
    EXPECT_EQ(ScreenPixel(other, 75, 50), 0x0000FFu);

    ASSERT_TRUE(ClickAt(server.Name(), 45, 50));
    EXPECT_TRUE(PressReached(other, below));
    tavlin::test::PumpMessages();
    EXPECT_TRUE(Take({win::WM_LBUTTONDOWN}).empty());

    ASSERT_TRUE(ClickAt(server.Name(), 75, 50));
    bool reached = false;
    for (int tries = 0; tries < 100 && !reached; ++tries) {
        tavlin::test::PumpMessages();
        reached = !Take({win::WM_LBUTTONDOWN}).empty();
        if (!reached) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(reached);
    XEvent event;
    EXPECT_FALSE(XCheckTypedWindowEvent(other, below, ButtonPress, &event));

    XCloseDisplay(other);
    win::DestroyWindow(layered);
    win::UseDisplayBackend(win::CreateHeadlessBackend(200, 100));
}

// The server's mapped top-level window of exactly this place, or 0.
::Window ServerWindowOf(::Display* other, int x, int y, int width, int height) {
    ::Window rootReturn = 0, parent = 0, found = 0;
    ::Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(other, DefaultRootWindow(other), &rootReturn, &parent, &children, &count)) return 0;
    for (unsigned int i = 0; i < count && !found; ++i) {
        XWindowAttributes a{};
        if (XGetWindowAttributes(other, children[i], &a) && a.map_state == IsViewable && a.x == x && a.y == y &&
            a.width == width && a.height == height) {
            found = children[i];
        }
    }
    if (children) XFree(children);
    return found;
}

// Whether the server stacks `upper` over `lower`.
bool StackedOver(::Display* other, ::Window upper, ::Window lower) {
    ::Window rootReturn = 0, parent = 0;
    ::Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(other, DefaultRootWindow(other), &rootReturn, &parent, &children, &count)) return false;
    int upperAt = -1, lowerAt = -1;
    for (unsigned int i = 0; i < count; ++i) {  // bottom first
        if (children[i] == upper) upperAt = static_cast<int>(i);
        if (children[i] == lower) lowerAt = static_cast<int>(i);
    }
    if (children) XFree(children);
    return upperAt > lowerAt && lowerAt >= 0;
}

// A topmost popup of ours that the server stacks under another of our windows (as under a frame the
// manager raised) takes no click there: the window the screen shows under the pointer does.
TEST_F(WindowTest, X11ClickGoesToTheWindowTheServerShowsUnderThePointer) {
    if (::access("/usr/bin/xdotool", X_OK) != 0) GTEST_SKIP() << "xdotool is not installed";
    Xvfb server;
    if (server.Name().empty()) GTEST_SKIP() << "Xvfb is not available";
    auto backend = win::CreateX11Backend(server.Name());
    ASSERT_TRUE(backend);
    ASSERT_TRUE(win::UseDisplayBackend(std::move(backend)));
    win::HWND front = Create("rec", 0, {0, 0, 200, 200});
    win::HWND popup = Create("rec", win::WS_EX_TOPMOST | win::WS_EX_NOACTIVATE, {40, 40, 140, 140});
    tavlin::test::PumpMessages();
    win::GetDisplayBackend().Sync();
    ::Display* other = XOpenDisplay(server.Name().c_str());
    ASSERT_NE(other, nullptr);
    const ::Window frontId = ServerWindowOf(other, 0, 0, 200, 200);
    const ::Window popupId = ServerWindowOf(other, 40, 40, 100, 100);
    ASSERT_NE(frontId, 0u);
    ASSERT_NE(popupId, 0u);
    ASSERT_TRUE(StackedOver(other, popupId, frontId)) << "our order first";
    XRaiseWindow(other, frontId);
    XSync(other, False);
    tavlin::test::PumpMessages();
    ASSERT_TRUE(StackedOver(other, frontId, popupId)) << "the server's order now";
    Take({win::WM_LBUTTONDOWN});

    ASSERT_TRUE(ClickAt(server.Name(), 60, 60));
    std::vector<std::pair<win::HWND, win::UINT>> presses;
    for (int tries = 0; tries < 200 && presses.empty(); ++tries) {
        tavlin::test::PumpMessages();
        presses = Take({win::WM_LBUTTONDOWN});
        if (presses.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_EQ(presses.size(), 1u);
    EXPECT_EQ(presses[0].first, front);
    EXPECT_NE(presses[0].first, popup);

    XCloseDisplay(other);
    win::DestroyWindow(popup);
    win::DestroyWindow(front);
    win::UseDisplayBackend(win::CreateHeadlessBackend(200, 100));
}

// A private X server whose screen another client's red window covers, and the layer on it: what the
// layer's windows show is read from the screen through that client.
class X11OverRedTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        if (server.Name().empty()) GTEST_SKIP() << "Xvfb is not available";
        other = XOpenDisplay(server.Name().c_str());
        ASSERT_NE(other, nullptr);
        MapRedWindow(other);
        ASSERT_TRUE(win::UseDisplayBackend(win::CreateX11Backend(server.Name())));
    }
    void TearDown() override {
        if (other) XCloseDisplay(other);
        win::UseDisplayBackend(win::CreateHeadlessBackend(200, 100));
        WindowTest::TearDown();
    }

    Xvfb server;
    ::Display* other = nullptr;
};

// A layered window hidden by an empty region and shown again gets its outline back: its transparent
// half shows the window below, not black.
TEST_F(X11OverRedTest, X11LayeredWindowShownAgainIsShapedAgain) {
    win::HWND layered = Create("rec", win::WS_EX_LAYERED | win::WS_EX_TOPMOST | win::WS_EX_NOACTIVATE,
                               {40, 40, 80, 60}, win::WS_POPUP);
    std::vector<uint32_t> pixels = HalfBluePicture();
    ASSERT_TRUE(PushAndShow(layered, pixels, 40, 20));
    tavlin::test::PumpMessages();
    ASSERT_EQ(ScreenPixel(other, 45, 50), 0xFF0000u);

    win::SetWindowRgn(layered, {}, false, true);
    tavlin::test::PumpMessages();
    EXPECT_EQ(ScreenPixel(other, 75, 50), 0xFF0000u) << "hidden";
    win::SetWindowRgn(layered, {}, true, true);
    ASSERT_TRUE(PushAndShow(layered, pixels, 40, 20));
    tavlin::test::PumpMessages();
    EXPECT_EQ(ScreenPixel(other, 75, 50), 0x0000FFu);
    EXPECT_EQ(ScreenPixel(other, 45, 50), 0xFF0000u) << "the transparent half";

    win::DestroyWindow(layered);
}

// The outline is made again only for a picture whose alpha changed: new colours keep it, a new alpha
// moves it.
TEST_F(X11OverRedTest, X11LayeredWindowIsShapedAgainOnlyWhenItsAlphaChanges) {
    win::HWND layered = Create("rec", win::WS_EX_LAYERED | win::WS_EX_TOPMOST | win::WS_EX_NOACTIVATE,
                               {40, 40, 80, 60}, win::WS_POPUP);
    std::vector<uint32_t> pixels = HalfBluePicture();
    ASSERT_TRUE(PushAndShow(layered, pixels, 40, 20));
    tavlin::test::PumpMessages();
    ASSERT_EQ(ScreenPixel(other, 75, 50), 0x0000FFu);
    const uint64_t builds = win::X11ShapeBuilds();

    for (uint32_t& pixel : pixels) pixel = pixel ? 0xFF00FF00 : 0;  // green where it was blue
    ASSERT_TRUE(PushAndShow(layered, pixels, 40, 20));
    tavlin::test::PumpMessages();
    EXPECT_EQ(ScreenPixel(other, 75, 50), 0x00FF00u);
    EXPECT_EQ(ScreenPixel(other, 45, 50), 0xFF0000u) << "the transparent half";
    EXPECT_EQ(win::X11ShapeBuilds(), builds);

    for (int y = 0; y < 20; ++y) pixels[y * 40 + 19] = 0xFF00FF00;  // one more column, opaque
    ASSERT_TRUE(PushAndShow(layered, pixels, 40, 20));
    tavlin::test::PumpMessages();
    EXPECT_EQ(win::X11ShapeBuilds(), builds + 1);
    EXPECT_EQ(ScreenPixel(other, 59, 50), 0x00FF00u) << "the new column";
    EXPECT_EQ(ScreenPixel(other, 58, 50), 0xFF0000u);

    win::DestroyWindow(layered);
}

// A popup's picture of a new size brings nothing back from the server (its new place is the layer's
// own, and the server paints what the resize uncovers): an idle loop sleeps on. A click on the popup
// wakes it and is not taken for quiet.
TEST_F(WindowTest, X11APopupsPictureOfANewSizeBringsNothingBackAndAClickDoes) {
    if (::access("/usr/bin/xdotool", X_OK) != 0) GTEST_SKIP() << "xdotool is not installed";
    Xvfb server;
    if (server.Name().empty()) GTEST_SKIP() << "Xvfb is not available";
    ASSERT_TRUE(win::UseDisplayBackend(win::CreateX11Backend(server.Name())));
    win::DisplayBackend& display = win::GetDisplayBackend();
    win::HWND layered = Create("rec", win::WS_EX_LAYERED | win::WS_EX_TOPMOST | win::WS_EX_NOACTIVATE,
                               {40, 40, 80, 60}, win::WS_POPUP);
    std::vector<uint32_t> pixels = HalfBluePicture();
    ASSERT_TRUE(PushAndShow(layered, pixels, 40, 20));
    tavlin::test::PumpMessages();
    display.Sync();
    display.Poll();

    for (const auto& [width, height] : {std::pair{48, 24}, std::pair{36, 30}}) {
        std::vector<uint32_t> picture(static_cast<size_t>(width * height), 0xFF0000FF);
        ASSERT_TRUE(PushAndShow(layered, picture, width, height));
        display.Sync();  // anything sent back is read into the queue
        EXPECT_FALSE(display.PollQuiet()) << width << 'x' << height << ": nothing came";
    }

    ASSERT_TRUE(ClickAt(server.Name(), 50, 50));
    display.Sync();
    EXPECT_FALSE(display.PollQuiet());
    bool reached = false;
    for (int tries = 0; tries < 100 && !reached; ++tries) {
        tavlin::test::PumpMessages();
        reached = !Take({win::WM_LBUTTONDOWN}).empty();
        if (!reached) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(reached) << "the click is still the window's";

    win::DestroyWindow(layered);
    win::UseDisplayBackend(win::CreateHeadlessBackend(200, 100));
}

// A figure's next frames bring nothing back from the server, whether its outline stays or changes: an
// idle loop sleeps on through them rather than waking for the server's answer to each. What another
// window uncovers, the server shows again by itself.
TEST_F(X11OverRedTest, X11AFiguresNextFramesBringNothingBack) {
    win::DisplayBackend& display = win::GetDisplayBackend();
    constexpr int32_t kWidth = 120, kHeight = 157;  // the sample figure's
    win::HWND layered = Create("rec", win::WS_EX_LAYERED | win::WS_EX_TOPMOST | win::WS_EX_NOACTIVATE,
                               {10, 10, 10 + kWidth, 10 + kHeight}, win::WS_POPUP);
    std::vector<uint32_t> pixels;
    // Opaque from column `from` on, clear before it.
    const auto paint = [&](int32_t from, uint32_t colour) {
        pixels.assign(static_cast<size_t>(kWidth) * kHeight, 0);
        for (int32_t y = 0; y < kHeight; ++y)
            for (int32_t x = from; x < kWidth; ++x) pixels[static_cast<size_t>(y) * kWidth + x] = colour;
    };
    paint(60, 0xFF0000FF);
    ASSERT_TRUE(PushAndShow(layered, pixels, kWidth, kHeight));
    tavlin::test::PumpMessages();
    display.Sync();
    display.Poll();

    const struct {
        const char* what;
        int32_t from;
        uint32_t colour;
    } frames[] = {{"new colours", 60, 0xFF00FF00}, {"a wider outline", 30, 0xFF0000FF}, {"a narrower one", 70, 0xFF00FF00}};
    for (const auto& frame : frames) {
        paint(frame.from, frame.colour);
        ASSERT_TRUE(PushAndShow(layered, pixels, kWidth, kHeight));
        display.Sync();
        EXPECT_FALSE(display.PollQuiet()) << frame.what << ": nothing came";
        EXPECT_EQ(ScreenPixel(other, 10 + frame.from, 80), frame.colour & 0xFFFFFF) << frame.what;
        EXPECT_EQ(ScreenPixel(other, 10 + frame.from - 1, 80), 0xFF0000u) << frame.what << ", the clear part";
    }

    // Another program's window over the figure and gone again.
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    attributes.background_pixel = 0xFFFFFF;
    ::Window cover = XCreateWindow(other, DefaultRootWindow(other), 0, 0, 200, 200, 0, CopyFromParent, InputOutput,
                                   CopyFromParent, CWOverrideRedirect | CWBackPixel, &attributes);
    XMapRaised(other, cover);
    XSync(other, False);
    ASSERT_EQ(ScreenPixel(other, 100, 80), 0xFFFFFFu);
    XUnmapWindow(other, cover);
    XSync(other, False);
    EXPECT_EQ(ScreenPixel(other, 100, 80), 0x00FF00u) << "uncovered, without the program's help";
    EXPECT_EQ(ScreenPixel(other, 50, 80), 0xFF0000u) << "the window below";

    XDestroyWindow(other, cover);
    win::DestroyWindow(layered);
}

// A picture of many alpha runs (a one-pixel checkerboard) shapes the window's input through a mask:
// the connection survives, clicks follow the pixels, and later pushes still arrive.
TEST_F(WindowTest, X11LayeredCheckerboardKeepsTheConnection) {
    if (::access("/usr/bin/xdotool", X_OK) != 0) GTEST_SKIP() << "xdotool is not installed";
    Xvfb server("1100x1100x24");
    if (server.Name().empty()) GTEST_SKIP() << "Xvfb is not available";
    ::Display* other = XOpenDisplay(server.Name().c_str());
    ASSERT_NE(other, nullptr);
    const ::Window below = MapRedWindow(other, 1100);

    ASSERT_TRUE(win::UseDisplayBackend(win::CreateX11Backend(server.Name())));
    constexpr int kSide = 1024;
    win::HWND layered = Create("rec", win::WS_EX_LAYERED | win::WS_EX_TOPMOST | win::WS_EX_NOACTIVATE,
                               {0, 0, kSide, kSide}, win::WS_POPUP);
    std::vector<uint32_t> pixels(kSide * kSide);
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) pixels[y * kSide + x] = (x + y) % 2 ? 0 : 0xFF0000FF;
    ASSERT_TRUE(PushAndShow(layered, pixels, kSide, kSide));
    tavlin::test::PumpMessages();
    EXPECT_EQ(ScreenPixel(other, 100, 100), 0x0000FFu);

    ASSERT_TRUE(ClickAt(server.Name(), 301, 300));
    EXPECT_TRUE(PressReached(other, below));
    ASSERT_TRUE(ClickAt(server.Name(), 300, 300));
    bool reached = false;
    for (int tries = 0; tries < 100 && !reached; ++tries) {
        tavlin::test::PumpMessages();
        reached = !Take({win::WM_LBUTTONDOWN}).empty();
        if (!reached) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(reached);

    // The inverted board: the next push reaches the screen.
    for (uint32_t& pixel : pixels) pixel = pixel ? 0 : 0xFF00FF00;
    ASSERT_TRUE(PushAndShow(layered, pixels, kSide, kSide));
    tavlin::test::PumpMessages();
    EXPECT_EQ(ScreenPixel(other, 101, 100), 0x00FF00u);

    XCloseDisplay(other);
    win::DestroyWindow(layered);
    win::UseDisplayBackend(win::CreateHeadlessBackend(200, 100));
}

// A figure's pictures one after another: the outline grows and shrinks, the window moves, then
// resizes. Each shows exactly (what a new outline uncovers is drawn, what it leaves shows the window
// below), and the exposures that follow change nothing.
TEST_F(X11OverRedTest, X11LayeredPicturesInTurnShowExactly) {
    win::HWND layered = Create("rec", win::WS_EX_LAYERED | win::WS_EX_TOPMOST | win::WS_EX_NOACTIVATE,
                               {40, 40, 80, 60}, win::WS_POPUP);
    struct Step {
        const char* what;
        win::RECT place;  // the window on the screen
        int32_t from;     // columns from here are opaque: blue, green from `green`
        int32_t green;
    };
    const Step steps[] = {
        {"first", {40, 40, 80, 60}, 20, 40},
        {"the outline grows", {40, 40, 80, 60}, 8, 30},
        {"the outline shrinks", {40, 40, 80, 60}, 26, 30},
        {"moved", {60, 50, 100, 70}, 26, 30},
        {"resized", {60, 50, 110, 80}, 12, 45},
    };
    constexpr int32_t kView = 130;  // the top left of the screen that is read
    for (const Step& step : steps) {
        const int32_t width = step.place.Width(), height = step.place.Height();
        std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = step.from; x < width; ++x)
                pixels[y * width + x] = x < step.green ? 0xFF0000FF : 0xFF00FF00;
        win::BitmapBits bits{pixels.data(), width, height, width};
        win::SIZE size{width, height};
        win::POINT origin{0, 0}, at{step.place.left, step.place.top};
        win::BLENDFUNCTION blend{win::AC_SRC_OVER, 0, 255, win::AC_SRC_ALPHA};
        ASSERT_TRUE(win::UpdateLayeredWindow(layered, &at, &size, &bits, &origin, 0, &blend, win::ULW_ALPHA));
        win::ShowWindow(layered, win::SW_SHOWNOACTIVATE);
        for (int pass = 0; pass < 2; ++pass) {  // as put, then after the exposures
            win::GetDisplayBackend().Sync();
            XImage* image =
                XGetImage(other, DefaultRootWindow(other), 0, 0, kView, kView, AllPlanes, ZPixmap);
            ASSERT_NE(image, nullptr);
            int wrong = 0;
            for (int32_t y = 0; y < kView; ++y)
                for (int32_t x = 0; x < kView; ++x) {
                    const int32_t column = x - step.place.left;
                    const bool inside = step.place.Contains(win::POINT{x, y}) && column >= step.from;
                    const uint32_t expected = !inside               ? 0xFF0000u
                                              : column < step.green ? 0x0000FFu
                                                                    : 0x00FF00u;
                    wrong += (static_cast<uint32_t>(XGetPixel(image, x, y)) & 0xFFFFFF) != expected;
                }
            XDestroyImage(image);
            EXPECT_EQ(wrong, 0) << step.what << (pass ? ", after the exposures" : "");
            for (int pumps = 0; pumps < 3; ++pumps) tavlin::test::PumpMessages();
        }
    }

    win::DestroyWindow(layered);
}

// Without a compositing manager a new outline shows whatever its window holds until the picture comes:
// a picture's transparent pixels, black. A figure's window turns from one picture into another of
// another place, size and outline (its loading ring into the figure, and back), and a client that
// reads the screen between any two of its requests never sees black in it.
TEST_F(X11OverRedTest, X11LayeredWindowShowsNoBlackBetweenTheRequestsOfItsPictures) {
    bool watching = false;
    int blackLooks = 0;
    std::string firstBlack;
    const char* now = "";
    win::StepX11Requests([&] {
        if (!watching) return;
        XImage* image = XGetImage(other, DefaultRootWindow(other), 0, 0, 130, 130, AllPlanes, ZPixmap);
        if (!image) return;
        int black = 0;
        for (int y = 0; y < 130; ++y)
            for (int x = 0; x < 130; ++x) black += (XGetPixel(image, x, y) & 0xF8F8F8) == 0;
        XDestroyImage(image);
        if (black > 0 && blackLooks++ == 0) firstBlack = std::string(now) + ": " + std::to_string(black) + " pixels";
    });
    ASSERT_TRUE(win::UseDisplayBackend(win::CreateX11Backend(server.Name())));  // one that steps
    win::HWND layered = Create("rec", win::WS_EX_LAYERED | win::WS_EX_TOPMOST | win::WS_EX_NOACTIVATE,
                               {40, 40, 80, 80}, win::WS_POPUP);
    struct Step {
        const char* what;
        win::RECT place;
        win::RECT opaque;  // of the picture: blue, the rest transparent
    };
    const Step steps[] = {
        {"the ring", {40, 40, 80, 80}, {0, 0, 14, 40}},
        {"the figure: moved, larger, another outline", {30, 20, 80, 100}, {16, 10, 50, 80}},
        {"the figure's next frame, another outline", {30, 20, 80, 100}, {0, 30, 30, 80}},
        {"the figure moved", {50, 30, 100, 110}, {20, 0, 50, 50}},
        {"the ring again", {60, 60, 100, 100}, {26, 0, 40, 40}},
    };
    for (const Step& step : steps) {
        const int32_t width = step.place.Width(), height = step.place.Height();
        std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
        for (int32_t y = step.opaque.top; y < step.opaque.bottom; ++y)
            for (int32_t x = step.opaque.left; x < step.opaque.right; ++x) pixels[y * width + x] = 0xFF0000FF;
        win::BitmapBits bits{pixels.data(), width, height, width};
        win::SIZE size{width, height};
        win::POINT origin{0, 0}, at{step.place.left, step.place.top};
        win::BLENDFUNCTION blend{win::AC_SRC_OVER, 0, 255, win::AC_SRC_ALPHA};
        now = step.what;
        watching = &step != &steps[0];  // the first picture comes to a window not yet shown
        ASSERT_TRUE(win::UpdateLayeredWindow(layered, &at, &size, &bits, &origin, 0, &blend, win::ULW_ALPHA));
        win::ShowWindow(layered, win::SW_SHOWNOACTIVATE);
        win::GetDisplayBackend().Sync();
        watching = false;
        const win::POINT inside{step.place.left + step.opaque.left, step.place.top + step.opaque.top};
        EXPECT_EQ(ScreenPixel(other, inside.x, inside.y), 0x0000FFu) << step.what;
    }
    EXPECT_EQ(blackLooks, 0) << "first: " << firstBlack;

    win::DestroyWindow(layered);
    win::UseDisplayBackend(win::CreateHeadlessBackend(200, 100));
    win::StepX11Requests({});
}

TEST_F(X11OverRedTest, X11LayeredWindowNeverShowsABlackBackgroundBeforeItsPicture) {
    win::HWND layered = Create("rec", win::WS_EX_LAYERED | win::WS_EX_TOPMOST | win::WS_EX_NOACTIVATE,
                               {40, 40, 80, 60}, win::WS_POPUP);
    std::vector<uint32_t> pixels(40 * 20, 0xFF0000FF);
    ASSERT_TRUE(PushAndShow(layered, pixels, 40, 20));
    EXPECT_EQ(ScreenPixel(other, 60, 50), 0x0000FFu);
    // The server paints a window's background where an outline or size uncovers it before the
    // picture comes (the same as a clear of the whole window): the picture stays.
    const unsigned long native = win::GetDisplayBackend().NativeWindow(layered);
    ASSERT_NE(native, 0u);
    XClearArea(other, native, 0, 0, 0, 0, False);
    XSync(other, False);
    EXPECT_EQ(ScreenPixel(other, 60, 50), 0x0000FFu);
    win::DestroyWindow(layered);
}

// An embedded view shown while its window is hidden (a page that loaded before its window faded in)
// shows once the window does, and goes when it is hidden itself.
TEST_F(WindowTest, X11EmbeddedViewShownWhileItsWindowIsHiddenShowsWithTheWindow) {
    Xvfb server;
    if (server.Name().empty()) GTEST_SKIP() << "Xvfb is not available";
    auto backend = win::CreateX11Backend(server.Name());
    ASSERT_TRUE(backend);
    ASSERT_TRUE(win::UseDisplayBackend(std::move(backend)));
    win::HWND window = Create("plain", 0, {10, 10, 110, 60}, win::WS_POPUP);
    win::HWND view = win::CreateWindowEx(0, "plain", "", win::WS_CHILD, 0, 0, 100, 40, window, 0, nullptr);
    ASSERT_NE(view, nullptr);
    const unsigned long socket = win::GetDisplayBackend().EmbedWindow(view);
    ASSERT_NE(socket, 0u);
    ::Display* viewer = XOpenDisplay(server.Name().c_str());
    ASSERT_NE(viewer, nullptr);
    const auto state = [&] {
        win::GetDisplayBackend().Sync();
        XWindowAttributes attributes{};
        return XGetWindowAttributes(viewer, socket, &attributes) ? attributes.map_state : -1;
    };

    win::ShowWindow(view, win::SW_SHOWNA);
    win::ShowWindow(window, win::SW_SHOWNA);
    EXPECT_EQ(state(), IsViewable);
    win::ShowWindow(view, win::SW_HIDE);
    EXPECT_EQ(state(), IsUnmapped);

    XCloseDisplay(viewer);
    win::GetDisplayBackend().ReleaseEmbedWindow(view);
    win::DestroyWindow(window);
    win::UseDisplayBackend(win::CreateHeadlessBackend(200, 100));
}

}  // namespace

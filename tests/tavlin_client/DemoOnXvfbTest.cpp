#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/sys/Process.h"
#include "tests/platform/win/Xvfb.h"
#include "tests/tavlin_client/Road.h"
#include "tests/tavlin_client/TestHome.h"

// Xlib's macros clash with GoogleTest's names: included last.
#include "tests/platform/web/webkit/ScreenCapture.h"

namespace tavlin::test {
namespace {

int IgnoreXErrors(::Display*, XErrorEvent*) { return 0; }

// `./run demo` as a new member meets it on an X desktop with a tray: the script and the client
// it starts, against the stand-in service, with a small XEmbed tray owner in the test.
class DemoOnXvfbTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (mServer.Name().empty()) GTEST_SKIP() << "Xvfb is not available";
        mDisplay = XOpenDisplay(mServer.Name().c_str());
        ASSERT_NE(mDisplay, nullptr);
        mPreviousHandler = XSetErrorHandler(&IgnoreXErrors);
        mPanel = XCreateSimpleWindow(mDisplay, DefaultRootWindow(mDisplay), 20, 20, 120, 40, 0, 0, 0x303030);
        XMapWindow(mDisplay, mPanel);
        XSetSelectionOwner(mDisplay, XInternAtom(mDisplay, "_NET_SYSTEM_TRAY_S0", 0), mPanel, CurrentTime);
        XSync(mDisplay, 0);
    }
    void TearDown() override {
        if (mDemo > 0) {
            // The demo runs in a session of its own: its script, service and client end together.
            ::kill(-mDemo, SIGTERM);
            if (sys::WaitProcess(mDemo, 60000) == -1) ::kill(-mDemo, SIGKILL);
        }
        if (mDisplay) XCloseDisplay(mDisplay);
        if (mPreviousHandler) XSetErrorHandler(mPreviousHandler);
    }

    // Starts the demo script on the build folder of the client program; its output goes to mOutput.
    void StartDemo() {
        const std::filesystem::path client(TAVLIN_CLIENT_PROGRAM);
        const std::string build = client.parent_path().parent_path().string();
        const std::string script = std::string(std::getenv("TAVLIN_SOURCE_DIR")) + "/scripts/demo";
        const std::string home = MakeProgramFolder("demo-x11", "");
        mOutput = home + "/demo.out";
        mLog = home + "/client.log";
        mDemo = sys::StartProcess({"setsid", "bash", "-c", "exec bash \"$0\" \"$1\" >\"$2\" 2>&1", script, build, mOutput},
                                  {"DISPLAY=" + mServer.Name(), "TAVLIN_DISPLAY=x11", "TAVLIN_HOME=" + home});
        ASSERT_GT(mDemo, 0);
    }

    // Waits (at most `seconds`, checking every 50 ms) until the condition holds.
    template <class Condition>
    bool WaitUntil(int seconds, Condition condition) {
        for (int i = 0; i < seconds * 20; ++i) {
            if (condition()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }

    // Waits for the client's dock request and docks its icon; the icon's window or 0.
    ::Window Dock() {
        ::Window icon = 0;
        WaitUntil(120, [&] { return (icon = TakeDockRequest()) != 0; });
        return icon;
    }

    // Docks the icon of a pending dock request, as a tray does, at the size its hints ask for; its
    // window, or 0 when no request waits.
    ::Window TakeDockRequest() {
        const Atom opcode = XInternAtom(mDisplay, "_NET_SYSTEM_TRAY_OPCODE", 0);
        ::Window icon = 0;
        while (!icon && XPending(mDisplay)) {
            XEvent event;
            XNextEvent(mDisplay, &event);
            if (event.type == ClientMessage && event.xclient.message_type == opcode)
                icon = static_cast<::Window>(event.xclient.data.l[2]);
        }
        if (!icon) return 0;
        XSizeHints hints{};
        long supplied = 0;
        int width = 1, height = 1;  // a tray that finds no hints
        if (XGetWMNormalHints(mDisplay, icon, &hints, &supplied) && (hints.flags & PBaseSize)) {
            width = hints.base_width;
            height = hints.base_height;
        }
        XReparentWindow(mDisplay, icon, mPanel, 8, 8);
        XResizeWindow(mDisplay, icon, static_cast<unsigned>(width), static_cast<unsigned>(height));
        XMapWindow(mDisplay, icon);
        XSync(mDisplay, 0);
        return icon;
    }

    // The viewable top-level windows other than the tray panel.
    std::set<::Window> Shown() {
        std::set<::Window> shown;
        ::Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(mDisplay, DefaultRootWindow(mDisplay), &root, &parent, &children, &count)) return shown;
        for (unsigned int i = 0; i < count; ++i) {
            XWindowAttributes attributes;
            if (children[i] != mPanel && XGetWindowAttributes(mDisplay, children[i], &attributes) &&
                attributes.map_state == IsViewable)
                shown.insert(children[i]);
        }
        if (children) XFree(children);
        return shown;
    }

    win::RECT Place(::Window window) {
        XWindowAttributes attributes{};
        XGetWindowAttributes(mDisplay, window, &attributes);
        return {attributes.x, attributes.y, attributes.x + attributes.width, attributes.y + attributes.height};
    }

    void Click(::Window icon) {
        for (const int type : {ButtonPress, ButtonRelease}) {
            XEvent event{};
            event.xbutton.type = type;
            event.xbutton.window = icon;
            event.xbutton.button = Button1;
            event.xbutton.x = event.xbutton.y = 4;
            event.xbutton.time = CurrentTime;
            XSendEvent(mDisplay, icon, 0, type == ButtonPress ? ButtonPressMask : ButtonReleaseMask, &event);
        }
        XFlush(mDisplay);
    }

    Xvfb mServer{"1024x768x24"};
    ::Display* mDisplay = nullptr;
    ::Window mPanel = 0;
    int (*mPreviousHandler)(::Display*, XErrorEvent*) = nullptr;
    pid_t mDemo = -1;
    std::string mOutput;
    std::string mLog;
};

TEST_F(DemoOnXvfbTest, ShowsTheFigureATrayIconAndTheMasterWindowAndSaysWhatToDo) {
    StartDemo();
    ::Window icon = Dock();
    ASSERT_NE(icon, 0u) << ReadFile(mOutput);
    EXPECT_GE(Place(icon).Width(), 16);
    EXPECT_GE(Place(icon).Height(), 16);

    // The figure stands at the bottom right of the desktop once the member is dressed.
    web::Screen screen(mServer.Name());
    ASSERT_TRUE(screen.Open());
    const win::RECT corner{512, 384, 1024, 768};
    ASSERT_TRUE(WaitUntil(120, [&] {
        screen.Capture();
        return screen.Share(corner, 0x000000, 8) < 0.995;
    })) << ReadFile(mOutput);

    // The master window opens at sign-in, painted whole: the skin's blue bar and the coloured buttons
    // of the grid, the same on two looks.
    ::Window master = 0;
    std::vector<uint32_t> last;
    int bar = 0, coloured = 0;
    bool same = false;
    const auto masterPainted = [&] {
        master = 0;
        for (const ::Window window : Shown()) {
            const win::RECT place = Place(window);
            if (place.Width() >= 200 && place.Height() >= 200) master = window;
        }
        if (const ::Window again = TakeDockRequest()) icon = again;  // the client docks anew
        if (!master) return false;
        screen.Capture();
        const win::RECT place = Place(master);
        std::vector<uint32_t> now;
        bar = coloured = 0;
        for (int y = place.top; y < place.bottom; ++y) {
            for (int x = place.left; x < place.right; ++x) {
                const uint32_t pixel = screen.At(x, y);
                now.push_back(pixel);
                const int r = static_cast<int>(pixel >> 16), g = static_cast<int>((pixel >> 8) & 0xFF),
                          b = static_cast<int>(pixel & 0xFF);
                bar += b > 0xC0 && b > r + 100;
                coloured += std::max({r, g, b}) - std::min({r, g, b}) > 100;
            }
        }
        // Settled: the two looks differ in few pixels (the member's pets may idle over a corner of it).
        size_t changed = 0;
        for (size_t i = 0; i < now.size() && now.size() == last.size(); ++i) changed += now[i] != last[i];
        same = now.size() == last.size() && changed < now.size() / 20;
        last = std::move(now);
        return same && screen.Share(place, 0x000000, 8) < 0.02 && bar > 500 && coloured > 10000;
    };
    EXPECT_TRUE(WaitUntil(60, masterPainted)) << "bar " << bar << ", coloured " << coloured << ", same " << same
                                              << ", windows " << Shown().size() << "\n" << ReadFile(mOutput) << "\n"
                                              << ReadFile(mLog);
    screen.WritePng(PicturePath("demo_x11.png"));

    // Closed as a window manager closes it, a left click on the tray icon opens it again.
    ASSERT_NE(master, 0u);
    XEvent close{};
    close.xclient.type = ClientMessage;
    close.xclient.window = master;
    close.xclient.message_type = XInternAtom(mDisplay, "WM_PROTOCOLS", 0);
    close.xclient.format = 32;
    close.xclient.data.l[0] = static_cast<long>(XInternAtom(mDisplay, "WM_DELETE_WINDOW", 0));
    XSendEvent(mDisplay, master, 0, NoEventMask, &close);
    XFlush(mDisplay);
    const ::Window closed = master;
    ASSERT_TRUE(WaitUntil(60, [&] { return !Shown().count(closed); })) << "the master window did not close";
    last.clear();
    int clicks = 0;
    EXPECT_TRUE(WaitUntil(60, [&] {
        if (clicks == 0) {
            Click(icon);
            ++clicks;
        }
        return masterPainted();
    })) << "bar " << bar << ", coloured " << coloured << ", same " << same << ", windows " << Shown().size() << "\n"
        << ReadFile(mLog);

    // Its first lines say what runs and where to look; no sound-library error line.
    const std::string said = ReadFile(mOutput);
    EXPECT_EQ(said.rfind("demo: the tavlin client signs the sample member", 0), 0u) << said;
    EXPECT_NE(said.find("demo: look at the member's figure"), std::string::npos) << said;
    EXPECT_NE(said.find("Ctrl-C stops it"), std::string::npos) << said;
    EXPECT_EQ(said.find("ALSA"), std::string::npos) << said;
}

}  // namespace
}  // namespace tavlin::test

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
#include "tests/tavlin_client/Road.h"
#include "tests/tavlin_client/TestHome.h"

// Xlib's macros clash with GoogleTest's names: included last.
#include "tests/platform/web/webkit/ScreenCapture.h"
#include "tests/tavlin_client/XDesktop.h"

namespace tavlin::test {
namespace {

// `./run demo` as a new member meets it on an X desktop with a tray: the script and the client
// it starts, against the stand-in service, with a small XEmbed tray owner in the test.
class DemoOnXvfbTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!mDesk.Problem().empty()) GTEST_SKIP() << mDesk.Problem();
    }
    void TearDown() override {
        if (mDemo > 0) {
            // The demo runs in a session of its own: its script, service and client end together.
            ::kill(-mDemo, SIGTERM);
            if (sys::WaitProcess(mDemo, 60000) == -1) ::kill(-mDemo, SIGKILL);
        }
    }

    // Starts the demo script on the build folder of the client program; its output goes to mOutput.
    void StartDemo() {
        const std::string home = MakeProgramFolder("demo-x11", "");
        mOutput = home + "/demo.out";
        mLog = home + "/client.log";
        mDemo = mDesk.StartDemo(home, mOutput);
        ASSERT_GT(mDemo, 0);
    }

    void Click(::Window icon) {
        for (const int type : {ButtonPress, ButtonRelease}) {
            XEvent event{};
            event.xbutton.type = type;
            event.xbutton.window = icon;
            event.xbutton.button = Button1;
            event.xbutton.x = event.xbutton.y = 4;
            event.xbutton.time = CurrentTime;
            XSendEvent(mDesk.Display(), icon, 0, type == ButtonPress ? ButtonPressMask : ButtonReleaseMask, &event);
        }
        XFlush(mDesk.Display());
    }

    XDesktop mDesk;
    pid_t mDemo = -1;
    std::string mOutput;
    std::string mLog;
};

TEST_F(DemoOnXvfbTest, ShowsTheFigureATrayIconAndTheMasterWindowAndSaysWhatToDo) {
    StartDemo();
    ::Window icon = mDesk.Dock();
    ASSERT_NE(icon, 0u) << ReadFile(mOutput);
    EXPECT_GE(mDesk.Place(icon).Width(), 16);
    EXPECT_GE(mDesk.Place(icon).Height(), 16);

    // The figure stands at the bottom right of the desktop once the member is dressed.
    web::Screen screen(mDesk.Name());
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
        for (const ::Window window : mDesk.Shown()) {
            const win::RECT place = mDesk.Place(window);
            if (place.Width() >= 200 && place.Height() >= 200) master = window;
        }
        if (const ::Window again = mDesk.TakeDockRequest()) icon = again;  // the client docks anew
        if (!master) return false;
        screen.Capture();
        const win::RECT place = mDesk.Place(master);
        WindowLook now = LookAt(screen, place);
        bar = now.blue;
        coloured = now.coloured;
        same = Settled(now.pixels, last);  // the member's pets may idle over a corner of it
        last = std::move(now.pixels);
        return same && screen.Share(place, 0x000000, 8) < 0.02 && bar > 500 && coloured > 10000;
    };
    EXPECT_TRUE(WaitUntil(60, masterPainted)) << "bar " << bar << ", coloured " << coloured << ", same " << same
                                              << ", windows " << mDesk.Shown().size() << "\n" << ReadFile(mOutput) << "\n"
                                              << ReadFile(mLog);
    screen.WritePng(PicturePath("demo_x11.png"));

    // Closed as a window manager closes it, a left click on the tray icon opens it again.
    ASSERT_NE(master, 0u);
    mDesk.CloseWindow(master);
    const ::Window closed = master;
    ASSERT_TRUE(WaitUntil(60, [&] { return !mDesk.Shown().count(closed); })) << "the master window did not close";
    last.clear();
    int clicks = 0;
    EXPECT_TRUE(WaitUntil(60, [&] {
        if (clicks == 0) {
            Click(icon);
            ++clicks;
        }
        return masterPainted();
    })) << "bar " << bar << ", coloured " << coloured << ", same " << same << ", windows " << mDesk.Shown().size() << "\n"
        << ReadFile(mLog);

    // Its first lines say what runs and what to try; no sound-library error line.
    const std::string said = ReadFile(mOutput);
    EXPECT_EQ(said.rfind("demo: the tavlin client signs the sample member", 0), 0u) << said;
    for (const char* what : {"demo: what to try:", "the member's figure", "the tray icon", "the studio", "chat"})
        EXPECT_NE(said.find(what), std::string::npos) << what << "\n" << said;
    EXPECT_NE(said.find("Ctrl-C stops it"), std::string::npos) << said;
    EXPECT_EQ(said.find("ALSA"), std::string::npos) << said;
    // The sign-in loaded the member's and the pets' figures of the sample set: no figure,
    // configuration or texture failed.
    const std::string log = ReadFile(mLog);
    for (const char* failed : {"spriteLoad failed", "no configuration text", "there are two item"})
        EXPECT_EQ(log.find(failed), std::string::npos) << failed;
}

}  // namespace
}  // namespace tavlin::test

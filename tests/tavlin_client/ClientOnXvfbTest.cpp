#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/gdi/ScreenShot.h"
#include "platform/sys/Process.h"
#include "platform/web/webkit/SandboxCheck.h"
#include "tests/support/BuildPaths.h"
#include "tests/tavlin_client/Road.h"
#include "tests/tavlin_client/TestHome.h"
#include "tools/testservice/DemoPresence.h"
#include "tools/testservice/web/WebHost.h"

#include "tests/platform/ui/TestWatcher.h"

// Xlib's macros clash with GoogleTest's names: included last.
#include "tests/support/PrivateBus.h"
#include "tests/tavlin_client/XDesktop.h"
#include "tests/platform/ui/TestTray.h"
#include "tests/platform/web/webkit/ScreenCapture.h"

#include <X11/Xutil.h>

namespace tavlin::test {
namespace {

// Writes a part of the last capture for a look.
void WritePart(const web::Screen& screen, const win::RECT& part, const std::string& name) {
    std::vector<uint32_t> pixels;
    for (int y = part.top; y < part.bottom; ++y)
        for (int x = part.left; x < part.right; ++x) pixels.push_back(screen.At(x, y) | 0xFF000000);
    gdi::WritePixelsPng(PicturePath(name), pixels, win::SIZE{part.Width(), part.Height()});
}

// The number of distinct colours in a part of the last capture, at most `enough`: a painted
// window has many, a blank one one or two.
size_t Colours(const web::Screen& screen, const win::RECT& part, size_t enough = 64) {
    std::set<uint32_t> seen;
    for (int y = part.top; y < part.bottom && seen.size() < enough; ++y)
        for (int x = part.left; x < part.right && seen.size() < enough; ++x) seen.insert(screen.At(x, y));
    return seen.size();
}

// The client program as a process on an X desktop with a tray, against the stand-in service with
// the sample assets; a person's mouse through xdotool.
class ClientOnXvfbTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!mDesk.Problem().empty()) GTEST_SKIP() << mDesk.Problem();
        if (::access("/usr/bin/xdotool", X_OK) != 0) GTEST_SKIP() << "xdotool is not installed";
        mHome = MakeProgramFolder("x11-client", "");
        ASSERT_FALSE(mHome.empty());
        CopySampleAssets(mHome);
        std::filesystem::create_directories(mHome + "run");
        testservice::PresenceScript script = testservice::DemoPresence(mHome);
        script.idleAnimations.extras.clear();  // the figure idles in its place, for the pictures
        script.pets.clear();                   // pets would stand over the windows
        mPresence = std::make_unique<testservice::PresenceServer>(script);
        ASSERT_TRUE(mPresence->Start());
        mWeb = std::make_unique<testservice::WebHost>(mHome);
        mWeb->SetMember(testservice::kDemoAccount, testservice::kDemoSession);
        mWeb->SetSignInMember("demo", "demo", testservice::kDemoAccount, testservice::kDemoSession, "127.0.0.1",
                              mPresence->Port());
        ASSERT_TRUE(mWeb->Start());
        ASSERT_TRUE(testservice::SetWebHostOption(mHome, mWeb->GetHostOption()));
    }
    void TearDown() override {
        if (mClient > 0) EndProgram(mClient);
        if (mWeb) mWeb->Stop();
        if (mPresence) mPresence->Stop();
    }

    // Starts the client program, with the demo member's session or without one.
    void StartClient(bool withSession, const std::vector<std::string>& moreEnv = {}) {
        std::vector<std::string> line{tavlin::build::kClientProgram};
        if (withSession) {
            line.insert(line.end(), {"--host", "127.0.0.1", "--port", std::to_string(mPresence->Port()), "--account_id",
                                     std::to_string(testservice::kDemoAccount), "--session_id",
                                     testservice::kDemoSession, "--params",
                                     "domain_id=" + std::to_string(testservice::kDemoDomain)});
        }
        std::vector<std::string> env{"TAVLIN_HOME=" + mHome, "XDG_RUNTIME_DIR=" + mHome + "run",
                                     "DISPLAY=" + mDesk.Name(), "TAVLIN_DISPLAY=x11", "SDL_AUDIODRIVER=dummy",
                                     "ASAN_OPTIONS=detect_leaks=0", "LC_MESSAGES=zh_CN.UTF-8"};
        env.insert(env.end(), moreEnv.begin(), moreEnv.end());
        mClient = sys::StartProcess(line, env);
        ASSERT_GT(mClient, 0);
    }

    // The first shown window of the width, or 0.
    ::Window OfWidth(int width) {
        for (const ::Window window : mDesk.Shown())
            if (mDesk.Place(window).Width() == width) return window;
        return 0;
    }

    // Waits (at most a minute) for the tray menu, a window not in `before`, and gives it (0 when none
    // came). The menu is told by its layout width: the figure's own windows may come up beside it at any
    // time after signing in.
    ::Window NewMenu(const std::set<::Window>& before) {
        constexpr int kMenuWidth = 119;
        ::Window menu = 0;
        WaitUntil(60, [&] {
            for (const ::Window window : mDesk.Shown()) {
                const win::RECT at = mDesk.Place(window);
                if (!before.count(window) && at.Width() == kMenuWidth && at.Height() >= 60) menu = window;
            }
            return menu != 0;
        });
        return menu;
    }

    // Waits (at most `seconds`) until the window is painted: enough strongly coloured pixels (buttons,
    // pictures), settled, nothing black.
    bool Painted(web::Screen& screen, ::Window window, int seconds, int colouredAtLeast) {
        std::vector<uint32_t> last;
        return WaitUntil(seconds, [&] {
            const win::RECT place = mDesk.Place(window);
            if (place.IsEmpty()) return false;
            screen.Capture();
            WindowLook now = LookAt(screen, place);
            const bool same = Settled(now.pixels, last);
            last = std::move(now.pixels);
            return same && now.coloured >= colouredAtLeast && screen.Share(place, 0x000000, 8) < 0.02;
        });
    }

    // The first shown window of the title, or 0.
    ::Window Titled(const std::string& title) {
        for (const ::Window window : mDesk.Shown())
            if (mDesk.Title(window) == title) return window;
        return 0;
    }

    std::string Log() { return ReadFile(mHome + "client.log"); }

    // Kills the X server: the client ends by itself, with status 1 and one line in its log that says
    // why (no deadlock in its exit code, no line for each of its connections).
    void KillServerAndSeeTheClientEnd() {
        mDesk.KillServer();
        const int status = sys::WaitProcess(mClient, 120000);
        mClient = -1;
        EXPECT_EQ(status, 1) << Log();
        const std::string log = Log();
        size_t lines = 0;
        for (size_t at = log.find(kServerGone); at != std::string::npos; at = log.find(kServerGone, at + 1)) ++lines;
        EXPECT_EQ(lines, 1u) << log;
    }
    static constexpr const char* kServerGone = "is gone: the program ends";

    XDesktop mDesk;
    std::string mHome;
    std::unique_ptr<testservice::PresenceServer> mPresence;
    std::unique_ptr<testservice::WebHost> mWeb;
    pid_t mClient = -1;
};

TEST_F(ClientOnXvfbTest, TrayIconTellsThePointsOnHoverAndItsMenuGoesWhenAnotherProgramTakesTheFocus) {
    StartClient(true);
    ::Window icon = mDesk.Dock();
    ASSERT_NE(icon, 0u) << Log();

    // Signed in, the icon's tip tells the points earned online so far: the tray reads it as the icon's
    // name.
    const std::string tip = "塔维林\n当前获得0积分";
    ASSERT_TRUE(WaitUntil(120, [&] {
        if (const ::Window again = mDesk.TakeDockRequest()) icon = again;  // the client docks anew
        return mDesk.Title(icon) == tip;
    })) << "tip \"" << mDesk.Title(icon) << "\"\n" << Log();

    // The first figure loaded brings up the master window, which takes the focus: the menu is opened
    // after it, so that only the steps below move the focus.
    constexpr int kMasterWidth = 282;  // its layout width
    ASSERT_TRUE(WaitUntil(120, [&] { return OfWidth(kMasterWidth) != 0; })) << "no master window\n" << Log();

    // The pointer resting on the icon shows the tip in a window of its own, painted.
    XRaiseWindow(mDesk.Display(), mDesk.Panel());
    const win::RECT place = mDesk.Place(icon);
    const win::POINT centre = Centre(place);
    ASSERT_TRUE(mDesk.Xdotool({"mousemove", "600", "10"}));
    ASSERT_TRUE(mDesk.Xdotool({"mousemove", std::to_string(centre.x), std::to_string(centre.y)}));
    web::Screen screen(mDesk.Name());
    ASSERT_TRUE(screen.Open());
    ::Window tipWindow = 0;
    ASSERT_TRUE(WaitUntil(60, [&] { return (tipWindow = Titled(tip)) != 0; })) << "no tip window";
    const win::RECT tipPlace = mDesk.Place(tipWindow);
    EXPECT_GE(tipPlace.top, place.bottom);  // below the pointer, clear of the icon
    EXPECT_GT(tipPlace.Width(), 40);
    EXPECT_GE(tipPlace.Height(), 30);  // its two lines, one under the other
    size_t tipColours = 0;
    EXPECT_TRUE(WaitUntil(30, [&] {
        screen.Capture();
        return screen.Share(tipPlace, 0xFFFFE1, 8) > 0.5 && (tipColours = Colours(screen, tipPlace)) >= 8;
    })) << "the tip shows " << tipColours << " colours";
    WritePart(screen, win::RECT{0, 0, std::max(tipPlace.right, 300), tipPlace.bottom + 20}, "x11_tray_tip.png");

    // A right click opens the menu; the tip goes.
    const std::set<::Window> before = mDesk.Shown();
    ASSERT_TRUE(mDesk.Xdotool({"click", "3"}));
    const ::Window menu = NewMenu(before);
    ASSERT_NE(menu, 0u) << "no menu\n" << Log();
    const win::RECT menuPlace = mDesk.Place(menu);
    size_t menuColours = 0;
    EXPECT_TRUE(WaitUntil(30, [&] {
        screen.Capture();
        return (menuColours = Colours(screen, menuPlace)) >= 16;
    })) << "the menu shows " << menuColours << " colours";
    EXPECT_FALSE(Titled(tip)) << "the tip stays over the menu";
    EXPECT_TRUE(menuPlace.Intersect(place).IsEmpty()) << "the menu covers the icon";
    WritePart(screen, win::RECT{0, 0, std::max(menuPlace.right + 20, 300), std::min(menuPlace.bottom + 20, 768)},
              "x11_tray_menu.png");

    // Escape closes the menu once it holds the keyboard; a right click opens it again.
    const auto focus = [&] {
        ::Window window = 0;
        int revert = 0;
        XGetInputFocus(mDesk.Display(), &window, &revert);
        return window;
    };
    ASSERT_TRUE(WaitUntil(60, [&] { return focus() == menu; })) << "the menu has no keyboard\n" << Log();
    ASSERT_TRUE(mDesk.Xdotool({"key", "Escape"}));
    EXPECT_TRUE(WaitUntil(60, [&] { return !mDesk.Shown().count(menu); })) << "Escape leaves the menu\n" << Log();
    ASSERT_TRUE(mDesk.Xdotool({"click", "3"}));
    ASSERT_TRUE(WaitUntil(60, [&] { return mDesk.Shown().count(menu) && focus() == menu; })) << "no menu\n" << Log();

    // Another program's window takes the focus: the menu goes, the other window stays.
    const ::Window other = mDesk.MakeWindow(win::RECT{700, 40, 900, 140}, 0x4080C0);
    ASSERT_TRUE(mDesk.Xdotool({"windowfocus", "--sync", std::to_string(other)}));
    EXPECT_TRUE(WaitUntil(60, [&] { return !mDesk.Shown().count(menu); })) << "the menu stays\n" << Log();
    EXPECT_EQ(::kill(mClient, 0), 0) << "the client ended";
}

TEST_F(ClientOnXvfbTest, WithAStatusNotifierWatcherTheTrayIconIsAnItemWhoseMenuOpens) {
    const std::string address = PrivateBusAddress();
    if (address.empty()) GTEST_SKIP() << "dbus-daemon is not available";
    TestWatcher watcher(address);
    StartClient(true, {"DBUS_SESSION_BUS_ADDRESS=" + address});
    ASSERT_TRUE(WaitUntil(120, [&] { return !watcher.Items().empty(); })) << "no item\n" << Log();
    const TestWatcher::Item item = watcher.Items()[0];
    EXPECT_EQ(mDesk.TakeDockRequest(), 0u);  // no XEmbed icon beside it

    const std::string tip = "塔维林\n当前获得0积分";
    ASSERT_TRUE(WaitUntil(120, [&] { return watcher.ToolTip(item) == tip; }))
        << "tip \"" << watcher.ToolTip(item) << "\"\n" << Log();
    EXPECT_EQ(watcher.Text(item, "Title"), "Tavlin");  // a short name, not the tip
    GVariant* pixmaps = watcher.Property(item, "IconPixmap");
    ASSERT_NE(pixmaps, nullptr);
    ASSERT_EQ(g_variant_n_children(pixmaps), 1u);
    gint32 width = 0, height = 0;
    g_variant_get_child(pixmaps, 0, "(ii@ay)", &width, &height, nullptr);
    EXPECT_GE(width, 16);
    EXPECT_EQ(width, height);
    g_variant_unref(pixmaps);

    // The host asks for the menu (on X the menu opens at the pointer, where the host's click was).
    const std::set<::Window> before = mDesk.Shown();
    ASSERT_TRUE(watcher.Call(item, "ContextMenu", 500, 300));
    ASSERT_NE(NewMenu(before), 0u) << "no menu\n" << Log();
    EXPECT_EQ(::kill(mClient, 0), 0) << "the client ended";
}

// A panel that restarts, or another that takes the tray over, gets the icon again.
TEST_F(ClientOnXvfbTest, TheTrayIconDocksInEachTrayThatComes) {
    StartClient(true);
    ASSERT_NE(mDesk.Dock(), 0u) << Log();
    for (int start = 0; start < 2; ++start) {
        TestTray tray;
        ASSERT_TRUE(tray.Start(mDesk.Name()));
        EXPECT_NE(tray.Dock(), 0u) << start << "\n" << Log();
        tray.Stop();  // as a tray that dies
    }
    EXPECT_EQ(::kill(mClient, 0), 0) << "the client ended";
}

TEST_F(ClientOnXvfbTest, TheXServerKilledWhileTheClientStartsEndsItWithOneLogLine) {
    StartClient(true);
    ASSERT_NE(mDesk.Dock(), 0u) << Log();
    KillServerAndSeeTheClientEnd();
}

TEST_F(ClientOnXvfbTest, TheXServerKilledWhileTheMemberIsSignedInEndsTheClientWithOneLogLine) {
    StartClient(true);
    ASSERT_NE(mDesk.Dock(), 0u) << Log();
    {
        web::Screen screen(mDesk.Name());  // closed before the server goes
        ASSERT_TRUE(screen.Open());
        ::Window master = 0;
        ASSERT_TRUE(WaitUntil(120, [&] { return (master = OfWidth(282)) != 0; })) << Log();
        ASSERT_TRUE(Painted(screen, master, 60, 10000)) << Log();
    }
    KillServerAndSeeTheClientEnd();
}

TEST_F(ClientOnXvfbTest, StartedWithoutASessionShowsTheSignInPageOfTheService) {
    if (const std::string why = web::webkit::SandboxBlocker(mDesk.Name()); !why.empty())
        GTEST_SKIP() << "the page engine's sandbox cannot start: " << why;
    StartClient(false);

    // The login window with the stand-in's page drawn by the engine: its pale blue ground, the
    // blue sign-in button and dark text.
    web::Screen screen(mDesk.Name());
    ASSERT_TRUE(screen.Open());
    ::Window login = 0;
    win::RECT place{};
    double ground = 0;
    int button = 0, text = 0;
    EXPECT_TRUE(WaitUntil(120, [&] {
        if (!login) login = Titled("用户登录");
        if (!login) return false;
        place = mDesk.Place(login);
        screen.Capture();
        ground = screen.Share(place, 0xEAF4FB, 4);
        button = text = 0;
        for (int y = place.top; y < place.bottom; ++y) {
            for (int x = place.left; x < place.right; ++x) {
                const uint32_t pixel = screen.At(x, y);
                button += Near(pixel, 0x3D9BE0, 6);
                text += Near(pixel, 0x35506B, 40);
            }
        }
        return ground > 0.4 && button > 1500 && text > 100;
    })) << "window " << login << ", ground " << ground << ", button " << button << ", text " << text << "\n"
        << Log();
    if (login) WritePart(screen, place, "x11_sign_in.png");
}

TEST_F(ClientOnXvfbTest, SignedInTheMemberSeesTheFigureAndTheMasterWindowAndOpensTheStudio) {
    constexpr int kMasterWidth = 282, kStudioWidth = 767;  // their layout widths
    StartClient(true);
    ASSERT_NE(mDesk.Dock(), 0u) << Log();
    web::Screen screen(mDesk.Name());
    ASSERT_TRUE(screen.Open());

    // The master window opens at sign-in, beside the member's figure at the bottom right.
    ::Window master = 0;
    ASSERT_TRUE(WaitUntil(120, [&] { return (master = OfWidth(kMasterWidth)) != 0; })) << Log();
    ASSERT_TRUE(Painted(screen, master, 60, 10000)) << Log();
    const win::RECT masterPlace = mDesk.Place(master);
    // The member's card is drawn (the orange rule under it), and the buttons on the blue bar.
    int orange = 0, light = 0;
    EXPECT_TRUE(WaitUntil(60, [&] {
        screen.Capture();
        orange = light = 0;
        for (int y = masterPlace.top; y < masterPlace.bottom; ++y) {
            for (int x = masterPlace.left; x < masterPlace.right; ++x) {
                const uint32_t pixel = screen.At(x, y);
                orange += Near(pixel, 0xF08030, 48);
                light += y >= masterPlace.top + 412 && y < masterPlace.top + 442 && Near(pixel, 0xFFFFFF, 40);
            }
        }
        return orange > 200 && light > 100;
    })) << "orange " << orange << ", light on the bar " << light;
    ASSERT_TRUE(Painted(screen, master, 30, 10000));
    const win::RECT corner{masterPlace.right, masterPlace.top, 1024, 768};
    EXPECT_TRUE(WaitUntil(60, [&] {
        screen.Capture();
        return screen.Share(corner, 0x000000, 8) < 0.98;
    })) << "no figure below the master window";
    WritePart(screen, win::RECT{masterPlace.left - 40, masterPlace.top - 10, 1024, 640}, "x11_desktop.png");

    // "背包" under its button in the grid's second row opens the studio on the backpack.
    const win::POINT bag{masterPlace.left + 229, masterPlace.top + 191};
    ASSERT_TRUE(mDesk.Xdotool({"mousemove", std::to_string(bag.x), std::to_string(bag.y), "click", "1"}));
    ::Window studio = 0;
    ASSERT_TRUE(WaitUntil(120, [&] { return (studio = OfWidth(kStudioWidth)) != 0; })) << Log();
    // Its own strongly coloured pixels: the active studio stands above the member's figure.
    constexpr int kStudioColoured = 6000;
    EXPECT_TRUE(Painted(screen, studio, 120, kStudioColoured)) << Log();
    const win::RECT studioPlace = mDesk.Place(studio);
    // The backpack's fourth item has its picture (the list is whole).
    const win::RECT fourth{studioPlace.left + 154, studioPlace.top + 147, studioPlace.left + 254, studioPlace.top + 222};
    EXPECT_TRUE(WaitUntil(60, [&] {
        screen.Capture();
        return screen.Share(fourth, 0xFFFFFF, 8) < 0.5;
    })) << "the backpack shows three items";
    EXPECT_TRUE(Painted(screen, studio, 30, kStudioColoured));
    WritePart(screen, studioPlace, "x11_studio.png");

    // Every window shown (master, studio, the figure's) carries the class the desktop file names
    // (StartupWMClass=Tavlin), by which docks match the windows to the launcher.
    const std::set<::Window> shown = mDesk.Shown();
    int named = 0;
    for (const ::Window window : shown) {
        // Windows without a name (a library's helper, 1 x 1 off the screen) are nothing a dock shows.
        XTextProperty name{};
        if (!XGetWMName(mDesk.Display(), window, &name)) continue;
        if (name.value) XFree(name.value);
        ++named;
        XClassHint hint{};
        ASSERT_NE(XGetClassHint(mDesk.Display(), window, &hint), 0) << mDesk.Title(window);
        EXPECT_STREQ(hint.res_name, "tavlin");
        EXPECT_STREQ(hint.res_class, "Tavlin");
        XFree(hint.res_name);
        XFree(hint.res_class);
    }
    EXPECT_GE(named, 3);
}

}  // namespace
}  // namespace tavlin::test

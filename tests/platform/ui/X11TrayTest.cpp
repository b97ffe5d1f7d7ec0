#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/ui/Pictures.h"
#include "platform/ui/Tray.h"
#include "tests/platform/ui/UiTestSupport.h"
#include "tests/platform/ui/TestWatcher.h"
#include "tests/platform/ui/TrayIcons.h"
#include "tests/platform/win/Xvfb.h"
#include "tests/support/PrivateBus.h"

// Xlib's macros clash with GoogleTest's names: included last.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "tests/platform/ui/TestTray.h"

namespace {

constexpr ui::UINT kCallback = 1152;
constexpr ui::UINT kIconId = 101;
constexpr ui::HICON kIcon = 4101;
constexpr uint32_t kIconColour = 0x2060C0;
const std::string kTip = "塔维林 tip";

std::vector<ui::LPARAM> gClicks;

// The tip window may go between a walk of the windows and a look at one of them.
int IgnoreXErrors(::Display*, XErrorEvent*) { return 0; }

win::LRESULT OwnerProc(win::HWND hwnd, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
    if (message == kCallback && wParam == kIconId) gClicks.push_back(lParam);
    return win::DefWindowProc(hwnd, message, wParam, lParam);
}

class X11TrayTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        if (mServer.Name().empty()) GTEST_SKIP() << "Xvfb is not available";
        mDisplay = XOpenDisplay(mServer.Name().c_str());
        ASSERT_NE(mDisplay, nullptr);
        mPreviousHandler = XSetErrorHandler(&IgnoreXErrors);
        ui::Picture picture;
        picture.size = {4, 4};
        picture.pixels.assign(16, 0xFF000000u | kIconColour);
        ui::AddProgramIcon(kIcon, picture);
        win::WNDCLASS owner;
        owner.lpszClassName = "tray-owner";
        owner.lpfnWndProc = &OwnerProc;
        win::RegisterClass(owner);
        mOwner = win::CreateWindowEx(0, "tray-owner", "owner", win::WS_POPUP, 0, 0, 10, 10, nullptr, 0, nullptr);
        gClicks.clear();
    }
    void TearDown() override {
        if (mServer.Name().empty()) return;
        ui::UseTrayBackend(nullptr);
        mTray.Stop();
        if (mDisplay) XCloseDisplay(mDisplay);
        XSetErrorHandler(mPreviousHandler);
        UiTest::TearDown();
    }
    // The desktop tray as the program makes it, on this server and a private session bus.
    void UseDesktopTray() {
        const std::string& bus = tavlin::test::PrivateBusAddress();
        if (!bus.empty()) ::setenv("DBUS_SESSION_BUS_ADDRESS", bus.c_str(), 1);
        ui::UseTrayBackend(ui::CreateDesktopTray(mServer.Name()));
    }
    bool Add() {
        return AddTrayIcon(mOwner, kIconId, kCallback, kIcon, kTip);
    }
    // True once the window is docked in the tray's panel and shows the icon's picture.
    bool Shows(::Window icon) {
        XWindowAttributes attributes{};
        ::Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(mDisplay, icon, &root, &parent, &children, &count)) return false;
        if (children) XFree(children);
        return parent == mTray.panel && XGetWindowAttributes(mDisplay, icon, &attributes) &&
               attributes.map_state == IsViewable &&
               Pixel(icon, attributes.width / 2, attributes.height / 2) == kIconColour;
    }
    bool Exists(::Window window) {
        XWindowAttributes attributes{};
        return XGetWindowAttributes(mDisplay, window, &attributes) != 0;
    }
    uint32_t Pixel(::Window window, int x, int y) {
        XImage* image = XGetImage(mDisplay, window, x, y, 1, 1, AllPlanes, ZPixmap);
        if (!image) return 0xFFFFFFFF;
        const uint32_t pixel = static_cast<uint32_t>(XGetPixel(image, 0, 0)) & 0x00FFFFFF;
        XDestroyImage(image);
        return pixel;
    }
    std::string Utf8Name(::Window window) {
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        std::string name;
        if (XGetWindowProperty(mDisplay, window, XInternAtom(mDisplay, "_NET_WM_NAME", False), 0, 256, False,
                               XInternAtom(mDisplay, "UTF8_STRING", False), &type, &format, &count, &after,
                               &data) == Success && data) {
            name.assign(reinterpret_cast<const char*>(data), count);
            XFree(data);
        }
        return name;
    }
    // The mapped top-level window other than the panel whose UTF-8 name is the tip, or 0.
    ::Window TipWindow(const std::string& tipText = kTip) {
        ::Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        ::Window found = 0;
        if (!XQueryTree(mDisplay, DefaultRootWindow(mDisplay), &root, &parent, &children, &count)) return 0;
        for (unsigned int i = 0; i < count && !found; ++i) {
            XWindowAttributes attributes;
            if (children[i] != mTray.panel && XGetWindowAttributes(mDisplay, children[i], &attributes) &&
                attributes.map_state == IsViewable && Utf8Name(children[i]) == tipText) {
                found = children[i];
            }
        }
        if (children) XFree(children);
        return found;
    }
    void Click(::Window icon, unsigned int button) {
        for (const int type : {ButtonPress, ButtonRelease}) {
            XEvent event{};
            event.xbutton.type = type;
            event.xbutton.window = icon;
            event.xbutton.button = button;
            event.xbutton.x = event.xbutton.y = 4;
            event.xbutton.time = CurrentTime;
            XSendEvent(mDisplay, icon, False, type == ButtonPress ? ButtonPressMask : ButtonReleaseMask, &event);
        }
        XFlush(mDisplay);
    }

    Xvfb mServer{"640x480x24"};
    ::Display* mDisplay = nullptr;  // looks at the windows
    TestTray mTray;
    win::HWND mOwner = nullptr;
    int (*mPreviousHandler)(::Display*, XErrorEvent*) = nullptr;
};

// A window's class hint as "name/class"; empty without one.
std::string ClassOf(::Display* display, ::Window window) {
    XClassHint hint{};
    if (!XGetClassHint(display, window, &hint)) return {};
    std::string both = std::string(hint.res_name ? hint.res_name : "") + "/" + (hint.res_class ? hint.res_class : "");
    XFree(hint.res_name);
    XFree(hint.res_class);
    return both;
}

TEST_F(X11TrayTest, TheDockedIconHasItsSizeItsPictureItsTipAndItsClicks) {
    ASSERT_TRUE(mTray.Start(mServer.Name()));
    ui::UseTrayBackend(ui::CreateX11Tray(mServer.Name()));
    ASSERT_TRUE(Add());
    const ::Window icon = mTray.Dock();
    ASSERT_NE(icon, 0u);

    XWindowAttributes attributes{};
    ASSERT_TRUE(PumpUntil([&] {
        return XGetWindowAttributes(mDisplay, icon, &attributes) && attributes.map_state == IsViewable &&
               Pixel(icon, attributes.width / 2, attributes.height / 2) == kIconColour;
    })) << "the icon window is " << attributes.width << " x " << attributes.height;
    EXPECT_GE(attributes.width, 16);
    EXPECT_GE(attributes.height, 16);
    EXPECT_EQ(Utf8Name(icon), kTip);
    EXPECT_EQ(ClassOf(mDisplay, icon), "tavlin/Tavlin");  // docks match the icon to the program's desktop file

    // The pointer comes to rest on the icon: the tip shows beside it, in dark text on a pale box.
    XWarpPointer(mDisplay, None, DefaultRootWindow(mDisplay), 0, 0, 0, 0, 100 + 8 + 4, 100 + 8 + 4);
    XSync(mDisplay, False);
    ::Window tip = 0;
    ASSERT_TRUE(PumpUntil([&] { return (tip = TipWindow()) != 0; }));
    XWindowAttributes tipAttributes{};
    ASSERT_TRUE(XGetWindowAttributes(mDisplay, tip, &tipAttributes));
    EXPECT_EQ(ClassOf(mDisplay, tip), "tavlin/Tavlin");
    int dark = 0;
    EXPECT_TRUE(PumpUntil([&] {
        dark = 0;
        for (int y = 0; y < tipAttributes.height; ++y) {
            for (int x = 0; x < tipAttributes.width; ++x) dark += (Pixel(tip, x, y) & 0xFF) < 0x60;
        }
        return dark > 20;
    })) << dark;
    EXPECT_EQ(Pixel(tip, 2, 2), 0xFFFFE1u);  // the pale yellow of tips
    XWarpPointer(mDisplay, None, DefaultRootWindow(mDisplay), 0, 0, 0, 0, 400, 400);
    XSync(mDisplay, False);
    EXPECT_TRUE(PumpUntil([&] { return TipWindow() == 0; }));

    Click(icon, Button1);
    Click(icon, Button3);
    EXPECT_TRUE(PumpUntil([] { return gClicks.size() >= 4; }));
    EXPECT_EQ(gClicks, (std::vector<ui::LPARAM>{win::WM_LBUTTONDOWN, win::WM_LBUTTONUP, win::WM_RBUTTONDOWN,
                                                win::WM_RBUTTONUP}));
    ui::NOTIFYICONDATA data;
    data.hWnd = mOwner;
    data.uID = kIconId;
    EXPECT_TRUE(ui::Shell_NotifyIcon(ui::NIM_DELETE, &data));
}

// The tip changes while the pointer rests on the icon (the sign-in's points line): the tip on
// show tells the new text.
TEST_F(X11TrayTest, ATipOnShowTellsTheTipSetMeanwhile) {
    ASSERT_TRUE(mTray.Start(mServer.Name()));
    ui::UseTrayBackend(ui::CreateX11Tray(mServer.Name()));
    ASSERT_TRUE(Add());
    const ::Window icon = mTray.Dock();
    ASSERT_NE(icon, 0u);
    ASSERT_TRUE(PumpUntil([&] { return Shows(icon); }));
    XWarpPointer(mDisplay, None, DefaultRootWindow(mDisplay), 0, 0, 0, 0, 100 + 8 + 4, 100 + 8 + 4);
    XSync(mDisplay, False);
    ASSERT_TRUE(PumpUntil([&] { return TipWindow() != 0; }));

    const std::string later = "塔维林\n当前获得15积分";
    ui::NOTIFYICONDATA data;
    data.hWnd = mOwner;
    data.uID = kIconId;
    data.uFlags = ui::NIF_TIP;
    data.szTip = later;
    ASSERT_TRUE(ui::Shell_NotifyIcon(ui::NIM_MODIFY, &data));
    EXPECT_TRUE(PumpUntil([&] { return TipWindow(later) != 0 && TipWindow() == 0; }));

    data.szTip = "";
    ASSERT_TRUE(ui::Shell_NotifyIcon(ui::NIM_MODIFY, &data));
    EXPECT_TRUE(PumpUntil([&] { return TipWindow(later) == 0; }));
}

}  // namespace

namespace {

// A tray that starts after the program gets the icon, and so does each tray after one that died.
TEST_F(X11TrayTest, TheIconDocksInATrayThatStartsLaterAndInEachNewTray) {
    UseDesktopTray();
    ASSERT_TRUE(Add());
    for (int start = 0; start < 2; ++start) {
        ASSERT_TRUE(mTray.Start(mServer.Name())) << start;
        const ::Window icon = mTray.Dock();
        ASSERT_NE(icon, 0u) << start;
        EXPECT_TRUE(PumpUntil([&] { return Shows(icon); })) << start;
        mTray.Stop();
        // The save-set put the icon on the root window; it does not stay there.
        EXPECT_TRUE(PumpUntil([&] { return !Exists(icon); })) << start;
    }
    ASSERT_TRUE(mTray.Start(mServer.Name()));
    const ::Window icon = mTray.Dock();
    ASSERT_NE(icon, 0u);
    EXPECT_TRUE(PumpUntil([&] { return Shows(icon); }));
    // The clicks of an icon docked anew reach its owner.
    Click(icon, Button1);
    EXPECT_TRUE(PumpUntil([] { return gClicks.size() >= 2; }));
    EXPECT_EQ(gClicks, (std::vector<ui::LPARAM>{win::WM_LBUTTONDOWN, win::WM_LBUTTONUP}));
}

// While a status-notifier watcher is on the session bus the icon is an item there and leaves the
// XEmbed tray; when the watcher goes the icon docks in the tray again.
TEST_F(X11TrayTest, AWatcherTakesTheIconFromTheTrayAndGivesItBack) {
    UseDesktopTray();
    const std::string& bus = tavlin::test::PrivateBusAddress();
    if (bus.empty()) GTEST_SKIP() << "dbus-daemon is not available";
    ASSERT_TRUE(mTray.Start(mServer.Name()));
    ASSERT_TRUE(Add());
    const ::Window first = mTray.Dock();
    ASSERT_NE(first, 0u);
    {
        TestWatcher watcher(bus);
        ASSERT_TRUE(watcher.WaitForItems(1));
        EXPECT_TRUE(PumpUntil([&] { return !Exists(first); }));
    }
    const ::Window again = mTray.Dock();
    ASSERT_NE(again, 0u);
    EXPECT_TRUE(PumpUntil([&] { return Shows(again); }));
}

}  // namespace

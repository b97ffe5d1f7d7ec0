#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/ui/Pictures.h"
#include "platform/ui/Tray.h"
#include "tests/platform/ui/UiTestSupport.h"
#include "tests/platform/win/Xvfb.h"

// Xlib's macros clash with GoogleTest's names: included last.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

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

// A small XEmbed tray owner: it takes the tray selection, and docks an icon the way trays do,
// reparenting it into its panel at the size the icon's hints ask for.
class X11TrayTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        if (mServer.Name().empty()) GTEST_SKIP() << "Xvfb is not available";
        mDisplay = XOpenDisplay(mServer.Name().c_str());
        ASSERT_NE(mDisplay, nullptr);
        mPreviousHandler = XSetErrorHandler(&IgnoreXErrors);
        mPanel = XCreateSimpleWindow(mDisplay, DefaultRootWindow(mDisplay), 100, 100, 120, 40, 0, 0, 0x303030);
        XMapWindow(mDisplay, mPanel);
        XSetSelectionOwner(mDisplay, XInternAtom(mDisplay, "_NET_SYSTEM_TRAY_S0", False), mPanel, CurrentTime);
        XSync(mDisplay, False);
        ui::Picture picture;
        picture.size = {4, 4};
        picture.pixels.assign(16, 0xFF000000u | kIconColour);
        ui::AddProgramIcon(kIcon, picture);
        ui::UseTrayBackend(ui::CreateX11Tray(mServer.Name()));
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
        if (mDisplay) XCloseDisplay(mDisplay);
        XSetErrorHandler(mPreviousHandler);
        UiTest::TearDown();
    }
    // Waits (at most about thirty seconds) for the dock request and docks the icon; its window, or 0.
    ::Window Dock() {
        const Atom opcode = XInternAtom(mDisplay, "_NET_SYSTEM_TRAY_OPCODE", False);
        for (int i = 0; i < 3000; ++i) {
            while (XPending(mDisplay)) {
                XEvent event;
                XNextEvent(mDisplay, &event);
                if (event.type != ClientMessage || event.xclient.message_type != opcode) continue;
                const auto icon = static_cast<::Window>(event.xclient.data.l[2]);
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
                XSync(mDisplay, False);
                return icon;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return 0;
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
    ::Window TipWindow() {
        ::Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        ::Window found = 0;
        if (!XQueryTree(mDisplay, DefaultRootWindow(mDisplay), &root, &parent, &children, &count)) return 0;
        for (unsigned int i = 0; i < count && !found; ++i) {
            XWindowAttributes attributes;
            if (children[i] != mPanel && XGetWindowAttributes(mDisplay, children[i], &attributes) &&
                attributes.map_state == IsViewable && Utf8Name(children[i]) == kTip) {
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
    ::Display* mDisplay = nullptr;
    ::Window mPanel = 0;
    win::HWND mOwner = nullptr;
    int (*mPreviousHandler)(::Display*, XErrorEvent*) = nullptr;
};

TEST_F(X11TrayTest, TheDockedIconHasItsSizeItsPictureItsTipAndItsClicks) {
    ui::NOTIFYICONDATA data;
    data.hWnd = mOwner;
    data.uID = kIconId;
    data.uFlags = ui::NIF_MESSAGE | ui::NIF_ICON | ui::NIF_TIP;
    data.uCallbackMessage = kCallback;
    data.hIcon = kIcon;
    data.szTip = kTip;
    ASSERT_TRUE(ui::Shell_NotifyIcon(ui::NIM_ADD, &data));
    const ::Window icon = Dock();
    ASSERT_NE(icon, 0u);

    XWindowAttributes attributes{};
    ASSERT_TRUE(PumpUntil([&] {
        return XGetWindowAttributes(mDisplay, icon, &attributes) && attributes.map_state == IsViewable &&
               Pixel(icon, attributes.width / 2, attributes.height / 2) == kIconColour;
    })) << "the icon window is " << attributes.width << " x " << attributes.height;
    EXPECT_GE(attributes.width, 16);
    EXPECT_GE(attributes.height, 16);
    EXPECT_EQ(Utf8Name(icon), kTip);

    // The pointer comes to rest on the icon: the tip shows beside it, in dark text on a pale box.
    XWarpPointer(mDisplay, None, DefaultRootWindow(mDisplay), 0, 0, 0, 0, 100 + 8 + 4, 100 + 8 + 4);
    XSync(mDisplay, False);
    ::Window tip = 0;
    ASSERT_TRUE(PumpUntil([&] { return (tip = TipWindow()) != 0; }));
    XWindowAttributes tipAttributes{};
    ASSERT_TRUE(XGetWindowAttributes(mDisplay, tip, &tipAttributes));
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
    EXPECT_TRUE(ui::Shell_NotifyIcon(ui::NIM_DELETE, &data));
}

}  // namespace

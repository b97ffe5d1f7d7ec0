#include <algorithm>
#include <atomic>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <thread>
#include <unistd.h>

#include "platform/gdi/Bitmap.h"
#include "platform/gdi/Dc.h"
#include "platform/gdi/Font.h"
#include "platform/sys/Thread.h"
#include "platform/ui/Log.h"
#include "platform/ui/Pictures.h"
#include "platform/ui/Tray.h"
#include "platform/win/Display.h"
#include "platform/win/Window.h"
#include "platform/win/X11Class.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

// The XEmbed system tray: each icon is a small window that asks the owner of
// _NET_SYSTEM_TRAY_S<screen> to dock it, then draws its picture and turns clicks into the
// owner's callback messages. The tray's selection is watched: icons wait for a tray that is not
// there yet, leave with a tray that goes and dock again in each new one (its MANAGER message).
// Supported: dock requests with size hints, the picture scaled to the size the tray gives, left/
// right/middle clicks, left double clicks, the tip as the icon window's UTF-8 name and as a tip
// window of our own while the pointer rests on the icon, a right click's point at the icon's corner
// toward the screen's middle (a menu opened there stands beside the icon). Missing: balloons, the
// tray's orientation
// and visual hints.
namespace ui {
namespace {

constexpr long kSystemTrayRequestDock = 0;
constexpr long kXembedMapped = 1;
constexpr int kIconSide = 24;
constexpr unsigned long kDoubleClickMs = 500;
constexpr uint32_t kBackground = 0xFFD8D8D8;
constexpr uint32_t kTipBackground = 0xFFFFFFE1;
constexpr uint32_t kTipBorder = 0xFF767676;
constexpr int kTipPadding = 4;

struct DockedIcon {
    TrayIconState state;
    ::Window window = 0;  // 0 while not docked
    Time lastPress = 0;
};

uint32_t Over(uint32_t pixel, uint32_t background) {
    const uint32_t alpha = pixel >> 24;
    uint32_t out = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const uint32_t src = (pixel >> shift) & 0xFF;  // premultiplied
        const uint32_t dst = (background >> shift) & 0xFF;
        out |= std::min<uint32_t>(255, src + dst * (255 - alpha) / 255) << shift;
    }
    return out;
}

class X11Tray : public TrayBackend {
public:
    explicit X11Tray(::Display* display) : mDisplay(display) {
        const int screen = DefaultScreen(display);
        mSelection = XInternAtom(display, ("_NET_SYSTEM_TRAY_S" + std::to_string(screen)).c_str(), False);
        mOpcode = XInternAtom(display, "_NET_SYSTEM_TRAY_OPCODE", False);
        mXembedInfo = XInternAtom(display, "_XEMBED_INFO", False);
        mWmName = XInternAtom(display, "_NET_WM_NAME", False);
        mUtf8 = XInternAtom(display, "UTF8_STRING", False);
        mManagerMessage = XInternAtom(display, "MANAGER", False);
        XSelectInput(display, DefaultRootWindow(display), StructureNotifyMask);  // a new tray's MANAGER
        FollowTray(XGetSelectionOwner(display, mSelection));
        XFlush(display);
        if (::pipe2(mWake, O_NONBLOCK | O_CLOEXEC) == 0) mThread = sys::StartThread([this] { Run(); });
    }

    ~X11Tray() override {
        if (mThread.joinable()) {
            mStopping = true;
            Wake();
            mThread.join();
        }
        if (mWake[0] >= 0) ::close(mWake[0]);
        if (mWake[1] >= 0) ::close(mWake[1]);
        std::lock_guard<std::mutex> lock(mMutex);
        for (DockedIcon& icon : mIcons) Undock(icon);
        if (mTip) XDestroyWindow(mDisplay, mTip);
        XCloseDisplay(mDisplay);
    }

    std::string Name() const override { return "x11"; }

    // Keeps the icon; it docks now when there is a tray, else when one comes.
    bool Add(const TrayIconState& icon) override {
        std::lock_guard<std::mutex> lock(mMutex);
        if (Find(icon.owner, icon.id)) return false;
        mIcons.push_back(DockedIcon{icon, 0, 0});
        if (mManager == None) FollowTray(XGetSelectionOwner(mDisplay, mSelection));  // a tray that did not announce
        if (mManager != None && !mWithdrawn) Dock(mIcons.back());
        XFlush(mDisplay);
        Wake();
        return true;
    }

    bool Modify(const TrayIconState& icon) override {
        std::lock_guard<std::mutex> lock(mMutex);
        DockedIcon* docked = Find(icon.owner, icon.id);
        if (!docked) return false;
        docked->state = icon;
        if (docked->window) {
            SetName(docked->window, icon.tip);
            Draw(*docked);
            // A tip on show tells the new text, not the one from when the pointer came.
            if (mTipFor == docked->window) ShowTip(*docked, mTipAt.x, mTipAt.y);
            XFlush(mDisplay);
            Wake();
        }
        return true;
    }

    bool Delete(HWND owner, UINT id) override {
        std::lock_guard<std::mutex> lock(mMutex);
        DockedIcon* docked = Find(owner, id);
        if (!docked) return false;
        Undock(*docked);
        mIcons.erase(mIcons.begin() + (docked - mIcons.data()));
        XFlush(mDisplay);
        Wake();
        return true;
    }

    void Withdraw(bool withdrawn) override {
        std::lock_guard<std::mutex> lock(mMutex);
        if (withdrawn == mWithdrawn) return;
        mWithdrawn = withdrawn;
        for (DockedIcon& icon : mIcons) withdrawn ? Undock(icon) : Dock(icon);
        XFlush(mDisplay);
        Wake();
    }

private:
    // Makes the event thread look at the display's queue: a call on another thread may have read the
    // thread's events from the connection into it.
    void Wake() {
        const char look = 0;
        [[maybe_unused]] ssize_t written = ::write(mWake[1], &look, 1);
    }

    DockedIcon* Find(HWND owner, UINT id) {
        for (DockedIcon& icon : mIcons)
            if (icon.state.owner == owner && icon.state.id == id) return &icon;
        return nullptr;
    }

    DockedIcon* FindWindow(::Window window) {
        for (DockedIcon& icon : mIcons)
            if (icon.window && icon.window == window) return &icon;
        return nullptr;
    }

    // Watches the tray's window, to hear when it goes (caller holds the mutex, or no thread runs yet).
    void FollowTray(::Window manager) {
        mManager = manager;
        if (manager == None) return;
        XSelectInput(mDisplay, manager, StructureNotifyMask);
        // The tray may have gone before the selection of its events.
        if (XGetSelectionOwner(mDisplay, mSelection) != manager) mManager = None;
    }

    // Gives the icon a window and asks the tray to dock it (caller holds the mutex; a tray is there).
    void Dock(DockedIcon& icon) {
        if (icon.window || mManager == None) return;
        XSetWindowAttributes attributes{};
        attributes.event_mask = ExposureMask | ButtonPressMask | ButtonReleaseMask | StructureNotifyMask |
                                EnterWindowMask | LeaveWindowMask;
        attributes.background_pixel = kBackground & 0xFFFFFF;
        ::Window window = XCreateWindow(mDisplay, DefaultRootWindow(mDisplay), 0, 0, kIconSide, kIconSide, 0,
                                        CopyFromParent, InputOutput, CopyFromParent, CWEventMask | CWBackPixel,
                                        &attributes);
        win::SetX11Class(mDisplay, window);
        const long info[2] = {0, kXembedMapped};
        XChangeProperty(mDisplay, window, mXembedInfo, mXembedInfo, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(info), 2);
        // Without hints some trays give the icon a width of one pixel.
        XSizeHints* hints = XAllocSizeHints();
        if (hints) {
            hints->flags = PMinSize | PBaseSize;
            hints->min_width = hints->base_width = kIconSide;
            hints->min_height = hints->base_height = kIconSide;
            XSetWMNormalHints(mDisplay, window, hints);
            XFree(hints);
        }
        SetName(window, icon.state.tip);
        XEvent dock{};
        dock.xclient.type = ClientMessage;
        dock.xclient.window = mManager;
        dock.xclient.message_type = mOpcode;
        dock.xclient.format = 32;
        dock.xclient.data.l[0] = CurrentTime;
        dock.xclient.data.l[1] = kSystemTrayRequestDock;
        dock.xclient.data.l[2] = static_cast<long>(window);
        XSendEvent(mDisplay, mManager, False, NoEventMask, &dock);
        icon.window = window;
        icon.lastPress = 0;
    }

    // Takes the icon's window away, from the tray or from the root window that a tray gone left it on
    // (caller holds the mutex).
    void Undock(DockedIcon& icon) {
        if (!icon.window) return;
        if (mTipFor == icon.window) HideTip();
        XDestroyWindow(mDisplay, icon.window);
        icon.window = 0;
    }

    // The tray's selection changed hands or its window went (caller holds the mutex).
    void OnTrayEvent(const XEvent& event) {
        if (event.type == ClientMessage && event.xclient.window == DefaultRootWindow(mDisplay) &&
            event.xclient.message_type == mManagerMessage &&
            static_cast<Atom>(event.xclient.data.l[1]) == mSelection) {
            const auto manager = static_cast<::Window>(event.xclient.data.l[2]);
            // Known already, or not the selection's owner (a stale or false message).
            if (manager == mManager || XGetSelectionOwner(mDisplay, mSelection) != manager) return;
            for (DockedIcon& icon : mIcons) Undock(icon);
            FollowTray(manager);
            if (!mWithdrawn)
                for (DockedIcon& icon : mIcons) Dock(icon);
            XFlush(mDisplay);
        } else if (event.type == DestroyNotify && mManager != None && event.xdestroywindow.window == mManager) {
            mManager = None;
            for (DockedIcon& icon : mIcons) Undock(icon);
            XFlush(mDisplay);
        }
    }

    // The tip as the window's name: Latin-1 for old trays, UTF-8 for the rest (caller holds the mutex).
    void SetName(::Window window, const std::string& tip) {
        XStoreName(mDisplay, window, tip.c_str());
        XChangeProperty(mDisplay, window, mWmName, mUtf8, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(tip.data()), static_cast<int>(tip.size()));
    }

    // The tip in a small window of its own below the pointer, kept on the screen (caller holds the
    // mutex). Nothing for an empty tip.
    void ShowTip(const DockedIcon& icon, int x, int y) {
        HideTip();
        if (icon.state.tip.empty()) return;
        gdi::Dc measure(gdi::Bitmap::Create(1, 1, true));
        measure.SelectFont(gdi::Font::Default());
        gdi::Rect text{0, 0, 0, 0};  // a tip of several lines shows them one under the other
        measure.DrawText(icon.state.tip, text, gdi::DT_CALCRECT);
        const int width = text.Width() + 2 * kTipPadding, height = text.Height() + 2 * kTipPadding;
        gdi::BitmapPtr bitmap = gdi::Bitmap::Create(width, height, true);
        if (!bitmap) return;
        bitmap->Fill(kTipBorder);
        gdi::Dc dc(bitmap);
        dc.FillSolidRect(1, 1, width - 2, height - 2, win::RGB(0xFF, 0xFF, 0xE1));  // kTipBackground
        dc.SelectFont(gdi::Font::Default());
        dc.SetBkMode(gdi::TRANSPARENT);
        dc.SetTextColor(0);
        dc.DrawText(icon.state.tip, gdi::Rect{kTipPadding, kTipPadding, width - kTipPadding, height - kTipPadding},
                    gdi::DT_CENTER);
        const int screenWidth = DisplayWidth(mDisplay, DefaultScreen(mDisplay));
        const int screenHeight = DisplayHeight(mDisplay, DefaultScreen(mDisplay));
        int left = std::clamp(x, 0, std::max(0, screenWidth - width));
        int top = y + 20;
        if (top + height > screenHeight) top = std::max(0, y - 4 - height);
        XSetWindowAttributes attributes{};
        attributes.override_redirect = True;
        attributes.background_pixel = kTipBackground & 0xFFFFFF;
        mTip = XCreateWindow(mDisplay, DefaultRootWindow(mDisplay), left, top, static_cast<unsigned>(width),
                             static_cast<unsigned>(height), 0, CopyFromParent, InputOutput, CopyFromParent,
                             CWOverrideRedirect | CWBackPixel, &attributes);
        win::SetX11Class(mDisplay, mTip);
        mTipFor = icon.window;
        mTipAt = {x, y};
        SetName(mTip, icon.state.tip);
        XMapRaised(mDisplay, mTip);
        XWindowAttributes shown;
        if (XGetWindowAttributes(mDisplay, mTip, &shown) && shown.depth >= 24) {
            XImage* image = XCreateImage(mDisplay, shown.visual, static_cast<unsigned>(shown.depth), ZPixmap, 0,
                                         reinterpret_cast<char*>(bitmap->Data()), static_cast<unsigned>(width),
                                         static_cast<unsigned>(height), 32, width * 4);
            if (image) {
                GC gc = XCreateGC(mDisplay, mTip, 0, nullptr);
                XPutImage(mDisplay, mTip, gc, image, 0, 0, 0, 0, static_cast<unsigned>(width),
                          static_cast<unsigned>(height));
                XFreeGC(mDisplay, gc);
                image->data = nullptr;  // the pixels belong to the bitmap
                XDestroyImage(image);
            }
        }
        mTipPixels = std::move(bitmap);
        XFlush(mDisplay);
    }

    void HideTip() {
        if (!mTip) return;
        XDestroyWindow(mDisplay, mTip);
        mTip = 0;
        mTipFor = 0;
        mTipPixels.reset();
        XFlush(mDisplay);
    }

    // The icon's picture scaled to the window, over the tray grey (caller holds the mutex).
    void Draw(DockedIcon& icon) {
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(mDisplay, icon.window, &attributes) || attributes.depth < 24) return;
        const int width = std::max(attributes.width, 1), height = std::max(attributes.height, 1);
        Picture picture;
        const bool found = FindProgramPicture(true, icon.state.icon, &picture) && picture.size.cx > 0 && picture.size.cy > 0;
        std::vector<uint32_t> pixels(static_cast<size_t>(width) * height, kBackground);
        for (int y = 0; found && y < height; ++y)
            for (int x = 0; x < width; ++x)
                pixels[static_cast<size_t>(y) * width + x] =
                    Over(picture.pixels[static_cast<size_t>(y * picture.size.cy / height) * picture.size.cx +
                                        static_cast<size_t>(x * picture.size.cx / width)],
                         kBackground);
        XImage* image = XCreateImage(mDisplay, attributes.visual, static_cast<unsigned>(attributes.depth), ZPixmap, 0,
                                     reinterpret_cast<char*>(pixels.data()), static_cast<unsigned>(width),
                                     static_cast<unsigned>(height), 32, width * 4);
        if (!image) return;
        GC gc = XCreateGC(mDisplay, icon.window, 0, nullptr);
        XPutImage(mDisplay, icon.window, gc, image, 0, 0, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height));
        XFreeGC(mDisplay, gc);
        image->data = nullptr;  // the pixels belong to the vector
        XDestroyImage(image);
    }

    void Run() {
        for (;;) {
            std::vector<std::pair<TrayIconState, UINT>> clicks;
            win::POINT at;
            {
                std::lock_guard<std::mutex> lock(mMutex);
                while (XPending(mDisplay)) {
                    XEvent event;
                    XNextEvent(mDisplay, &event);
                    OnTrayEvent(event);
                    DockedIcon* icon = FindWindow(event.xany.window);
                    if (!icon) continue;
                    if (event.type == DestroyNotify) {  // went with its tray
                        if (mTipFor == icon->window) HideTip();
                        icon->window = 0;
                        continue;
                    }
                    if (event.type == Expose && event.xexpose.count == 0) Draw(*icon);
                    if (event.type == ConfigureNotify) Draw(*icon);  // the size the tray gave
                    if (event.type == EnterNotify) ShowTip(*icon, event.xcrossing.x_root, event.xcrossing.y_root);
                    if (event.type == LeaveNotify) HideTip();
                    if (event.type != ButtonPress && event.type != ButtonRelease) continue;
                    if (event.type == ButtonPress) win::NoteUserInput(event.xbutton.time);
                    HideTip();
                    if (UINT message = MouseMessage(*icon, event.xbutton)) {
                        clicks.emplace_back(icon->state, message);
                        at = {event.xbutton.x_root, event.xbutton.y_root};
                        if (message == win::WM_RBUTTONDOWN || message == win::WM_RBUTTONUP)
                            at = BesideIcon(icon->window, at);
                    }
                }
            }
            for (auto& [icon, message] : clicks) {
                win::InjectMouseMove(at);
                win::PostMessage(icon.owner, icon.callbackMessage, icon.id, static_cast<LPARAM>(message));
            }
            pollfd fds[2] = {{ConnectionNumber(mDisplay), POLLIN, 0}, {mWake[0], POLLIN, 0}};
            if (::poll(fds, 2, -1) < 0) continue;
            if (mStopping) return;
            char drained[64];
            while (::read(mWake[0], drained, sizeof drained) > 0) {
            }
        }
    }

    // The corner of the icon toward the screen's middle: a menu placed at the click's point (beside
    // it, toward the room there is) then stands clear of the icon. Under mMutex.
    win::POINT BesideIcon(::Window icon, win::POINT click) {
        XWindowAttributes attributes{};
        int x = 0, y = 0;
        ::Window child = 0;
        if (!XGetWindowAttributes(mDisplay, icon, &attributes) ||
            !XTranslateCoordinates(mDisplay, icon, DefaultRootWindow(mDisplay), 0, 0, &x, &y, &child))
            return click;
        const int screenWidth = DisplayWidth(mDisplay, DefaultScreen(mDisplay));
        const int screenHeight = DisplayHeight(mDisplay, DefaultScreen(mDisplay));
        return win::POINT{x + attributes.width / 2 < screenWidth / 2 ? x + attributes.width : x,
                          y + attributes.height / 2 < screenHeight / 2 ? y + attributes.height : y};
    }

    static UINT MouseMessage(DockedIcon& icon, const XButtonEvent& button) {
        const bool down = button.type == ButtonPress;
        switch (button.button) {
            case Button1:
                if (!down) return win::WM_LBUTTONUP;
                if (icon.lastPress && button.time - icon.lastPress <= kDoubleClickMs) {
                    icon.lastPress = 0;
                    return win::WM_LBUTTONDBLCLK;
                }
                icon.lastPress = button.time;
                return win::WM_LBUTTONDOWN;
            case Button2: return down ? win::WM_MBUTTONDOWN : win::WM_MBUTTONUP;
            case Button3: return down ? win::WM_RBUTTONDOWN : win::WM_RBUTTONUP;
            default: return 0;
        }
    }

    ::Display* mDisplay;
    Atom mSelection = 0;
    Atom mOpcode = 0;
    Atom mXembedInfo = 0;
    Atom mWmName = 0;
    Atom mUtf8 = 0;
    Atom mManagerMessage = 0;
    ::Window mManager = None;  // the tray's window, None while there is no tray
    bool mWithdrawn = false;   // another tray shows the icons
    ::Window mTip = 0;     // the tip window while the pointer rests on an icon
    ::Window mTipFor = 0;  // that icon
    win::POINT mTipAt;     // where the pointer came onto it
    gdi::BitmapPtr mTipPixels;
    std::mutex mMutex;  // every use of the display
    std::vector<DockedIcon> mIcons;  // window 0 while not docked
    int mWake[2] = {-1, -1};  // wakes the event thread
    std::atomic<bool> mStopping{false};
    std::thread mThread;
};

}  // namespace

std::unique_ptr<TrayBackend> CreateX11Tray(const std::string& displayName) {
    ::Display* display = XOpenDisplay(displayName.empty() ? nullptr : displayName.c_str());
    if (!display) {
        Log(LogLevel::Error, "tray: display " + displayName + " cannot be opened");
        return nullptr;
    }
    win::WatchX11Connections();  // a server gone ends the program, not only the tray
    return std::make_unique<X11Tray>(display);
}

}  // namespace ui

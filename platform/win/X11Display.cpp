#include <map>
#include <mutex>
#include <vector>

#include "platform/win/Display.h"
#include "platform/win/Window.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/cursorfont.h>
#include <X11/keysym.h>

namespace win {
namespace {

struct KeyMapping {
    KeySym keysym;
    UINT virtualKey;
};

constexpr KeyMapping kKeys[] = {
    {XK_Return, VK_RETURN}, {XK_KP_Enter, VK_RETURN}, {XK_Escape, VK_ESCAPE}, {XK_BackSpace, VK_BACK},
    {XK_Tab, VK_TAB},       {XK_space, VK_SPACE},     {XK_Left, VK_LEFT},     {XK_Right, VK_RIGHT},
    {XK_Up, VK_UP},         {XK_Down, VK_DOWN},       {XK_Delete, VK_DELETE}, {XK_Insert, VK_INSERT},
    {XK_Home, VK_HOME},     {XK_End, VK_END},         {XK_Prior, VK_PRIOR},   {XK_Next, VK_NEXT},
    {XK_Shift_L, VK_SHIFT}, {XK_Shift_R, VK_SHIFT},   {XK_Control_L, VK_CONTROL}, {XK_Control_R, VK_CONTROL},
    {XK_Alt_L, VK_MENU},    {XK_Alt_R, VK_MENU},
};

UINT VirtualKeyOf(KeySym keysym) {
    if (keysym >= XK_a && keysym <= XK_z) return static_cast<UINT>('A' + (keysym - XK_a));
    if (keysym >= XK_A && keysym <= XK_Z) return static_cast<UINT>('A' + (keysym - XK_A));
    if (keysym >= XK_0 && keysym <= XK_9) return static_cast<UINT>('0' + (keysym - XK_0));
    if (keysym >= XK_F1 && keysym <= XK_F12) return static_cast<UINT>(VK_F1 + (keysym - XK_F1));
    for (const KeyMapping& mapping : kKeys)
        if (mapping.keysym == keysym) return mapping.virtualKey;
    return 0;
}

unsigned int CursorShapeOf(HCURSOR cursor) {
    switch (cursor) {
        case IDC_HAND: return XC_hand2;
        case IDC_IBEAM: return XC_xterm;
        case IDC_WAIT: return XC_watch;
        case IDC_NO: return XC_X_cursor;
        default: return XC_left_ptr;
    }
}

// Each top-level window is an X window on a 32-bit ARGB visual (so layered windows keep their alpha
// under a compositor); pixels are pushed with XPutImage, device input becomes injected input.
class X11Backend : public DisplayBackend {
public:
    explicit X11Backend(::Display* display) : mDisplay(display) {
        int screen = DefaultScreen(display);
        XVisualInfo info{};
        if (XMatchVisualInfo(display, screen, 32, TrueColor, &info)) {
            mVisual = info.visual;
            mDepth = 32;
        } else {
            mVisual = DefaultVisual(display, screen);
            mDepth = DefaultDepth(display, screen);
        }
        mColormap = XCreateColormap(display, RootWindow(display, screen), mVisual, AllocNone);
    }

    ~X11Backend() override {
        std::lock_guard<std::mutex> lock(mMutex);
        for (auto& [hwnd, window] : mWindows) XDestroyWindow(mDisplay, window);
        XFreeColormap(mDisplay, mColormap);
        XCloseDisplay(mDisplay);
    }

    std::string Name() const override { return "x11"; }

    SIZE ScreenSize() const override {
        std::lock_guard<std::mutex> lock(mMutex);
        int screen = DefaultScreen(mDisplay);
        return SIZE{DisplayWidth(mDisplay, screen), DisplayHeight(mDisplay, screen)};
    }

    void WindowCreated(HWND hwnd) override {
        RECT rect;
        GetWindowRect(hwnd, &rect);
        bool popup = (GetWindowLongPtr(hwnd, GWL_STYLE) & WS_POPUP) != 0;
        std::lock_guard<std::mutex> lock(mMutex);
        XSetWindowAttributes attributes{};
        attributes.colormap = mColormap;
        attributes.border_pixel = 0;
        attributes.background_pixel = 0;
        attributes.override_redirect = popup ? True : False;
        attributes.event_mask = ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask |
                                KeyPressMask | KeyReleaseMask | StructureNotifyMask;
        ::Window window = XCreateWindow(
            mDisplay, DefaultRootWindow(mDisplay), rect.left, rect.top, std::max(rect.Width(), 1),
            std::max(rect.Height(), 1), 0, mDepth, InputOutput, mVisual,
            CWColormap | CWBorderPixel | CWBackPixel | CWOverrideRedirect | CWEventMask, &attributes);
        XStoreName(mDisplay, window, GetWindowText(hwnd).c_str());
        mWindows[hwnd] = window;
        mHandles[window] = hwnd;
        XFlush(mDisplay);
    }

    void WindowDestroyed(HWND hwnd) override {
        std::lock_guard<std::mutex> lock(mMutex);
        auto found = mWindows.find(hwnd);
        if (found == mWindows.end()) return;
        XDestroyWindow(mDisplay, found->second);
        mHandles.erase(found->second);
        mWindows.erase(found);
        XFlush(mDisplay);
    }

    void WindowChanged(HWND hwnd) override {
        RECT rect;
        if (!GetWindowRect(hwnd, &rect)) return;
        bool visible = IsWindowVisible(hwnd);
        std::vector<HWND> order = GetTopLevelWindows();
        {
            std::lock_guard<std::mutex> lock(mMutex);
            auto found = mWindows.find(hwnd);
            if (found == mWindows.end()) return;
            XMoveResizeWindow(mDisplay, found->second, rect.left, rect.top, std::max(rect.Width(), 1),
                              std::max(rect.Height(), 1));
            if (visible) XMapWindow(mDisplay, found->second);
            else XUnmapWindow(mDisplay, found->second);
            std::vector<::Window> stack;
            for (HWND top : order)
                if (auto w = mWindows.find(top); w != mWindows.end()) stack.push_back(w->second);
            if (!stack.empty()) XRestackWindows(mDisplay, stack.data(), static_cast<int>(stack.size()));
        }
        if (visible) Present(hwnd, RECT{0, 0, rect.Width(), rect.Height()});
    }

    void Present(HWND hwnd, const RECT& dirty) override {
        WindowImage image;
        if (!GetWindowImage(hwnd, &image) || image.pixels.empty()) return;
        int32_t width = image.screenRect.Width();
        int32_t height = image.screenRect.Height();
        RECT area{std::max(dirty.left, 0), std::max(dirty.top, 0), std::min(dirty.right, width),
                  std::min(dirty.bottom, height)};
        if (area.IsEmpty()) return;
        std::lock_guard<std::mutex> lock(mMutex);
        auto found = mWindows.find(hwnd);
        if (found == mWindows.end()) return;
        XImage* ximage = XCreateImage(mDisplay, mVisual, static_cast<unsigned>(mDepth), ZPixmap, 0,
                                      reinterpret_cast<char*>(image.pixels.data()), static_cast<unsigned>(width),
                                      static_cast<unsigned>(height), 32, width * 4);
        if (!ximage) return;
        GC gc = XCreateGC(mDisplay, found->second, 0, nullptr);
        XPutImage(mDisplay, found->second, gc, ximage, area.left, area.top, area.left, area.top,
                  static_cast<unsigned>(area.Width()), static_cast<unsigned>(area.Height()));
        XFreeGC(mDisplay, gc);
        ximage->data = nullptr;  // the pixels belong to `image`
        XDestroyImage(ximage);
        XSync(mDisplay, False);
    }

    void CursorChanged(HCURSOR cursor) override {
        std::lock_guard<std::mutex> lock(mMutex);
        unsigned int shape = CursorShapeOf(cursor);
        auto found = mCursors.find(shape);
        if (found == mCursors.end()) found = mCursors.emplace(shape, XCreateFontCursor(mDisplay, shape)).first;
        for (auto& [hwnd, window] : mWindows) XDefineCursor(mDisplay, window, found->second);
        XFlush(mDisplay);
    }

    void Poll() override {
        std::vector<XEvent> events;
        {
            std::lock_guard<std::mutex> lock(mMutex);
            while (XPending(mDisplay)) {
                XEvent event;
                XNextEvent(mDisplay, &event);
                events.push_back(event);
            }
        }
        for (XEvent& event : events) Translate(event);
    }

private:
    void Translate(XEvent& event) {
        switch (event.type) {
            case MotionNotify:
                InjectMouseMove(POINT{event.xmotion.x_root, event.xmotion.y_root});
                break;
            case ButtonPress:
            case ButtonRelease: {
                bool down = event.type == ButtonPress;
                InjectMouseMove(POINT{event.xbutton.x_root, event.xbutton.y_root});
                unsigned int button = event.xbutton.button;
                if (button == Button4 || button == Button5) {
                    if (down) InjectMouseWheel(button == Button4 ? WHEEL_DELTA : -WHEEL_DELTA);
                } else if (button <= Button3) {
                    MouseButton which = button == Button1   ? MouseButton::Left
                                        : button == Button3 ? MouseButton::Right
                                                            : MouseButton::Middle;
                    InjectMouseButton(which, down);
                }
                break;
            }
            case KeyPress:
            case KeyRelease: {
                char text[8] = {};
                KeySym keysym = 0;
                int length = XLookupString(&event.xkey, text, sizeof(text), &keysym, nullptr);
                UINT virtualKey = VirtualKeyOf(keysym);
                if (!virtualKey) break;
                char32_t character = 0;
                if (length == 1 && static_cast<unsigned char>(text[0]) >= 0x20 && text[0] != 0x7F)
                    character = static_cast<unsigned char>(text[0]);
                else if (length == 1 && (text[0] == '\r' || text[0] == '\b' || text[0] == '\t' || text[0] == 0x1B))
                    character = static_cast<unsigned char>(text[0]);
                InjectKey(virtualKey, event.type == KeyPress, event.type == KeyPress ? character : 0);
                break;
            }
            case Expose: {
                HWND hwnd = nullptr;
                {
                    std::lock_guard<std::mutex> lock(mMutex);
                    auto found = mHandles.find(event.xexpose.window);
                    if (found != mHandles.end()) hwnd = found->second;
                }
                if (hwnd)
                    Present(hwnd, RECT{event.xexpose.x, event.xexpose.y, event.xexpose.x + event.xexpose.width,
                                       event.xexpose.y + event.xexpose.height});
                break;
            }
            default: break;
        }
    }

    ::Display* mDisplay;
    Visual* mVisual = nullptr;
    int mDepth = 24;
    Colormap mColormap = 0;
    mutable std::mutex mMutex;
    std::map<HWND, ::Window> mWindows;
    std::map<::Window, HWND> mHandles;
    std::map<unsigned int, Cursor> mCursors;
};

}  // namespace

std::unique_ptr<DisplayBackend> CreateX11Backend(const std::string& displayName) {
    static const bool threadsReady = XInitThreads() != 0;
    if (!threadsReady) return nullptr;
    ::Display* display = XOpenDisplay(displayName.empty() ? nullptr : displayName.c_str());
    if (!display) return nullptr;
    return std::make_unique<X11Backend>(display);
}

}  // namespace win

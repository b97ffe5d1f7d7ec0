/*
 * Looks at the X server from outside the program under test, to check what really arrived there.
 * Each function opens its own connection, does its work and closes it again, while OtherXClient
 * holds one open for its lifetime to own a window and the focus. A display that can't be opened
 * gives an empty list or false.
 */
#include "tests/library/client/desktop/XScreen.h"

#include "platform/win/Display.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace tavlin::test {

std::vector<uint32_t> GrabXScreen(const std::string& display, win::SIZE size) {
    win::GetDisplayBackend().Sync();  // layered pictures are sent without waiting
    ::Display* viewer = XOpenDisplay(display.c_str());
    if (!viewer) return {};
    std::vector<uint32_t> pixels;
    XSync(viewer, False);
    if (XImage* image = XGetImage(viewer, DefaultRootWindow(viewer), 0, 0, static_cast<unsigned>(size.cx),
                                  static_cast<unsigned>(size.cy), AllPlanes, ZPixmap)) {
        pixels.reserve(static_cast<size_t>(size.cx) * size.cy);
        for (int32_t y = 0; y < size.cy; ++y) {
            for (int32_t x = 0; x < size.cx; ++x) {
                // Keeps the low 24 bits as colour and forces the top byte to FF, since it carries
                // no dependable alpha.
                pixels.push_back(0xFF000000u | (static_cast<uint32_t>(XGetPixel(image, x, y)) & 0x00FFFFFFu));
            }
        }
        XDestroyImage(image);
    }
    XCloseDisplay(viewer);
    return pixels;
}

bool SetXWorkArea(const std::string& display, const win::RECT* area) {
    ::Display* x = XOpenDisplay(display.c_str());
    if (!x) return false;
    const Atom workArea = XInternAtom(x, "_NET_WORKAREA", False);
    if (area) {
        // Xlib takes format 32 data as an array of long, even where long has 64 bits. Right and
        // bottom become sizes: left 10 and right 110 give width 100.
        const long values[4] = {area->left, area->top, area->right - area->left, area->bottom - area->top};
        XChangeProperty(x, DefaultRootWindow(x), workArea, XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(values), 4);
    } else {
        XDeleteProperty(x, DefaultRootWindow(x), workArea);
    }
    // Waits until the server has handled the change, so callers can rely on it after the return.
    XSync(x, False);
    XCloseDisplay(x);
    return true;
}

std::vector<win::RECT> XTopLevelRects(const std::string& display) {
    ::Display* x = XOpenDisplay(display.c_str());
    if (!x) return {};
    std::vector<win::RECT> rects;
    ::Window root = 0, parent = 0;
    ::Window* children = nullptr;
    unsigned count = 0;
    if (XQueryTree(x, DefaultRootWindow(x), &root, &parent, &children, &count)) {
        for (unsigned i = 0; i < count; ++i) {
            XWindowAttributes attributes{};
            if (!XGetWindowAttributes(x, children[i], &attributes)) continue;
            rects.push_back(win::RECT{attributes.x, attributes.y, attributes.x + attributes.width,
                                      attributes.y + attributes.height});
        }
        // Xlib allocates the child list and leaves it null when there are no children.
        if (children) XFree(children);
    }
    XCloseDisplay(x);
    return rects;
}

OtherXClient::OtherXClient(const std::string& display) {
    ::Display* x = XOpenDisplay(display.c_str());
    if (!x) return;
    mDisplay = x;
    mWindow = XCreateSimpleWindow(x, DefaultRootWindow(x), 0, 0, 40, 40, 0, 0, 0);
    XMapWindow(x, mWindow);
    // The server refuses focus for a window that isn't viewable, so the map request is completed
    // first.
    XSync(x, False);
    XSetInputFocus(x, mWindow, RevertToParent, CurrentTime);
    XSync(x, False);
}

OtherXClient::~OtherXClient() {
    // Null when the constructor could not open the display; then there is no window to destroy
    // either.
    if (!mDisplay) return;
    auto* x = static_cast<::Display*>(mDisplay);
    XDestroyWindow(x, mWindow);
    XCloseDisplay(x);
}

bool OtherXClient::HasFocus() const {
    if (!mDisplay) return false;
    ::Window focus = 0;
    int revert = 0;
    XGetInputFocus(static_cast<::Display*>(mDisplay), &focus, &revert);
    return focus == mWindow;
}

}  // namespace tavlin::test

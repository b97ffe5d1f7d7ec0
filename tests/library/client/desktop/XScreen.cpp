#include "tests/library/client/desktop/XScreen.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace tavlin::test {

std::vector<uint32_t> GrabXScreen(const std::string& display, win::SIZE size) {
    ::Display* viewer = XOpenDisplay(display.c_str());
    if (!viewer) return {};
    std::vector<uint32_t> pixels;
    XSync(viewer, False);
    if (XImage* image = XGetImage(viewer, DefaultRootWindow(viewer), 0, 0, static_cast<unsigned>(size.cx),
                                  static_cast<unsigned>(size.cy), AllPlanes, ZPixmap)) {
        pixels.reserve(static_cast<size_t>(size.cx) * size.cy);
        for (int32_t y = 0; y < size.cy; ++y) {
            for (int32_t x = 0; x < size.cx; ++x) {
                pixels.push_back(0xFF000000u | (static_cast<uint32_t>(XGetPixel(image, x, y)) & 0x00FFFFFFu));
            }
        }
        XDestroyImage(image);
    }
    XCloseDisplay(viewer);
    return pixels;
}

OtherXClient::OtherXClient(const std::string& display) {
    ::Display* x = XOpenDisplay(display.c_str());
    if (!x) return;
    mDisplay = x;
    mWindow = XCreateSimpleWindow(x, DefaultRootWindow(x), 0, 0, 40, 40, 0, 0, 0);
    XMapWindow(x, mWindow);
    XSync(x, False);
    XSetInputFocus(x, mWindow, RevertToParent, CurrentTime);
    XSync(x, False);
}

OtherXClient::~OtherXClient() {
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

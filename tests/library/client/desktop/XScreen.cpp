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

}  // namespace tavlin::test

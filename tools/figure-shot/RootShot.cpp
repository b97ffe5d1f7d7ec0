/*
 * Copies the X display's whole root window, read over a connection of its own, into opaque 32-bit
 * pixels and hands them to the PNG writer.
 */
#include "tools/figure-shot/RootShot.h"

#include <cstdint>
#include <vector>

#include "platform/gdi/ScreenShot.h"
#include "platform/win/Display.h"

// Xlib's macros clash with common names: included last.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace figureshot {

bool WriteRootShot(const std::string& path) {
    win::GetDisplayBackend().Sync();  // the figures' pictures are sent without waiting
    ::Display* display = XOpenDisplay(nullptr);
    if (!display) return false;
    XSync(display, False);
    const int width = DisplayWidth(display, DefaultScreen(display));
    const int height = DisplayHeight(display, DefaultScreen(display));
    XImage* image = XGetImage(display, DefaultRootWindow(display), 0, 0, static_cast<unsigned>(width),
                              static_cast<unsigned>(height), AllPlanes, ZPixmap);
    std::vector<uint32_t> pixels;
    if (image) {
        pixels.reserve(static_cast<size_t>(width) * static_cast<size_t>(height));
        // Only the low 24 bits of a pixel are kept and the top byte is forced to full alpha:
        // 0x00336699 becomes 0xFF336699. Rows go top to bottom, the order in which they are
        // written.
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                pixels.push_back(0xFF000000u | (static_cast<uint32_t>(XGetPixel(image, x, y)) & 0xFFFFFFu));
        XDestroyImage(image);
    }
    // Reached with or without an image, so the connection is closed on both paths.
    XCloseDisplay(display);
    return gdi::WritePixelsPng(path, pixels, {width, height});  // false without the pixels
}

}  // namespace figureshot

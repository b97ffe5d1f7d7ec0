#pragma once

#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "platform/gdi/ScreenShot.h"
#include "platform/win/Types.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace web {

// The screen as the X server shows it (0xRRGGBB per pixel), with its PNG written for a look.
class Screen {
public:
    explicit Screen(const std::string& display) : mDisplay(XOpenDisplay(display.c_str())) {}
    ~Screen() {
        if (mDisplay) XCloseDisplay(mDisplay);
    }
    bool Open() const { return mDisplay != nullptr; }

    void Capture() {
        const int width = DisplayWidth(mDisplay, DefaultScreen(mDisplay));
        const int height = DisplayHeight(mDisplay, DefaultScreen(mDisplay));
        XImage* image = XGetImage(mDisplay, DefaultRootWindow(mDisplay), 0, 0, static_cast<unsigned>(width),
                                  static_cast<unsigned>(height), AllPlanes, ZPixmap);
        mWidth = width;
        mPixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                mPixels[static_cast<size_t>(y * width + x)] =
                    static_cast<uint32_t>(XGetPixel(image, x, y)) & 0xFFFFFF;
        XDestroyImage(image);
    }

    // The share of pixels of the rectangle within `tolerance` of the colour in every channel.
    double Share(const win::RECT& rect, uint32_t colour, int tolerance = 24) const {
        int near = 0;
        for (int y = rect.top; y < rect.bottom; ++y) {
            for (int x = rect.left; x < rect.right; ++x) {
                const uint32_t pixel = mPixels[static_cast<size_t>(y * mWidth + x)];
                bool close = true;
                for (int shift = 0; shift < 24; shift += 8)
                    close = close && std::abs(static_cast<int>((pixel >> shift) & 0xFF) -
                                              static_cast<int>((colour >> shift) & 0xFF)) <= tolerance;
                near += close ? 1 : 0;
            }
        }
        return static_cast<double>(near) / (rect.Width() * rect.Height());
    }

    // One pixel of the last capture (0xRRGGBB).
    uint32_t At(int x, int y) const { return mPixels[static_cast<size_t>(y * mWidth + x)]; }

    // Dark text on a white page (a window not yet painted is all black).
    bool ShowsText(const win::RECT& rect) const {
        const double white = Share(rect, 0xFFFFFF);
        return white > 0.8 && white < 0.99 && Share(rect, 0x000000, 96) > 0.002;
    }

    // The windows shown at the top of the screen (mapped children of the root): a menu or dialog of
    // any client of the server adds one.
    std::set<unsigned long> ShownWindows() const {
        std::set<unsigned long> shown;
        ::Window root = 0, parent = 0;
        ::Window* children = nullptr;
        unsigned count = 0;
        // A window that goes meanwhile is an X error: the default handler would end the program.
        XSync(mDisplay, 0);
        XErrorHandler previous = XSetErrorHandler([](::Display*, XErrorEvent*) { return 0; });
        if (XQueryTree(mDisplay, DefaultRootWindow(mDisplay), &root, &parent, &children, &count)) {
            for (unsigned i = 0; i < count; ++i) {
                XWindowAttributes attributes;
                if (XGetWindowAttributes(mDisplay, children[i], &attributes) && attributes.map_state == IsViewable)
                    shown.insert(children[i]);
            }
        }
        XSync(mDisplay, 0);
        XSetErrorHandler(previous);
        if (children) XFree(children);
        return shown;
    }

    void WritePng(const std::string& path) const {
        std::vector<uint32_t> opaque = mPixels;
        for (uint32_t& pixel : opaque) pixel |= 0xFF000000;
        gdi::WritePixelsPng(path, opaque, win::SIZE{mWidth, static_cast<int32_t>(mPixels.size()) / mWidth});
    }

private:
    ::Display* mDisplay;
    int mWidth = 0;
    std::vector<uint32_t> mPixels;
};

}  // namespace web

// Xlib's macros clash with the names of the tests that include this.
#undef Bool
#undef Status
#undef True
#undef False
#undef None
#undef Success
#undef Always

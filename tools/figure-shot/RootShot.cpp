#include "tools/figure-shot/RootShot.h"

#include <cstdlib>
#include <vector>

#include "platform/gdi/Bitmap.h"
#include "platform/gdi/ImageCodec.h"
#include "platform/sys/AtomicFile.h"

// Xlib's macros clash with common names: included last.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace figureshot {

bool WriteRootShot(const std::string& path) {
    ::Display* display = XOpenDisplay(nullptr);
    if (!display) return false;
    XSync(display, False);
    const int width = DisplayWidth(display, DefaultScreen(display));
    const int height = DisplayHeight(display, DefaultScreen(display));
    XImage* image = XGetImage(display, DefaultRootWindow(display), 0, 0, static_cast<unsigned>(width),
                              static_cast<unsigned>(height), AllPlanes, ZPixmap);
    gdi::BitmapPtr bitmap = image ? gdi::Bitmap::Create(width, height, true) : nullptr;
    if (bitmap) {
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                bitmap->SetPixel(x, y, 0xFF000000u | (static_cast<uint32_t>(XGetPixel(image, x, y)) & 0xFFFFFFu));
    }
    if (image) XDestroyImage(image);
    XCloseDisplay(display);
    std::vector<uint8_t> png;
    return bitmap && gdi::EncodeImage(*bitmap, gdi::ImageFormat::Png, png) &&
           sys::WriteFileAtomic(path, png.data(), png.size());
}

}  // namespace figureshot

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "platform/gdi/ScreenShot.h"
#include "tests/platform/ui/UiTestSupport.h"
#include "tests/platform/win/Xvfb.h"
#include "tests/support/Pictures.h"

// Xlib's macros clash with GoogleTest's names: included last.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/shape.h>

namespace {

constexpr int kSide = 128;
constexpr uint32_t kRingColour = 0xF0A028;  // orange

// A ring of kRingColour, 128 pixels square, whose edges fade out over a dozen pixels on both sides
// (as a loading ring's do), premultiplied.
std::vector<uint32_t> SoftRing() {
    std::vector<uint32_t> pixels(kSide * kSide);
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            const double off = std::abs(std::hypot(x + 0.5 - kSide / 2.0, y + 0.5 - kSide / 2.0) - 40.0);
            const double cover = std::clamp((18.0 - off) / 12.0, 0.0, 1.0);
            const auto alpha = static_cast<uint32_t>(std::lround(cover * 255));
            uint32_t pixel = alpha << 24;
            for (int shift = 0; shift < 24; shift += 8)
                pixel |= static_cast<uint32_t>(std::lround(((kRingColour >> shift) & 0xFF) * alpha / 255.0))
                         << shift;
            pixels[y * kSide + x] = pixel;
        }
    }
    return pixels;
}

// The ring's X window: the shown one of its size on the root; 0 when there is none.
::Window RingWindow(::Display* display) {
    ::Window root = 0, parent = 0, *children = nullptr, window = 0;
    unsigned count = 0;
    XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count);
    for (unsigned i = 0; i < count; ++i) {
        XWindowAttributes found{};
        if (XGetWindowAttributes(display, children[i], &found) && found.width == kSide &&
            found.height == kSide && found.map_state == IsViewable)
            window = children[i];
    }
    if (children) XFree(children);
    return window;
}

// A layered popup for the ring at 40,40, not shown yet.
win::HWND RingPopup() {
    win::WNDCLASS popupClass;
    popupClass.lpszClassName = "soft_ring";
    popupClass.lpfnWndProc = &win::DefWindowProc;
    win::RegisterClass(popupClass);
    return win::CreateWindowEx(win::WS_EX_LAYERED | win::WS_EX_TOPMOST | win::WS_EX_NOACTIVATE, "soft_ring", "",
                               win::WS_POPUP, 40, 40, kSide, kSide, nullptr, 0, nullptr);
}

// The picture, per-pixel alpha, into the ring's popup at 40,40.
bool PutRing(win::HWND ring, const std::vector<uint32_t>& picture) {
    win::BitmapBits bits{picture.data(), kSide, kSide, kSide};
    win::SIZE size{kSide, kSide};
    win::POINT origin{0, 0}, place{40, 40};
    win::BLENDFUNCTION blend{win::AC_SRC_OVER, 0, 255, win::AC_SRC_ALPHA};
    return win::UpdateLayeredWindow(ring, &place, &size, &bits, &origin, 0, &blend, win::ULW_ALPHA);
}

// A layered popup with a soft-edged picture, shown on an X desktop with no compositing manager over
// another program's light grey window: what its outline shows is the picture's own colour, not the
// darkened premultiplied fringe.
TEST(X11SoftEdgeTest, ASoftEdgedLayeredPictureShowsNoDarkRimWithoutACompositor) {
    Xvfb server("320x240x24");
    if (server.Name().empty()) GTEST_SKIP() << "Xvfb is not available";
    ::Display* other = XOpenDisplay(server.Name().c_str());
    ASSERT_NE(other, nullptr);
    const ::Window below =
        XCreateSimpleWindow(other, DefaultRootWindow(other), 0, 0, 320, 240, 0, 0, 0xE0E0E0);
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    XChangeWindowAttributes(other, below, CWOverrideRedirect, &attributes);
    XMapWindow(other, below);
    XSync(other, False);

    ASSERT_TRUE(win::UseDisplayBackend(win::CreateX11Backend(server.Name())));
    win::HWND ring = RingPopup();
    ASSERT_NE(ring, nullptr);
    std::vector<uint32_t> picture = SoftRing();
    ASSERT_TRUE(PutRing(ring, picture));
    win::ShowWindow(ring, win::SW_SHOWNOACTIVATE);
    tavlin::test::PumpMessages();
    win::GetDisplayBackend().Sync();

    const ::Window window = RingWindow(other);
    ASSERT_NE(window, 0u);

    XImage* image = XGetImage(other, DefaultRootWindow(other), 0, 0, 320, 240, AllPlanes, ZPixmap);
    ASSERT_NE(image, nullptr);
    std::vector<uint32_t> screen(320 * 240);
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x)
            screen[y * 320 + x] = static_cast<uint32_t>(XGetPixel(image, x, y)) | 0xFF000000;
    XDestroyImage(image);
    gdi::WritePixelsPng(tavlin::test::PicturePath("x11_soft_ring.png"), screen, win::SIZE{320, 240});

    // Every pixel inside the outline is near the ring's colour; the opaque core is all inside it, the
    // faint fringe (under a quarter opaque) outside.
    int rects = 0, ordering = 0;
    XRectangle* outline = XShapeGetRectangles(other, window, ShapeBounding, &rects, &ordering);
    std::vector<bool> inside(kSide * kSide);
    int darker = 0, shown = 0;
    uint32_t darkest = kRingColour;
    for (int i = 0; i < rects; ++i) {
        for (int y = outline[i].y; y < outline[i].y + outline[i].height; ++y) {
            for (int x = outline[i].x; x < outline[i].x + outline[i].width; ++x) {
                if (x < 0 || y < 0 || x >= kSide || y >= kSide) continue;
                inside[y * kSide + x] = true;
                ++shown;
                const uint32_t pixel = screen[(40 + y) * 320 + 40 + x];
                bool dark = false;
                for (int shift = 0; shift < 24; shift += 8)
                    dark = dark || static_cast<int>((pixel >> shift) & 0xFF) <
                                       static_cast<int>((kRingColour >> shift) & 0xFF) - 16;
                if (dark && ++darker == 1) darkest = pixel & 0xFFFFFF;
            }
        }
    }
    if (outline) XFree(outline);
    int coreOutside = 0, fringeInside = 0;
    for (int i = 0; i < kSide * kSide; ++i) {
        coreOutside += (picture[i] >> 24) == 255 && !inside[i];
        fringeInside += (picture[i] >> 24) < 64 && inside[i];
    }
    EXPECT_GT(shown, 0);
    EXPECT_EQ(darker, 0) << "of " << shown << " pixels inside the outline, e.g. " << std::hex << darkest;
    EXPECT_EQ(coreOutside, 0);
    EXPECT_EQ(fringeInside, 0);

    XCloseDisplay(other);
    win::DestroyWindow(ring);
    win::UseDisplayBackend(win::CreateHeadlessBackend(640, 480));
}

// A compositing manager that starts while a layered popup shows takes its outline away with the
// popup's next picture, one that stops gives it back: the server tells the selection's new owner,
// and no time has to pass for the layer to ask again.
TEST(X11SoftEdgeTest, ACompositorStartedOrStoppedLaterChangesTheOutlineWithTheNextPicture) {
    Xvfb server("320x240x24");
    if (server.Name().empty()) GTEST_SKIP() << "Xvfb is not available";
    ::Display* other = XOpenDisplay(server.Name().c_str());
    ASSERT_NE(other, nullptr);
    ASSERT_TRUE(win::UseDisplayBackend(win::CreateX11Backend(server.Name())));
    win::HWND ring = RingPopup();
    ASSERT_NE(ring, nullptr);
    std::vector<uint32_t> picture = SoftRing();
    // Pictures that differ in one pixel's colour, not in alpha: only the manager changes the outline.
    const auto push = [&](uint32_t centre) {
        picture[kSide / 2 * kSide + kSide / 2 - 40] = 0xFF000000u | centre;
        EXPECT_TRUE(PutRing(ring, picture));
        tavlin::test::PumpMessages();
        win::GetDisplayBackend().Sync();
    };
    const auto outlined = [&](::Window window) {
        XSync(other, False);
        Bool bounding = False, clip = False;
        int x = 0, y = 0, xClip = 0, yClip = 0;
        unsigned width = 0, height = 0, clipWidth = 0, clipHeight = 0;
        XShapeQueryExtents(other, window, &bounding, &x, &y, &width, &height, &clip, &xClip, &yClip, &clipWidth,
                           &clipHeight);
        return bounding == True;
    };
    // The server's word on a selection reaches the layer before its next picture.
    const auto told = [&] {
        XSync(other, False);
        win::GetDisplayBackend().Sync();
        tavlin::test::PumpMessages();
    };
    push(0x102030);
    win::ShowWindow(ring, win::SW_SHOWNOACTIVATE);
    tavlin::test::PumpMessages();
    win::GetDisplayBackend().Sync();
    const ::Window window = RingWindow(other);
    ASSERT_NE(window, 0u);
    EXPECT_TRUE(outlined(window)) << "no compositing manager yet";

    const Atom selection = XInternAtom(other, ("_NET_WM_CM_S" + std::to_string(DefaultScreen(other))).c_str(), False);
    const ::Window manager = XCreateSimpleWindow(other, DefaultRootWindow(other), 0, 0, 1, 1, 0, 0, 0);
    XSetSelectionOwner(other, selection, manager, CurrentTime);
    told();
    push(0x203040);
    EXPECT_FALSE(outlined(window)) << "a compositing manager runs";

    XDestroyWindow(other, manager);  // the manager ends: its selection goes with its window
    told();
    push(0x304050);
    EXPECT_TRUE(outlined(window)) << "the compositing manager has stopped";

    XCloseDisplay(other);
    win::DestroyWindow(ring);
    win::UseDisplayBackend(win::CreateHeadlessBackend(640, 480));
}

}  // namespace

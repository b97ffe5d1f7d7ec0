/*
 * Checks drawing into windows through window, paint and layered-window calls, reading the pixels
 * back from the top-level window's image. The fixture gives each test a headless display, three
 * window classes and the DC hooks. The two erase handlers fill far more than a window's area, so
 * the clip of the DC they receive decides which pixels change. Window and paint DCs live in a
 * block or a single statement, so they are gone before the pixels are read.
 */
#include <gtest/gtest.h>

#include "platform/gdi/LayeredWindow.h"
#include "platform/gdi/WindowDc.h"
#include "platform/gdi/WindowRegion.h"
#include "platform/win/Display.h"
#include "platform/win/SurfaceClip.h"

namespace gdi {
namespace {

// The 1000 x 1000 fill exceeds every window here, so what turns red depends on the clip of the DC
// carried in wParam. Returning 1 reports the background as erased, even when wParam yields no DC.
win::LRESULT EraseRedProc(win::HWND hwnd, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
    if (message == win::WM_ERASEBKGND) {
        if (Dc* dc = DcFromWParam(wParam)) dc->FillSolidRect(Rect{0, 0, 1000, 1000}, Rgb(255, 0, 0));
        return 1;
    }
    return win::DefWindowProc(hwnd, message, wParam, lParam);
}

// Works as EraseRedProc does but in green, so that a parent and a child which both erase can be
// told apart by colour.
win::LRESULT EraseGreenProc(win::HWND hwnd, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
    if (message == win::WM_ERASEBKGND) {
        if (Dc* dc = DcFromWParam(wParam)) dc->FillSolidRect(Rect{0, 0, 1000, 1000}, Rgb(0, 255, 0));
        return 1;
    }
    return win::DefWindowProc(hwnd, message, wParam, lParam);
}

class WindowDcTest : public ::testing::Test {
protected:
    // The same class names are registered again before each test. The results are not checked, so
    // a refused repeat does not fail the test.
    void SetUp() override {
        win::UseDisplayBackend(win::CreateHeadlessBackend(200, 100));
        win::WNDCLASS plain;
        plain.lpszClassName = "gdi_plain";
        plain.lpfnWndProc = &win::DefWindowProc;
        win::RegisterClass(plain);
        win::WNDCLASS green;
        green.lpszClassName = "gdi_green";
        green.lpfnWndProc = &EraseGreenProc;
        win::RegisterClass(green);
        win::WNDCLASS red;
        red.lpszClassName = "gdi_red";
        red.lpfnWndProc = &EraseRedProc;
        win::RegisterClass(red);
        InstallWindowDcHooks();
    }
    // Windows are destroyed while the hooks are still installed. The loop also removes windows
    // that a test left behind, for instance after a failed ASSERT.
    void TearDown() override {
        for (win::HWND hwnd : win::GetTopLevelWindows()) win::DestroyWindow(hwnd);
        win::SetDcHooks({});
    }
    // Coordinates are relative to the top-level window, not the screen, and must lie inside the
    // image because the index is not checked. Rows are packed without padding: in a 20-wide image
    // (3, 2) is index 43. The alpha byte is included, so callers comparing only colour mask with
    // 0xFFFFFF.
    static uint32_t At(win::HWND top, int32_t x, int32_t y) {
        win::WindowImage image;
        EXPECT_TRUE(win::GetWindowImage(top, &image));
        return image.pixels[size_t(y) * size_t(image.screenRect.Width()) + size_t(x)];
    }
};

TEST_F(WindowDcTest, ChildDcDrawsAtItsOriginAndClipsToItself) {
    win::HWND top = win::CreateWindowEx(0, "gdi_plain", "top", win::WS_POPUP | win::WS_VISIBLE, 10, 10, 40, 30,
                                        nullptr, 0, nullptr);
    win::HWND child = win::CreateWindowEx(0, "gdi_plain", "", win::WS_CHILD | win::WS_VISIBLE, 5, 6, 10, 8, top, 1,
                                          nullptr);
    ASSERT_TRUE(top && child);
    {
        WindowDc top0(top);
        // A black backdrop makes pixels that the child must leave alone compare equal to 0.
        top0.FillSolidRect(Rect{0, 0, 40, 30}, Rgb(0, 0, 0));
        WindowDc dc(child);
        ASSERT_TRUE(dc.IsValid());
        dc.SelectClipRgn(nullptr);  // back to the window's visible part, not the whole surface
        dc.FillSolidRect(Rect{-5, -5, 50, 50}, Rgb(255, 0, 0));
    }
    // The child covers x 5 to 14 and y 6 to 13 of the top window. Its first and last pixels are
    // red, while the column at 15 and the row at 14 stay black although the fill reached past
    // them.
    EXPECT_EQ(At(top, 5, 6) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(At(top, 14, 13) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(At(top, 15, 6) & 0xFFFFFF, 0u);
    EXPECT_EQ(At(top, 5, 14) & 0xFFFFFF, 0u);
    EXPECT_FALSE(WindowDc(nullptr).IsValid());
}

// The lower child covers {0, 0, 20, 20} and the upper one {10, 10, 30, 30}. Point (15, 15) is
// therefore in both, (5, 5) in the lower child alone and (35, 25) in the parent alone.
TEST_F(WindowDcTest, ClipStylesKeepChildrenAndTheSiblingsAboveFromBeingDrawnOver) {
    constexpr uint32_t kRed = 0xFF0000u, kBlue = 0x0000FFu, kGreen = 0x00FF00u;
    struct Case {
        win::DWORD parentStyle;
        win::DWORD lowerStyle;
        bool upperShown;
        uint32_t overlapAfterLower;   // where the upper child covers the lower one
        uint32_t overlapAfterParent;
        uint32_t lowerAfterParent;    // the lower child's own part
    };
    // In the second row the lower child's fill skips the overlap, which stays blue until the
    // parent paints everything green. In the last row the parent's fill skips both children, so
    // blue and red survive.
    const Case cases[] = {
        {0, 0, true, kRed, kGreen, kGreen},  // without the styles the last drawing wins
        {0, win::WS_CLIPSIBLINGS, true, kBlue, kGreen, kGreen},
        {0, win::WS_CLIPSIBLINGS, false, kRed, kGreen, kGreen},  // a hidden sibling covers nothing
        {win::WS_CLIPCHILDREN, win::WS_CLIPSIBLINGS, true, kBlue, kBlue, kRed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.parentStyle << " " << c.lowerStyle << " " << c.upperShown);
        win::HWND top = win::CreateWindowEx(0, "gdi_plain", "top", win::WS_POPUP | win::WS_VISIBLE | c.parentStyle, 0,
                                            0, 40, 30, nullptr, 0, nullptr);
        win::HWND lower = win::CreateWindowEx(0, "gdi_plain", "", win::WS_CHILD | win::WS_VISIBLE | c.lowerStyle, 0,
                                              0, 20, 20, top, 1, nullptr);
        win::HWND upper = win::CreateWindowEx(0, "gdi_plain", "", win::WS_CHILD | (c.upperShown ? win::WS_VISIBLE : 0),
                                              10, 10, 20, 20, top, 2, nullptr);
        ASSERT_TRUE(top && lower && upper);
        // WS_CLIPSIBLINGS cuts out only siblings higher in the z-order, so the upper child is
        // raised explicitly rather than relying on creation order.
        win::SetWindowPos(upper, win::HWND_TOP, 0, 0, 0, 0, win::SWP_NOMOVE | win::SWP_NOSIZE | win::SWP_NOACTIVATE);
        // The order matters: the upper child draws first, so a later fill that is not clipped
        // shows up as a changed colour in the overlap.
        WindowDc(upper).FillSolidRect(Rect{0, 0, 20, 20}, Rgb(0, 0, 255));
        WindowDc(lower).FillSolidRect(Rect{0, 0, 20, 20}, Rgb(255, 0, 0));
        EXPECT_EQ(At(top, 15, 15) & 0xFFFFFF, c.overlapAfterLower);
        EXPECT_EQ(At(top, 5, 5) & 0xFFFFFF, kRed);
        WindowDc(top).FillSolidRect(Rect{0, 0, 40, 30}, Rgb(0, 255, 0));
        EXPECT_EQ(At(top, 15, 15) & 0xFFFFFF, c.overlapAfterParent);
        EXPECT_EQ(At(top, 5, 5) & 0xFFFFFF, c.lowerAfterParent);
        EXPECT_EQ(At(top, 35, 25) & 0xFFFFFF, kGreen);
        win::DestroyWindow(top);
    }
}

TEST_F(WindowDcTest, AParentThatPaintsOverItsChildrenHasThemPaintAgainAfterIt) {
    // Without WS_CLIPCHILDREN the parent's erase wipes the child's red, so the child must become
    // due for painting again. With the style its pixels are never touched.
    for (const win::DWORD clip : {win::DWORD{0}, win::WS_CLIPCHILDREN}) {
        SCOPED_TRACE(clip);
        win::HWND top = win::CreateWindowEx(0, "gdi_green", "top", win::WS_POPUP | win::WS_VISIBLE | clip, 0, 0, 20, 20,
                                            nullptr, 0, nullptr);
        win::HWND child = win::CreateWindowEx(0, "gdi_red", "", win::WS_CHILD | win::WS_VISIBLE, 5, 5, 10, 10, top, 1,
                                              nullptr);
        ASSERT_TRUE(top && child);
        win::UpdateWindow(child);  // the child first, its parent's paint still pending
        EXPECT_EQ(At(top, 8, 8) & 0xFFFFFF, 0xFF0000u);
        win::UpdateWindow(top);
        // GetUpdateRect tells whether the child has an area waiting to be painted, which is
        // expected only when the parent was free to paint over it.
        EXPECT_EQ(win::GetUpdateRect(child, nullptr), clip == 0);
        win::UpdateWindow(child);
        EXPECT_EQ(At(top, 8, 8) & 0xFFFFFF, 0xFF0000u);
        EXPECT_EQ(At(top, 2, 2) & 0xFFFFFF, 0x00FF00u);
        win::DestroyWindow(top);
    }
}

TEST_F(WindowDcTest, ThePaintsEraseCoversOnlyTheUpdateArea) {
    win::HWND top = win::CreateWindowEx(0, "gdi_green", "top", win::WS_POPUP | win::WS_VISIBLE, 0, 0, 20, 20,
                                        nullptr, 0, nullptr);
    ASSERT_TRUE(top);
    { PaintDc first(top); }
    // Blue marks pixels the next erase must not reach. Only {2, 2, 6, 6} may turn green
    // afterwards, although the handler fills far more.
    WindowDc(top).FillSolidRect(Rect{0, 0, 20, 20}, Rgb(0, 0, 255));
    const win::RECT part{2, 2, 6, 6};
    win::InvalidateRect(top, &part, true);
    { PaintDc dc(top); }  // erases green, everywhere the handler fills
    EXPECT_EQ(At(top, 3, 3) & 0xFFFFFF, 0x00FF00u);
    EXPECT_EQ(At(top, 10, 10) & 0xFFFFFF, 0x0000FFu);
    // Once the paint is over, no erasing rectangle may remain recorded for the window.
    EXPECT_FALSE(win::GetErasingRect(top, nullptr));
}

TEST_F(WindowDcTest, PaintDcErasesThroughHookAndClipsToUpdate) {
    win::HWND top = win::CreateWindowEx(0, "gdi_green", "top", win::WS_POPUP | win::WS_VISIBLE, 0, 0, 20, 20,
                                        nullptr, 0, nullptr);
    ASSERT_TRUE(top);
    { PaintDc first(top); }  // the first paint erases the whole window green
    EXPECT_EQ(At(top, 19, 19) & 0xFFFFFF, 0x00FF00u);
    const win::RECT part{2, 2, 6, 6};
    // The last argument asks for no erase, so the blue at (3, 3) comes from the fill below and the
    // green at (10, 10) shows that this fill was clipped to the update area.
    win::InvalidateRect(top, &part, false);
    {
        PaintDc dc(top);
        EXPECT_EQ(dc.Paint().rcPaint, part);
        dc.FillSolidRect(Rect{0, 0, 20, 20}, Rgb(0, 0, 255));
    }
    EXPECT_EQ(At(top, 3, 3) & 0xFFFFFF, 0x0000FFu);
    EXPECT_EQ(At(top, 10, 10) & 0xFFFFFF, 0x00FF00u);
}

TEST_F(WindowDcTest, UpdateLayeredWindowFromMemoryDc) {
    win::HWND layered = win::CreateWindowEx(win::WS_EX_LAYERED, "gdi_plain", "", win::WS_POPUP | win::WS_VISIBLE, 0,
                                            0, 4, 4, nullptr, 0, nullptr);
    ASSERT_TRUE(layered);
    // Both row orders are tried because the source point must name the same picture pixel however
    // the bitmap stores its rows.
    for (bool topDown : {true, false}) {
        auto bm = Bitmap::Create(6, 5, topDown);
        bm->Fill(Bgra(0, 0, 0, 0));
        // AC_SRC_ALPHA expects premultiplied colour, so blue 64 with alpha 128 stands for
        // full-strength blue 128 at half opacity.
        bm->SetPixel(2, 1, Bgra(64, 0, 0, 128));
        Dc source(bm);
        // The source origin is the one coloured pixel, so it must arrive at index 0 with a
        // transparent neighbour. The size of 3 x 3 also shrinks the window from its original 4 x
        // 4.
        const Point from{2, 1};
        const Size size{3, 3};
        const BlendFunction blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
        ASSERT_TRUE(UpdateLayeredWindow(layered, nullptr, nullptr, &size, &source, &from, 0, &blend, win::ULW_ALPHA));
        win::WindowImage image;
        ASSERT_TRUE(win::GetWindowImage(layered, &image));
        EXPECT_EQ(image.screenRect.Width(), 3);
        EXPECT_EQ(image.pixels[0], Bgra(64, 0, 0, 128)) << topDown;
        EXPECT_EQ(image.pixels[1], 0u);
    }
}

TEST_F(WindowDcTest, RoundRectWindowRegionHidesCorners) {
    win::HWND top = win::CreateWindowEx(0, "gdi_plain", "", win::WS_POPUP | win::WS_VISIBLE, 0, 0, 12, 10, nullptr, 0,
                                        nullptr);
    ASSERT_TRUE(top);
    { WindowDc(top).FillSolidRect(Rect{0, 0, 12, 10}, Rgb(255, 255, 255)); }
    // The region is one pixel larger than the 12 x 10 window on each axis, so its last column and
    // row fall outside the window. The test probes the top-left corner.
    const Region round = Region::RoundRect(0, 0, 13, 11, 4, 4);
    ASSERT_TRUE(SetWindowRgn(top, &round, true));
    // The whole value is compared, alpha included, because a pixel hidden by the region reads as
    // 0.
    EXPECT_EQ(At(top, 0, 0), 0u);
    EXPECT_EQ(At(top, 6, 5) & 0xFFFFFF, 0xFFFFFFu);
    // A null region removes the shape, and the corner shows again without the test drawing
    // anything more.
    ASSERT_TRUE(SetWindowRgn(top, nullptr, true));
    EXPECT_NE(At(top, 0, 0), 0u);
}

}  // namespace
}  // namespace gdi

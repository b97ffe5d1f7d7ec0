/*
 * Checks that CMemDC lets code draw in the target's own coordinates and passes the result on when
 * its scope ends. One test gives it a rectangle, the other leaves that to the target's clip box.
 */
#include <gtest/gtest.h>

#include "library/client/ui/CMemDC.h"

namespace {

TEST(CMemDCTest, DrawsWithTargetCoordinatesAndCopiesOnClose) {
    gdi::Dc screen(gdi::Bitmap::Create(40, 40, true));
    const gdi::Rect client{10, 20, 30, 35};
    {
        CMemDC mem(&screen, &client);
        EXPECT_EQ(mem.GetBitmap()->Width(), 20);
        mem.FillSolidRect(client, gdi::Rgb(0, 0, 255));
        mem.FillSolidRect(gdi::Rect{10, 20, 11, 21}, gdi::Rgb(255, 0, 0));
        EXPECT_EQ(screen.GetPixel(10, 20), gdi::Rgb(0, 0, 0));  // nothing reaches the target before the end
    }
    // Right and bottom are exclusive: {10, 20, 30, 35} paints up to (29, 34).
    EXPECT_EQ(screen.GetPixel(10, 20), gdi::Rgb(255, 0, 0));
    EXPECT_EQ(screen.GetPixel(29, 34), gdi::Rgb(0, 0, 255));
    EXPECT_EQ(screen.GetPixel(30, 34), gdi::Rgb(0, 0, 0));
    EXPECT_EQ(screen.GetPixel(9, 20), gdi::Rgb(0, 0, 0));
}

TEST(CMemDCTest, WithoutRectangleUsesTheClipBox) {
    gdi::Dc screen(gdi::Bitmap::Create(20, 20, false));
    screen.IntersectClipRect({5, 5, 15, 10});
    {
        CMemDC mem(&screen);
        EXPECT_EQ(mem.GetRect(), (gdi::Rect{5, 5, 15, 10}));
        mem.FillSolidRect(gdi::Rect{0, 0, 20, 20}, gdi::Rgb(1, 1, 1));
    }
    EXPECT_EQ(screen.GetPixel(5, 5), gdi::Rgb(1, 1, 1));
    // One column left of the clip, so the larger fill must not reach it.
    EXPECT_EQ(screen.GetBitmap()->Pixel(4, 5), 0u);
}

}  // namespace

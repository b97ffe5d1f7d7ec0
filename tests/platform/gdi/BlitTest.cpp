/*
 * Draws into small bitmaps through device contexts and checks the resulting pixels against values
 * worked out by hand. It covers bitmap layout, fills, lines, clipping and the copying, stretching,
 * blending and colour-key operations. A typical test makes a source and a target bitmap, wraps
 * each in a Dc, runs one operation and reads the target back through GetBitmap. Pixels are built
 * with Bgra, blue first, while drawing colours use Rgb, red first, so the same colour appears with
 * its arguments reversed. BlendPixel is also compared with a plain channel-by-channel version over
 * many generated inputs.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/gdi/Dc.h"
#include "platform/gdi/PixelMath.h"

namespace gdi {
namespace {

// Create returns null for sizes it refuses and the result is used unchecked here, so callers pass
// sizes known to be valid. The refusals are tested on Bitmap::Create directly.
BitmapPtr Make(int32_t w, int32_t h, bool topDown = true, uint32_t fill = 0) {
    auto bm = Bitmap::Create(w, h, topDown);
    bm->Fill(fill);
    return bm;
}

TEST(BitmapTest, RowsAndPitchFollowOrientation) {
    auto topDown = Make(3, 2, true);
    auto bottomUp = Make(3, 2, false);
    // Three pixels of four bytes make 12. The sign gives the direction: a bottom-up bitmap steps
    // backwards in memory from one row to the next.
    EXPECT_EQ(topDown->Pitch(), 12);
    EXPECT_EQ(bottomUp->Pitch(), -12);
    bottomUp->SetPixel(1, 0, 7);
    // The top row of a bottom-up bitmap is the last row in memory.
    EXPECT_EQ(reinterpret_cast<const uint32_t*>(bottomUp->Data())[3 + 1], 7u);
    EXPECT_EQ(Bitmap::Create(0, 5, true), nullptr);
    // Each side is acceptable as a number, but 2^20 by 2^20 pixels of four bytes would need 2^42
    // bytes.
    EXPECT_EQ(Bitmap::Create(1 << 20, 1 << 20, true), nullptr);
}

TEST(DcTest, FillsWriteColourWithZeroAlphaAndFrameIsOnePixel) {
    // The bitmap starts with alpha 255, so a zero alpha afterwards shows that the drawing wrote
    // it. Right and bottom edges are exclusive: the fill covers 1 to 4, and the frame takes rows
    // and columns 0 and 5.
    Dc dc(Make(6, 6, true, 0xFFFFFFFF));
    dc.FillSolidRect(Rect{1, 1, 5, 5}, Rgb(10, 20, 30));
    dc.FrameRect(Rect{0, 0, 6, 6}, Brush::Solid(Rgb(1, 2, 3)));
    const Bitmap& bm = *dc.GetBitmap();
    EXPECT_EQ(bm.Pixel(2, 2), Bgra(30, 20, 10, 0));
    EXPECT_EQ(bm.Pixel(0, 3), Bgra(3, 2, 1, 0));
    EXPECT_EQ(bm.Pixel(5, 5), Bgra(3, 2, 1, 0));
    EXPECT_EQ(bm.Pixel(1, 1), Bgra(30, 20, 10, 0));
    EXPECT_EQ(dc.GetPixel(2, 2), Rgb(10, 20, 30));
}

TEST(DcTest, ExcludeClipRectProtectsPixelsAndWindowOriginShifts) {
    Dc dc(Make(8, 8));
    dc.SetWindowOrg(10, 20);
    // With the origin at (10, 20) the logical rectangle from (12, 22) to (14, 24) becomes device
    // pixels 2 and 3 on both axes. The pixel at (4, 2) is the first one to its right and gets
    // painted.
    EXPECT_EQ(dc.ExcludeClipRect({12, 22, 14, 24}), COMPLEXREGION);
    dc.FillSolidRect(Rect{10, 20, 18, 28}, Rgb(255, 0, 0));
    const Bitmap& bm = *dc.GetBitmap();
    EXPECT_EQ(bm.Pixel(2, 2), 0u);
    EXPECT_EQ(bm.Pixel(3, 3), 0u);
    EXPECT_EQ(bm.Pixel(4, 2), PixelOf(Rgb(255, 0, 0)));
    EXPECT_EQ(bm.Pixel(0, 0), PixelOf(Rgb(255, 0, 0)));
    Rect box;
    EXPECT_EQ(dc.GetClipBox(box), COMPLEXREGION);
    // The box is given in logical coordinates and encloses the whole clip region, so a hole in the
    // middle leaves it at the full 8 by 8.
    EXPECT_EQ(box, (Rect{10, 20, 18, 28}));
    // Reading obeys the clip region too: the excluded pixel gives the invalid colour instead of
    // its content.
    EXPECT_EQ(dc.GetPixel(12, 22), Dc::CLR_INVALID);
}

TEST(DcTest, SelectClipRgnWithRoundRect) {
    Dc dc(Make(10, 10));
    const Region rr = Region::RoundRect(0, 0, 10, 10, 6, 6);
    dc.SelectClipRgn(&rr);
    dc.FillSolidRect(Rect{0, 0, 10, 10}, Rgb(0, 0, 255));
    for (int32_t y = 0; y < 10; ++y)
        for (int32_t x = 0; x < 10; ++x)
            EXPECT_EQ(dc.GetBitmap()->Pixel(x, y) != 0, rr.Contains({x, y})) << x << "," << y;
}

TEST(DcTest, LineExcludesEndPoint) {
    Dc dc(Make(5, 5));
    dc.SelectPen(Pen{PS_SOLID, 1, Rgb(0, 255, 0)});
    dc.MoveTo(0, 2);
    dc.LineTo(4, 2);
    const Bitmap& bm = *dc.GetBitmap();
    // The line from x = 0 to x = 4 sets pixels 0 to 3 and leaves its end point alone, so joined
    // segments do not draw the shared point twice.
    for (int32_t x = 0; x < 4; ++x) EXPECT_EQ(bm.Pixel(x, 2), PixelOf(Rgb(0, 255, 0)));
    EXPECT_EQ(bm.Pixel(4, 2), 0u);
    dc.MoveTo(0, 0);
    dc.LineTo(3, 3);
    EXPECT_EQ(bm.Pixel(1, 1), PixelOf(Rgb(0, 255, 0)));
    EXPECT_EQ(bm.Pixel(3, 3), 0u);
}

TEST(BlitTest, BitBltCopiesAllBytesBetweenOrientations) {
    // Each pixel carries its own x and y in blue and green and a different alpha, so a flipped
    // row, a shifted column or a lost alpha byte would show.
    auto src = Make(3, 3, false);
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 3; ++x) src->SetPixel(x, y, Bgra(uint8_t(x), uint8_t(y), 9, uint8_t(x * 10 + y)));
    Dc from(src);
    Dc to(Make(4, 4, true, 0x01010101));
    ASSERT_TRUE(to.BitBlt(1, 1, 3, 3, from, 0, 0, SRCCOPY));
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 3; ++x) EXPECT_EQ(to.GetBitmap()->Pixel(x + 1, y + 1), src->Pixel(x, y));
    EXPECT_EQ(to.GetBitmap()->Pixel(0, 0), 0x01010101u);
    // A source partly outside its bitmap copies only the part inside.
    ASSERT_TRUE(to.BitBlt(0, 0, 4, 4, from, 2, 2, SRCCOPY));
    EXPECT_EQ(to.GetBitmap()->Pixel(0, 0), src->Pixel(2, 2));
    EXPECT_EQ(to.GetBitmap()->Pixel(1, 1), src->Pixel(0, 0));  // its source lies outside: left as copied first
}

TEST(BlitTest, HalftoneAveragesAreasExactly) {
    auto src = Make(4, 2);
    const uint8_t values[2][4] = {{0, 10, 100, 255}, {20, 31, 0, 0}};
    for (int32_t y = 0; y < 2; ++y)
        for (int32_t x = 0; x < 4; ++x) {
            // The same value goes into all four channels, so the alpha byte has to be averaged
            // like the colours.
            const uint8_t v = values[y][x];
            src->SetPixel(x, y, Bgra(v, v, v, v));
        }
    Dc from(src);
    Dc to(Make(2, 1));
    to.SetStretchBltMode(HALFTONE);
    ASSERT_TRUE(to.StretchBlt(0, 0, 2, 1, from, 0, 0, 4, 2, SRCCOPY));
    // (0 + 10 + 20 + 31) / 4 = 15.25 -> 15; (100 + 255 + 0 + 0) / 4 = 88.75 -> 89.
    EXPECT_EQ(to.GetBitmap()->Pixel(0, 0), Bgra(15, 15, 15, 15));
    EXPECT_EQ(to.GetBitmap()->Pixel(1, 0), Bgra(89, 89, 89, 89));

    // Three source pixels into two: each destination pixel takes one and a half source pixels.
    auto row = Make(3, 1);
    row->SetPixel(0, 0, Bgra(0, 0, 0, 0));
    row->SetPixel(1, 0, Bgra(90, 90, 90, 90));
    row->SetPixel(2, 0, Bgra(255, 255, 255, 255));
    Dc rowDc(row);
    // In halves of a source pixel the row is six units long and each target pixel takes three: two
    // from its outer pixel and one from the shared middle pixel. That is where the weights 2 and 1
    // come from.
    Dc two(Make(2, 1));
    two.SetStretchBltMode(HALFTONE);
    ASSERT_TRUE(two.StretchBlt(0, 0, 2, 1, rowDc, 0, 0, 3, 1, SRCCOPY));
    EXPECT_EQ(two.GetBitmap()->Pixel(0, 0), Bgra(30, 30, 30, 30));     // (2*0 + 90) / 3
    EXPECT_EQ(two.GetBitmap()->Pixel(1, 0), Bgra(200, 200, 200, 200));  // (90 + 2*255) / 3
}

// The cost follows the visible part: a stretch a billion pixels wide touches only the target's pixels.
TEST(BlitTest, HalftoneWorksOnlyOnTheVisiblePart) {
    auto src = Make(4, 4);
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 4; ++x) src->SetPixel(x, y, Bgra(uint8_t(x * 60), uint8_t(y * 60), 7, 255));
    Dc from(src);
    // This unclipped stretch is the reference. The second one is moved by (-3, -5), so its pixel
    // (x, y) must equal pixel (x + 3, y + 5) here, and clipping must not change how the source is
    // sampled.
    Dc whole(Make(16, 16));
    whole.SetStretchBltMode(HALFTONE);
    ASSERT_TRUE(whole.StretchBlt(0, 0, 12, 12, from, 0, 0, 4, 4, SRCCOPY));
    Dc part(Make(8, 8));
    part.SetStretchBltMode(HALFTONE);
    ASSERT_TRUE(part.StretchBlt(-3, -5, 12, 12, from, 0, 0, 4, 4, SRCCOPY));
    for (int32_t y = 0; y < 7; ++y)
        for (int32_t x = 0; x < 8; ++x) EXPECT_EQ(part.GetBitmap()->Pixel(x, y), whole.GetBitmap()->Pixel(x + 3, y + 5));
    // The stretch ends at row -5 + 12 = 7, so the last row stays untouched.
    EXPECT_EQ(part.GetBitmap()->Pixel(0, 7), 0u);

    Dc huge(Make(8, 8));
    huge.SetStretchBltMode(HALFTONE);
    ASSERT_TRUE(huge.StretchBlt(-500000000, -500000000, 1000000000, 1000000000, from, 0, 0, 4, 4, SRCCOPY));
    // Pixel 3 lies 500000003 units into a width of 1000000000, and times 4 that is just above 2,
    // so it falls wholly inside source pixel 2 on both axes.
    EXPECT_EQ(huge.GetBitmap()->Pixel(3, 3), src->Pixel(2, 2));
}

TEST(BlitTest, NearestStretchAndSourceOutsideFails) {
    auto src = Make(2, 1);
    src->SetPixel(0, 0, 1);
    src->SetPixel(1, 0, 2);
    Dc from(src);
    Dc to(Make(4, 1));
    // No stretch mode is set, so this runs in the default one, which repeats each source pixel
    // twice without mixing.
    ASSERT_TRUE(to.StretchBlt(0, 0, 4, 1, from, 0, 0, 2, 1, SRCCOPY));
    const uint32_t expected[] = {1, 1, 2, 2};
    for (int32_t x = 0; x < 4; ++x) EXPECT_EQ(to.GetBitmap()->Pixel(x, 0), expected[x]);
    // Columns 1 and 2 are asked for but the source has columns 0 and 1. Stretching and blending
    // refuse such a rectangle instead of trimming it.
    EXPECT_FALSE(to.StretchBlt(0, 0, 4, 1, from, 1, 0, 2, 1, SRCCOPY));
    EXPECT_FALSE(to.AlphaBlend(0, 0, 4, 1, from, 0, 0, 3, 1, BlendFunction{}));
}

TEST(BlitTest, AlphaBlendConstantAndPerPixel) {
    struct Case {
        uint32_t src, dst;
        uint8_t constant;
        bool perPixel;
        uint32_t expected;
    };
    // Each product is rounded before the sum. In the first case green is 100*128/255 = 50.2, so
    // 50, plus 100*127/255 = 49.8, so 50, which makes 100. In the last, 200 scaled by 128 gives
    // 100, and 100*155/255 = 60.8 adds 61, which makes 161.
    const Case cases[] = {
        // d = s*k/255 + d*(255-k)/255 per channel.
        {Bgra(200, 100, 0, 255), Bgra(0, 100, 200, 255), 128, false, Bgra(100, 100, 100, 255)},
        {Bgra(255, 255, 255, 0), Bgra(0, 0, 0, 0), 255, false, Bgra(255, 255, 255, 0)},
        // premultiplied source: d = s + d*(255-sa)/255.
        {Bgra(100, 50, 0, 128), Bgra(255, 255, 255, 255), 255, true, Bgra(227, 177, 127, 255)},
        {Bgra(0, 0, 0, 0), Bgra(12, 34, 56, 78), 255, true, Bgra(12, 34, 56, 78)},
        {Bgra(255, 255, 255, 255), Bgra(12, 34, 56, 78), 255, true, Bgra(255, 255, 255, 255)},
        // both: s scaled by k first, then over d.
        {Bgra(200, 200, 200, 200), Bgra(100, 100, 100, 100), 128, true, Bgra(161, 161, 161, 161)},  // 100 + 100*155/255
    };
    for (const auto& c : cases) {
        auto s = Make(1, 1, true, c.src);
        Dc from(s);
        Dc to(Make(1, 1, false, c.dst));
        // Per-pixel alpha is switched on by the last field; with 0 there, the source's alpha is
        // blended as a fourth channel and does not weight the others.
        BlendFunction bf{AC_SRC_OVER, 0, c.constant, uint8_t(c.perPixel ? AC_SRC_ALPHA : 0)};
        ASSERT_TRUE(to.AlphaBlend(0, 0, 1, 1, from, 0, 0, 1, 1, bf));
        EXPECT_EQ(to.GetBitmap()->Pixel(0, 0), c.expected) << std::hex << c.src << " over " << c.dst;
        EXPECT_EQ(BlendPixel(c.src, c.dst, c.constant, c.perPixel), c.expected);
    }
}

// The blend written channel by channel, as the formula reads.
uint32_t ReferenceBlend(uint32_t src, uint32_t dst, uint32_t k, bool perPixel) {
    uint32_t out = 0;
    // What remains of the target depends on the source alpha after the constant has been applied,
    // so it is worked out once for all four channels.
    const uint32_t scaledAlpha = perPixel ? (k == 255 ? src >> 24 : Mul255(src >> 24, k)) : 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const uint32_t s = Channel(src, shift), d = Channel(dst, shift);
        const uint32_t v = perPixel ? (k == 255 ? s : Mul255(s, k)) + Mul255(d, 255 - scaledAlpha)
                                    : Mul255(s, k) + Mul255(d, 255 - k);
        // Sample pixels need not be premultiplied, so a channel may exceed its alpha: 255 over 255
        // with alpha 0 sums to 510. Without the limit the extra bit would spill into the next
        // channel.
        out |= std::min<uint32_t>(v, 255) << shift;
    }
    return out;
}

TEST(BlitTest, BlendPixelMatchesTheFormulaOnASample) {
    uint32_t seed = 12345;
    // The generator wraps at 32 bits and starts from a fixed seed, so a failing sample comes back
    // on every run.
    auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
    for (int i = 0; i < 200000; ++i) {
        const uint32_t src = next(), dst = next(), k = next() >> 24;
        // Every third round forces the constant to 255, which a random byte would seldom hit and
        // which takes a branch of its own.
        const uint32_t kk = (i % 3 == 0) ? 255 : k;
        ASSERT_EQ(BlendPixel(src, dst, kk, true), ReferenceBlend(src, dst, kk, true)) << std::hex << src << " " << dst << " " << kk;
        ASSERT_EQ(BlendPixel(src, dst, kk, false), ReferenceBlend(src, dst, kk, false)) << std::hex << src << " " << dst << " " << kk;
    }
}

TEST(BlitTest, TransparentBltSkipsKeyColourIgnoringAlpha) {
    auto s = Make(3, 1);
    s->SetPixel(0, 0, Bgra(0, 0, 255, 0xFF));  // red with alpha: still the key
    s->SetPixel(1, 0, Bgra(1, 2, 3, 4));
    s->SetPixel(2, 0, Bgra(0, 0, 255, 0));
    Dc from(s);
    Dc to(Make(3, 1, true, 0xAAAAAAAA));
    ASSERT_TRUE(to.TransparentBlt(0, 0, 3, 1, from, 0, 0, 3, 1, Rgb(255, 0, 0)));
    EXPECT_EQ(to.GetBitmap()->Pixel(0, 0), 0xAAAAAAAAu);
    // The pixel that differs from the key is copied whole, including its alpha of 4.
    EXPECT_EQ(to.GetBitmap()->Pixel(1, 0), Bgra(1, 2, 3, 4));
    EXPECT_EQ(to.GetBitmap()->Pixel(2, 0), 0xAAAAAAAAu);
}

TEST(BlitTest, BlitsHonourClipping) {
    Dc from(Make(4, 4, true, 0xFFFFFFFF));
    Dc to(Make(4, 4));
    // Cuts the middle 2 by 2 pixels out of the target. Both the stretch and the blend that follows
    // must leave them at 0.
    to.ExcludeClipRect({1, 1, 3, 3});
    to.SetStretchBltMode(HALFTONE);
    ASSERT_TRUE(to.StretchBlt(0, 0, 4, 4, from, 0, 0, 2, 2, SRCCOPY));
    EXPECT_EQ(to.GetBitmap()->Pixel(1, 1), 0u);
    EXPECT_EQ(to.GetBitmap()->Pixel(0, 0), 0xFFFFFFFFu);
    ASSERT_TRUE(to.AlphaBlend(0, 0, 4, 4, from, 0, 0, 4, 4, BlendFunction{}));
    EXPECT_EQ(to.GetBitmap()->Pixel(2, 2), 0u);
}

}  // namespace
}  // namespace gdi

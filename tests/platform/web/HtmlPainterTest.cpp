/*
 * Paints one small page into a bitmap and compares it pixel by pixel with a stored picture. The
 * page passes through the tokenizer, the layout and the painter, so a change in any of them can
 * move the result. The test runs from the source folder or needs TAVLIN_SOURCE_DIR to find the
 * picture.
 */
#include "platform/web/HtmlPainter.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/gdi/Bitmap.h"

namespace {

constexpr int32_t kWidth = 160, kHeight = 56;
// The page matches the golden picture when at most 2% of the pixels have a channel off by more
// than 16: glyph edges may move with the font library's version.
constexpr int kChannelTolerance = 16;
// 160 * 56 / 50 gives 179 pixels after rounding down.
constexpr int kMaxPixelsOff = kWidth * kHeight / 50;

std::string GoldenPath() {
    const char* source = std::getenv("TAVLIN_SOURCE_DIR");
    return std::string(source ? source : ".") + "/tests/fixtures/web/page.png";
}

TEST(HtmlPainter, DrawsTheGoldenPage) {
    web::HtmlPainter painter;
    const std::string html =
        "<body bgcolor=#FFFFE0><font color=#FF0000><b>Loading</b> 积分不足</font><br>"
        "<span style=\"color:#FFFFFF;font-size:16px;filter:glow(color=#0000FF,strength=1)\">Glow</span> "
        "<a href='next.html'>link</a><div style='width:60px;word-break:break-all;color:#008000'>wrapped text</div>";
    // The layout measures with the same painter that draws, so line breaks and positions agree
    // with the glyphs.
    const web::PageLayout page = web::LayOutHtml(web::TokenizeHtml(html), kWidth, [&](const auto& text, const auto& style) {
        return painter.Measure(text, style);
    });
    auto bitmap = gdi::Bitmap::Create(kWidth, kHeight, true);
    gdi::Dc dc(bitmap);
    painter.Paint(dc, page, {0, 0, kWidth, kHeight}, nullptr);
    gdi::Image drawn;
    drawn.Attach(bitmap, false);
    // With this variable set the picture is rewritten first, so the comparison below reads back
    // what was just drawn.
    if (std::getenv("TAVLIN_UPDATE_GOLDEN")) {
        ASSERT_TRUE(drawn.Save(GoldenPath(), gdi::ImageFormat::Png));
    }

    gdi::Image golden;
    ASSERT_TRUE(golden.Load(GoldenPath())) << GoldenPath();
    ASSERT_EQ(golden.GetWidth(), kWidth);
    ASSERT_EQ(golden.GetHeight(), kHeight);
    int pixelsOff = 0;
    for (int32_t y = 0; y < kHeight; ++y) {
        for (int32_t x = 0; x < kWidth; ++x) {
            const uint8_t* a = drawn.GetPixelAddress(x, y);
            const uint8_t* b = golden.GetPixelAddress(x, y);
            int worst = 0;
            // A pixel counts once, by its worst colour channel; the fourth byte is not compared.
            for (int c = 0; c < 3; ++c) worst = std::max(worst, std::abs(int(a[c]) - int(b[c])));
            if (worst > kChannelTolerance) ++pixelsOff;
        }
    }
    EXPECT_LE(pixelsOff, kMaxPixelsOff);
}

}  // namespace

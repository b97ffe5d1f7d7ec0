#include <gtest/gtest.h>

#include "platform/gdi/Dc.h"
#include "platform/gdi/FontFace.h"
#include "platform/gdi/Utf8.h"

namespace gdi {
namespace {

// Bounding box of the pixels that differ from the background.
Rect InkBox(const Bitmap& bm, uint32_t background) {
    Rect box;
    for (int32_t y = 0; y < bm.Height(); ++y)
        for (int32_t x = 0; x < bm.Width(); ++x)
            if (bm.Pixel(x, y) != background) box = box.Union({x, y, x + 1, y + 1});
    return box;
}

Font SimSun(int32_t height, uint8_t quality = DEFAULT_QUALITY) {
    LogFont lf;
    lf.lfHeight = height;
    lf.lfWeight = 500;
    lf.lfCharSet = DEFAULT_CHARSET;
    lf.lfQuality = quality;
    lf.lfFaceName = "宋体";
    Font f;
    EXPECT_TRUE(f.CreateFontIndirect(lf));
    return f;
}

TEST(FontTest, PointFontHeightAndLogFont) {
    struct Case {
        int32_t tenths;
        int32_t height;
    };
    for (auto c : {Case{90, -12}, Case{-90, -12}, Case{85, -11}, Case{80, -11}}) {
        Font f;
        ASSERT_TRUE(f.CreatePointFont(c.tenths, "MS Sans Serif"));
        LogFont lf;
        ASSERT_TRUE(f.GetLogFont(lf));
        EXPECT_EQ(lf.lfHeight, c.height) << c.tenths;
        EXPECT_EQ(lf.lfFaceName, "MS Sans Serif");
    }
    EXPECT_FALSE(Font().GetLogFont(*std::make_unique<LogFont>()));
}

class TextTest : public ::testing::TestWithParam<const char*> {};

TEST_P(TextTest, InkLiesWithinCalcRect) {
    Dc dc(Bitmap::Create(200, 40, true));
    dc.SelectFont(SimSun(-12));
    Rect calc{5, 6, 5, 6};
    const int32_t height = dc.DrawText(GetParam(), calc, DT_CALCRECT | DT_SINGLELINE);
    EXPECT_GT(calc.Width(), 0);
    EXPECT_EQ(calc.Height(), height);
    EXPECT_EQ(dc.GetTextExtent(GetParam()), (Size{calc.Width(), calc.Height()}));
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(Rgb(255, 255, 255));
    EXPECT_EQ(dc.DrawText(GetParam(), calc, DT_SINGLELINE), height);
    const Rect ink = InkBox(*dc.GetBitmap(), 0);
    ASSERT_FALSE(ink.IsEmpty());
    EXPECT_EQ(ink.Intersect(calc), ink) << ink.left << "," << ink.top << "," << ink.right << "," << ink.bottom;
    // Text leaves the alpha byte 0.
    EXPECT_EQ(dc.GetBitmap()->Pixel(ink.left, ink.top) >> 24, 0u);
}

INSTANTIATE_TEST_SUITE_P(Texts, TextTest, ::testing::Values("积分不足", "Loading", "Loading 积分"));

TEST(TextGlyphTest, ChineseCharactersHaveTheirOwnGlyphs) {
    // Each character drawn alone: distinct pictures, so none is a missing-glyph box.
    std::vector<std::vector<uint32_t>> pictures;
    for (const char* ch : {"积", "分", "不", "足"}) {
        Dc dc(Bitmap::Create(20, 20, true));
        dc.SelectFont(SimSun(-12));
        dc.SetBkMode(TRANSPARENT);
        dc.SetTextColor(Rgb(255, 255, 255));
        dc.DrawText(ch, Rect{0, 0, 20, 20}, DT_SINGLELINE | DT_NOPREFIX);
        std::vector<uint32_t> pixels;
        for (int32_t y = 0; y < 20; ++y) pixels.insert(pixels.end(), dc.GetBitmap()->Row(y), dc.GetBitmap()->Row(y) + 20);
        pictures.push_back(std::move(pixels));
    }
    for (size_t i = 0; i < pictures.size(); ++i)
        for (size_t j = i + 1; j < pictures.size(); ++j) EXPECT_NE(pictures[i], pictures[j]) << i << " " << j;
}

TEST(TextAlignTest, CentredAndRightAlignedInk) {
    const char* text = "积分不足";
    Dc dc(Bitmap::Create(120, 40, true));
    dc.SelectFont(SimSun(-12, NONANTIALIASED_QUALITY));
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(Rgb(255, 255, 255));
    const Size extent = dc.GetTextExtent(text);
    const Rect box{0, 0, 120, 40};
    const int32_t offset = dc.DrawText(text, box, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    EXPECT_EQ(offset, (40 - extent.cy) / 2 + extent.cy);
    const Rect centred = InkBox(*dc.GetBitmap(), 0);
    const int32_t left = (120 - extent.cx) / 2, top = (40 - extent.cy) / 2;
    EXPECT_GE(centred.left, left);
    EXPECT_LE(centred.right, left + extent.cx);
    EXPECT_GE(centred.top, top);
    EXPECT_LE(centred.bottom, top + extent.cy);
    EXPECT_LE(std::abs((centred.left + centred.right) - 120), 4);

    // A non-antialiased font writes only whole pixels of the text colour.
    for (int32_t y = 0; y < 40; ++y)
        for (int32_t x = 0; x < 120; ++x) {
            const uint32_t v = dc.GetBitmap()->Pixel(x, y);
            EXPECT_TRUE(v == 0 || v == PixelOf(Rgb(255, 255, 255))) << x << "," << y;
        }

    Dc right(Bitmap::Create(120, 40, true));
    right.SelectFont(dc.GetFont());
    right.SetBkMode(TRANSPARENT);
    right.SetTextColor(Rgb(255, 255, 255));
    right.DrawText(text, box, DT_RIGHT | DT_SINGLELINE);
    const Rect ink = InkBox(*right.GetBitmap(), 0);
    EXPECT_LE(ink.right, 120);
    EXPECT_GE(ink.left, 120 - extent.cx);
}

TEST(TextLayoutTest, PrefixLinesAndClipping) {
    Dc dc(Bitmap::Create(100, 100, true));
    dc.SelectFont(SimSun(-12));
    TextMetrics tm;
    ASSERT_TRUE(dc.GetTextMetrics(tm));
    Rect plain{0, 0, 0, 0}, prefixed{0, 0, 0, 0}, literal{0, 0, 0, 0};
    dc.DrawText("Save", plain, DT_CALCRECT | DT_SINGLELINE);
    dc.DrawText("&Save", prefixed, DT_CALCRECT | DT_SINGLELINE);
    dc.DrawText("&Save", literal, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
    EXPECT_EQ(plain, prefixed);
    EXPECT_GT(literal.Width(), plain.Width());

    Rect lines{0, 0, 100, 0};
    EXPECT_EQ(dc.DrawText("a\nb\nc", lines, DT_CALCRECT), 3 * tm.tmHeight);
    Rect single{0, 0, 100, 0};
    EXPECT_EQ(dc.DrawText("a\nb", single, DT_CALCRECT | DT_SINGLELINE), tm.tmHeight);
    Rect wrapped{0, 0, 40, 0};
    dc.DrawText("积分不足积分不足", wrapped, DT_CALCRECT | DT_WORDBREAK);
    EXPECT_GE(wrapped.Height(), 2 * tm.tmHeight);
    EXPECT_LE(wrapped.Width(), 40);

    Rect empty{3, 4, 50, 50};
    EXPECT_EQ(dc.DrawText("", empty, DT_CALCRECT | DT_SINGLELINE), 0);
    EXPECT_EQ(empty, (Rect{3, 4, 3, 4}));

    // Drawing is clipped to the rectangle unless DT_NOCLIP; an opaque background fills behind the text.
    dc.SetBkColor(Rgb(0, 0, 255));
    dc.DrawText("积分不足", Rect{10, 10, 20, 30}, DT_SINGLELINE);
    EXPECT_EQ(InkBox(*dc.GetBitmap(), 0).Intersect({10, 10, 20, 30}), InkBox(*dc.GetBitmap(), 0));
}

// A top-aligned line in a box lower than the font's cell keeps its descenders by moving up into the
// empty rows of its ascent; a line that fits, or whose ink fills the ascent, stays where it was.
TEST(TextLayoutTest, ALineTallerThanItsBoxKeepsItsDescenders) {
    Font sans;
    ASSERT_TRUE(sans.CreatePointFont(80, "MS Sans Serif"));
    auto draw = [&](const char* text, int32_t boxHeight, uint32_t lines = DT_SINGLELINE) {
        Dc dc(Bitmap::Create(120, 40, true));
        dc.SelectFont(sans);
        dc.SetBkMode(TRANSPARENT);
        dc.SetTextColor(Rgb(255, 255, 255));
        dc.DrawText(text, Rect{0, 10, 120, 10 + boxHeight}, DT_CENTER | lines);
        return InkBox(*dc.GetBitmap(), 0);
    };
    TextMetrics tm;
    Dc probe(Bitmap::Create(1, 1, true));
    probe.SelectFont(sans);
    ASSERT_TRUE(probe.GetTextMetrics(tm));
    const int32_t low = tm.tmHeight - 2;
    for (const char* text : {"Orange jacket", "Page 1/3", "gjpqy"}) {
        SCOPED_TRACE(text);
        const Rect tall = draw(text, 30), cut = draw(text, low);
        EXPECT_EQ(cut.Height(), tall.Height()) << "ink rows lost";
        EXPECT_GE(cut.top, 10);
        EXPECT_LE(cut.bottom, 10 + low);
        // One baseline for every text of the font, descenders or not.
        EXPECT_EQ(tall.bottom - cut.bottom, 2);
    }
    EXPECT_EQ(draw("Teal tee", 30).top - draw("Teal tee", low).top, 2);
    // Wrapping text that makes one line moves the same way.
    EXPECT_EQ(draw("Page 1/3", low, DT_WORDBREAK), draw("Page 1/3", low));
    // Fitting text is not moved.
    EXPECT_EQ(draw("Orange jacket", tm.tmHeight), draw("Orange jacket", 30));
}

// A word far wider than any screen: widths saturate instead of overflowing, and drawing it stays
// inside its box.
TEST(TextLayoutTest, AHugeWordMeasuresAndDrawsWithoutOverflow) {
    const std::string word(4u << 20, 'W');
    Dc dc(Bitmap::Create(200, 1100, true));
    dc.SelectFont(SimSun(-1024));
    const Size extent = dc.GetTextExtent(word);
    EXPECT_GE(extent.cx, 1 << 30);
    Rect calc{0, 0, 200, 0};
    EXPECT_GT(dc.DrawText(word, calc, DT_CALCRECT | DT_SINGLELINE), 0);
    EXPECT_GE(calc.Width(), 1 << 30);
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(Rgb(255, 255, 255));
    EXPECT_GT(dc.DrawText(word, Rect{10, 0, 190, 1100}, DT_SINGLELINE | DT_NOPREFIX), 0);
    const Rect ink = InkBox(*dc.GetBitmap(), 0);
    EXPECT_FALSE(ink.IsEmpty());
    EXPECT_GE(ink.left, 10);
    EXPECT_LE(ink.right, 190);
}

// Thousands of distinct characters, small and huge: the face keeps its newest glyphs within its
// count and byte budgets, and a glyph in hand outlives its place in the cache.
TEST(TextGlyphTest, TheGlyphCacheStaysWithinItsBudget) {
    std::u32string many;
    for (char32_t c = 0x4E00; c < 0x4E00 + FontFace::kMostGlyphs + 500; ++c) many.push_back(c);
    const std::string text = EncodeUtf8(many);
    Dc dc(Bitmap::Create(400, 40, true));
    dc.SelectFont(SimSun(-12));
    const auto& face = dc.GetFont().Face();
    const auto first = face->GetGlyph(many[0]);
    const std::vector<uint8_t> firstCoverage = first->coverage;
    EXPECT_GT(dc.GetTextExtent(text).cx, 0);
    EXPECT_EQ(face->CachedGlyphs(), FontFace::kMostGlyphs);
    EXPECT_EQ(first->coverage, firstCoverage);
    EXPECT_EQ(face->GetGlyph(many[0])->coverage, firstCoverage);

    Dc huge(Bitmap::Create(40, 40, true));
    huge.SelectFont(SimSun(-400));
    EXPECT_GT(huge.GetTextExtent(EncodeUtf8(many.substr(0, 200))).cx, 0);
    const size_t glyphBytes = huge.GetFont().Face()->GetGlyph(many[0])->coverage.size();
    ASSERT_GT(glyphBytes, 0u);
    EXPECT_LE(huge.GetFont().Face()->CachedGlyphs(), FontFace::kMostGlyphBytes / glyphBytes + 2);
}

// A font made again for each drawing, as a bubble does, finds its face and glyphs already there.
TEST(TextGlyphTest, AFontMadeAgainKeepsItsFace) {
    std::weak_ptr<FontFace> before;
    {
        Font font = SimSun(-13);
        before = font.Face();
        font.Face()->GetGlyph(U'积');
    }
    ASSERT_FALSE(before.expired());
    Font again = SimSun(-13);
    EXPECT_EQ(again.Face(), before.lock());
    EXPECT_GE(again.Face()->CachedGlyphs(), 1u);
}

}  // namespace
}  // namespace gdi

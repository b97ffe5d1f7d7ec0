/*
 * Draws a finished page layout into a device context and measures text for building one. Both jobs
 * take their fonts from a single cache keyed by face, size and weight, so a text is drawn with the
 * font it was measured with. Painting runs from back to front: background, picture, form fields,
 * then text runs. Positions and sizes come from the layout as they are; nothing is wrapped or
 * moved here.
 */
#include "platform/web/HtmlPainter.h"

#include "platform/sys/TextCodec.h"

namespace web {
namespace {

constexpr size_t kMaxFonts = 64;
constexpr win::COLORREF kFieldBorder = 0xB0A090;  // grey-blue, as COLORREF
constexpr win::COLORREF kButtonFace = 0xE1E1E1;
constexpr win::COLORREF kCheckMark = 0x303030;
constexpr int32_t kFieldPadding = 4;

// A filled rectangle with its corner pixels left out.
void FillSoftRect(gdi::Dc& dc, const gdi::Rect& r, win::COLORREF color) {
    // Edges are left-inclusive and right-exclusive. For a 10 by 10 box at 0,0 the first fill
    // covers columns 1 to 8 at full height, and the next two add columns 0 and 9 from row 1 to 8.
    dc.FillSolidRect(gdi::Rect{r.left + 1, r.top, r.right - 1, r.bottom}, color);
    dc.FillSolidRect(gdi::Rect{r.left, r.top + 1, r.left + 1, r.bottom - 1}, color);
    dc.FillSolidRect(gdi::Rect{r.right - 1, r.top + 1, r.right, r.bottom - 1}, color);
}

}  // namespace

// Entries are never evicted. Once 64 fonts are held, a new style gets the default font, so a page
// that names many faces cannot grow the map further.
const gdi::Font& HtmlPainter::FontOf(const TextStyle& style) {
    const auto key = std::make_tuple(style.face, style.sizePx, style.bold);
    auto found = mFonts.find(key);
    if (found != mFonts.end()) return found->second;
    if (mFonts.size() >= kMaxFonts) return gdi::Font::Default();
    gdi::LogFont logFont;
    // In LOGFONT terms a negative height asks for the character height instead of the cell height,
    // so a 12 pixel style passes -12.
    logFont.lfHeight = -style.sizePx;
    logFont.lfWeight = style.bold ? gdi::FW_BOLD : gdi::FW_NORMAL;
    logFont.lfCharSet = gdi::GB2312_CHARSET;
    logFont.lfFaceName = style.face;
    gdi::Font& font = mFonts[key];
    // The fallback is stored under the key as well, so a face that fails is not created again for
    // each run.
    if (!font.CreateFontIndirect(logFont)) font = gdi::Font::Default();
    return font;
}

// The font must be selected before either query. Ascent and descent belong to the font, so they do
// not depend on the text.
TextExtent HtmlPainter::Measure(const std::string& text, const TextStyle& style) {
    mMeasureDc.SelectFont(FontOf(style));
    gdi::TextMetrics metrics;
    mMeasureDc.GetTextMetrics(metrics);
    return {mMeasureDc.GetTextExtent(text).cx, metrics.tmAscent, metrics.tmDescent};
}

void HtmlPainter::Paint(gdi::Dc& dc, const PageLayout& page, const win::RECT& client, gdi::Image* picture) {
    const gdi::Rect area{client.left, client.top, client.right, client.bottom};
    dc.FillSolidRect(area, page.background.value_or(0xFFFFFF));
    if (picture && !picture->IsNull()) picture->Draw(dc, 0, 0);
    dc.SetBkMode(gdi::TRANSPARENT);
    for (const FormField& field : page.fields) {
        // The loop ends here instead of skipping, so it relies on fields being listed from top to
        // bottom. The run loop below relies on the same order.
        if (field.y > client.bottom) break;
        PaintField(dc, field);
    }
    for (const TextRun& run : page.runs) {
        if (run.y > client.bottom) break;
        dc.SelectFont(FontOf(run.style));
        if (run.style.glow) {
            dc.SetTextColor(*run.style.glow);
            // Eight shifted copies surround the centre position, which is left for the run's own
            // colour. They go first so that the text covers them.
            for (int dy = -1; dy <= 1; ++dy) {
                for (int dx = -1; dx <= 1; ++dx) {
                    if (dx || dy) dc.DrawText(run.text, gdi::Rect{run.x + dx, run.y + dy, run.x + dx + run.width + 2, run.y + dy + run.height}, gdi::DT_NOPREFIX | gdi::DT_SINGLELINE);
                }
            }
        }
        dc.SetTextColor(run.style.color);
        dc.DrawText(run.text, gdi::Rect{run.x, run.y, run.x + run.width + 2, run.y + run.height},
                    gdi::DT_NOPREFIX | gdi::DT_SINGLELINE);
    }
}

void HtmlPainter::PaintField(gdi::Dc& dc, const FormField& field) {
    const gdi::Rect box{field.x, field.y, field.x + field.width, field.y + field.height};
    dc.SelectFont(FontOf(field.style));
    dc.SetTextColor(field.style.color);
    switch (field.kind) {
        case FormField::Text:
        case FormField::Password: {
            FillSoftRect(dc, box, kFieldBorder);
            // The border is what remains of the fill above once the inside, one pixel smaller on
            // each side, is painted over it.
            dc.FillSolidRect(gdi::Rect{box.left + 1, box.top + 1, box.right - 1, box.bottom - 1},
                             field.fill.value_or(0xFFFFFF));
            std::string shown = field.text;
            if (field.kind == FormField::Password) {
                shown.clear();
                // A dot for each character.
                for (size_t i = sys::CountUtf8Chars(field.text); i > 0; --i) shown += "\xE2\x97\x8F";
            }
            dc.DrawText(shown, gdi::Rect{box.left + kFieldPadding, box.top, box.right - kFieldPadding, box.bottom},
                        gdi::DT_NOPREFIX | gdi::DT_SINGLELINE | gdi::DT_VCENTER);
            break;
        }
        case FormField::CheckBox:
            dc.FillSolidRect(box, kFieldBorder);
            dc.FillSolidRect(gdi::Rect{box.left + 1, box.top + 1, box.right - 1, box.bottom - 1}, 0xFFFFFF);
            // The offsets are fixed and do not scale with the box: the left stroke steps from 3,6
            // to 5,8 and the right one from 6,7 up to 10,3.
            if (field.checked) {
                // A tick: down from the left, then up to the right.
                for (int32_t i = 0; i < 3; ++i) dc.FillSolidRect(box.left + 3 + i, box.top + 6 + i, 1, 2, kCheckMark);
                for (int32_t i = 0; i < 5; ++i) dc.FillSolidRect(box.left + 6 + i, box.top + 7 - i, 1, 2, kCheckMark);
            }
            break;
        case FormField::Button:
            FillSoftRect(dc, box, field.fill.value_or(kButtonFace));
            dc.DrawText(field.text, box, gdi::DT_NOPREFIX | gdi::DT_SINGLELINE | gdi::DT_CENTER | gdi::DT_VCENTER);
            break;
    }
}

}  // namespace web

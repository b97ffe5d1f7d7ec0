#include "platform/web/HtmlPainter.h"

namespace web {
namespace {

constexpr size_t kMaxFonts = 64;

}  // namespace

const gdi::Font& HtmlPainter::FontOf(const TextStyle& style) {
    const auto key = std::make_tuple(style.face, style.sizePx, style.bold);
    auto found = mFonts.find(key);
    if (found != mFonts.end()) return found->second;
    if (mFonts.size() >= kMaxFonts) return gdi::Font::Default();
    gdi::LogFont logFont;
    logFont.lfHeight = -style.sizePx;
    logFont.lfWeight = style.bold ? gdi::FW_BOLD : gdi::FW_NORMAL;
    logFont.lfCharSet = gdi::GB2312_CHARSET;
    logFont.lfFaceName = style.face;
    gdi::Font& font = mFonts[key];
    if (!font.CreateFontIndirect(logFont)) font = gdi::Font::Default();
    return font;
}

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
    for (const TextRun& run : page.runs) {
        if (run.y > client.bottom) break;
        dc.SelectFont(FontOf(run.style));
        if (run.style.glow) {
            dc.SetTextColor(*run.style.glow);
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

}  // namespace web

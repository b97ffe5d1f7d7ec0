/*
 * Draws plain controls straight onto a device context from solid fills, one-pixel frames and text.
 * No state is kept: the caller passes the rectangle and the control's condition on every call.
 * Later fills cover earlier ones, so the order of calls within a function matters. Painting the
 * scroll bar and mapping a click on it compute the thumb with the same formula, and the two must
 * change together.
 */
#include "platform/ui/detail/PlainLook.h"

#include <algorithm>

#include "platform/ui/detail/Control.h"

namespace ui::detail {

void DrawBorder(gdi::Dc& dc, const win::RECT& rect) { dc.FrameRect(rect, gdi::Brush::Solid(kBorderColor)); }

void DrawPushButton(gdi::Dc& dc, const win::RECT& rect, bool pressed, bool hover, bool emphasised) {
    // Pressed wins over hover for the face, while the frame below is highlighted for hover or
    // emphasis even when pressed.
    dc.FillSolidRect(rect, pressed ? kPressedColor : hover ? kHoverColor : win::RGB(225, 225, 225));
    dc.FrameRect(rect, gdi::Brush::Solid(emphasised || hover ? kHighlightColor : win::RGB(173, 173, 173)));
}

// The marks sit at fixed offsets and don't scale. In a box 13 pixels wide the radio mark is 5 by
// 5, the indeterminate block 7 by 7, and the tick covers columns 3 to 10.
void DrawCheckBox(gdi::Dc& dc, const win::RECT& box, bool radio, WPARAM check, bool pressed, bool enabled) {
    const gdi::ColorRef mark = enabled ? win::RGB(32, 32, 32) : kGrayTextColor;
    dc.FillSolidRect(box, pressed ? kPressedColor : kWindowColor);
    if (radio) {
        // A rounded box: the corners cut off.
        dc.FrameRect(box, gdi::Brush::Solid(kBorderColor));
        // Right and bottom are exclusive, hence the - 1. The corners take the face colour, so the
        // shape looks round only on a background of that colour.
        for (int32_t x : {box.left, box.right - 1})
            for (int32_t y : {box.top, box.bottom - 1}) dc.FillSolidRect(x, y, 1, 1, kFaceColor);
        if (check == BST_CHECKED) dc.FillSolidRect(box.left + 4, box.top + 4, box.Width() - 8, box.Height() - 8, mark);
        return;
    }
    dc.FrameRect(box, gdi::Brush::Solid(kBorderColor));
    if (check == BST_INDETERMINATE) {
        dc.FillSolidRect(box.left + 3, box.top + 3, box.Width() - 6, box.Height() - 6, mark);
    } else if (check == BST_CHECKED) {
        // A tick: down from the left, then up to the right.
        for (int32_t i = 0; i < 3; ++i) dc.FillSolidRect(box.left + 3 + i, box.top + 6 + i, 1, 2, mark);
        for (int32_t i = 0; i < 5; ++i) dc.FillSolidRect(box.left + 6 + i, box.top + 7 - i, 1, 2, mark);
    }
}

void DrawGroupBox(gdi::Dc& dc, const win::RECT& rect, const std::string& text) {
    const gdi::Size extent = dc.GetTextExtent(text);
    // The top edge runs through the middle of the caption: with text 16 pixels high it lies 8
    // below rect.top.
    const int32_t middle = rect.top + extent.cy / 2;
    DrawBorder(dc, win::RECT{rect.left, middle, rect.right, rect.bottom});
    if (text.empty()) return;
    // Filled after the border, this strip cuts a gap in the line, with 2 pixels spare on both
    // sides of the text.
    const win::RECT label{rect.left + 6, rect.top, rect.left + 10 + extent.cx, rect.top + extent.cy};
    dc.FillSolidRect(label, kFaceColor);
    dc.DrawText(text, win::RECT{label.left + 2, label.top, label.right, label.bottom},
                gdi::DT_LEFT | gdi::DT_SINGLELINE | gdi::DT_NOPREFIX);
}

void DrawLabel(gdi::Dc& dc, const win::RECT& rect, const std::string& text, DWORD style, DWORD horizontal) {
    uint32_t format = 0;  // "&x" underlines the mnemonic
    // BS_CENTER is BS_LEFT and BS_RIGHT together, so it serves as the mask for both bits as well
    // as a value. BS_VCENTER does the same for top and bottom; with neither bit set the text is
    // centred vertically.
    switch ((style & BS_CENTER) ? (style & BS_CENTER) : horizontal) {
        case BS_CENTER: format |= gdi::DT_CENTER; break;
        case BS_RIGHT: format |= gdi::DT_RIGHT; break;
        default: break;
    }
    switch (style & BS_VCENTER) {
        case BS_TOP: format |= gdi::DT_SINGLELINE; break;
        case BS_BOTTOM: format |= gdi::DT_SINGLELINE | gdi::DT_BOTTOM; break;
        default: format |= gdi::DT_SINGLELINE | gdi::DT_VCENTER; break;
    }
    dc.DrawText(text, rect, format);
}

void DrawFocusCue(gdi::Dc& dc, const win::RECT& rect) {
    if (rect.Width() < 2 || rect.Height() < 2) return;
    // Dots on every other pixel of the outline, the accent colour over a light one so that it shows on
    // dark pictures too.
    const auto dot = [&](int32_t x, int32_t y, int32_t i) {
        dc.FillSolidRect(x, y, 1, 1, i % 2 ? kWindowColor : kHighlightColor);
    };
    // The index runs on through the four sides, so the dots keep alternating round the corners.
    // Each side leaves its last pixel to the next: a 4 by 3 outline takes 3 + 2 + 3 + 2 = 10 dots,
    // none drawn twice.
    int32_t i = 0;
    for (int32_t x = rect.left; x < rect.right - 1; ++x) dot(x, rect.top, i++);
    for (int32_t y = rect.top; y < rect.bottom - 1; ++y) dot(rect.right - 1, y, i++);
    for (int32_t x = rect.right - 1; x > rect.left; --x) dot(x, rect.bottom - 1, i++);
    for (int32_t y = rect.bottom - 1; y > rect.top; --y) dot(rect.left, y, i++);
}

void DrawVScrollBar(gdi::Dc& dc, const win::RECT& bar, int32_t total, int32_t page, int32_t first) {
    dc.FillSolidRect(bar, win::RGB(240, 240, 240));
    if (total <= page || total <= 0) return;
    const int32_t height = bar.Height();
    // With height 200, total 100, page 20 and first 40, the thumb is 40 high and starts 160 * 40 /
    // 80 = 80 down. The 12-pixel minimum is taken off the travel too, so the last position still
    // ends at the bottom.
    const int32_t thumb = std::max(12, height * page / total);
    const int32_t top = bar.top + (height - thumb) * first / std::max(1, total - page);
    dc.FillSolidRect(bar.left + 2, top, bar.Width() - 4, thumb, win::RGB(192, 192, 192));
}

int32_t ScrollBarClick(const win::RECT& bar, int32_t total, int32_t page, int32_t first, int32_t y) {
    if (total <= page) return 0;
    const int32_t height = bar.Height();
    const int32_t thumb = std::max(12, height * page / total);
    const int32_t top = bar.top + (height - thumb) * first / std::max(1, total - page);
    // In the same example a click at 50 below the bar's top gives 20 and one at 150 gives 60, held
    // within 0 to 80; on the thumb nothing moves.
    if (y < top) return std::max(0, first - page);
    if (y >= top + thumb) return std::min(total - page, first + page);
    return first;
}

}  // namespace ui::detail

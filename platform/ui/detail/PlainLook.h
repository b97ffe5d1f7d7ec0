#pragma once

#include <string>

#include "platform/gdi/Dc.h"
#include "platform/ui/ControlConstants.h"

// The controls' plain looks: simple shapes in the system colours.
namespace ui::detail {

void DrawPushButton(gdi::Dc& dc, const win::RECT& rect, bool pressed, bool hover, bool emphasised);
// A check box (or a radio button's round box) with its mark: BST_CHECKED ticks, BST_INDETERMINATE fills.
void DrawCheckBox(gdi::Dc& dc, const win::RECT& box, bool radio, WPARAM check, bool pressed, bool enabled);
void DrawGroupBox(gdi::Dc& dc, const win::RECT& rect, const std::string& text);
// A button's text placed by its BS_LEFT/RIGHT/CENTER and BS_TOP/BOTTOM/VCENTER bits (`horizontal`
// when the style names none).
void DrawLabel(gdi::Dc& dc, const win::RECT& rect, const std::string& text, DWORD style, DWORD horizontal);
// The keyboard focus cue: a dotted outline just inside `rect`.
void DrawFocusCue(gdi::Dc& dc, const win::RECT& rect);
// A one-pixel border in the border colour.
void DrawBorder(gdi::Dc& dc, const win::RECT& rect);

// A vertical scroll bar drawn inside a control: `total` items, `page` visible, `first` at the top.
constexpr int32_t kScrollBarWidth = 14;
void DrawVScrollBar(gdi::Dc& dc, const win::RECT& bar, int32_t total, int32_t page, int32_t first);
// The first item for a click at `y` on the bar (a page up or down, or the thumb's place).
int32_t ScrollBarClick(const win::RECT& bar, int32_t total, int32_t page, int32_t first, int32_t y);

}  // namespace ui::detail

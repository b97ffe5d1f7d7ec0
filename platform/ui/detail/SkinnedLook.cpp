/*
 * Draws buttons, check boxes, radio boxes and backgrounds from skin pictures. Owner-draw state
 * flags become a part number through PartOf, and skin::DrawControlPart does the drawing. Each
 * function returns a bool saying whether the look was drawn, and the button alone has a plain
 * substitute.
 */
#include "platform/ui/detail/SkinnedLook.h"

#include "platform/skin/SkinnedControls.h"
#include "platform/win/Window.h"

namespace ui::detail {
namespace {

// Flags can be set together, so the order decides: disabled wins over pressed, and pressed over
// hover.
int32_t PartOf(UINT state) {
    if (state & ODS_DISABLED) return skin::kPartDisabled;
    if (state & ODS_SELECTED) return skin::kPartPressed;
    if (state & ODS_HOTLIGHT) return skin::kPartHover;
    return skin::kPartNormal;
}

win::RECT ClientOf(HWND hwnd) {
    win::RECT rect;
    win::GetClientRect(hwnd, &rect);
    return rect;
}

}  // namespace

bool DrawSkinnedButton(HWND hwnd, gdi::Dc& dc, UINT state) {
    const int32_t part = PartOf(state);
    const win::RECT client = ClientOf(hwnd);
    if (skin::DrawControlPart(hwnd, skin::kButtonCut, part, dc, client)) return true;
    if (!skin::IsSkinnedAs(hwnd, skin::kButtonCut)) return false;
    // The picture is missing: a plain frame in the skin's colours, so the caption stays readable.
    static constexpr gdi::ColorRef kFaces[] = {win::RGB(225, 238, 255), win::RGB(242, 248, 255),
                                               win::RGB(196, 220, 250), win::RGB(236, 240, 245)};
    // Indexed by PartOf's result, so the order of kFaces has to follow the values of the four part
    // constants.
    dc.FillSolidRect(client, kFaces[part]);
    dc.FrameRect(client, gdi::Brush::Solid(win::RGB(127, 167, 218)));
    return true;
}

bool DrawSkinnedCheck(HWND hwnd, gdi::Dc& dc, UINT state) {
    // Checked parts come four after their unchecked counterparts, so checked and pressed is
    // kPartPressed + 4.
    const int32_t part = PartOf(state) + ((state & ODS_CHECKED) ? 4 : 0);
    return skin::DrawControlPart(hwnd, skin::kCheckCut, part, dc, ClientOf(hwnd));
}

bool DrawSkinnedRadioBox(HWND hwnd, gdi::Dc& dc, UINT state, const win::RECT& box) {
    const int32_t part = PartOf(state) + ((state & ODS_CHECKED) ? 4 : 0);
    return skin::DrawControlPart(hwnd, skin::kRadioBoxCut, part, dc, box);
}

bool DrawSkinnedBackground(HWND hwnd, gdi::Dc& dc) {
    return skin::DrawControlPart(hwnd, skin::kStaticCut, 0, dc, ClientOf(hwnd));
}

}  // namespace ui::detail

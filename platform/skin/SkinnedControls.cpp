/*
 * Draws controls from the skin library's pictures. Each call looks up the window's recorded skin
 * afresh, accepts it only if its type matches the cut, and then fetches the element's picture.
 */
#include "platform/skin/SkinnedControls.h"

#include "platform/skin/SkinLibrary.h"

namespace skin {
namespace {

std::optional<WindowSkin> SkinOf(win::HWND hwnd, const ControlCut& cut) {
    const std::optional<WindowSkin> skin = SkinLibrary::Instance().GetWindowSkin(hwnd);
    if (!skin || skin->excluded || skin->type != cut.type) return std::nullopt;
    return skin;
}

gdi::BitmapPtr PictureOf(win::HWND hwnd, const ControlCut& cut) {
    const std::optional<WindowSkin> skin = SkinOf(hwnd, cut);
    if (!skin) return nullptr;
    gdi::BitmapPtr picture = SkinLibrary::Instance().ControlPicture(skin->id);
    // A picture narrower than the part count would give parts of zero width.
    return picture && picture->Width() >= cut.parts ? picture : nullptr;
}

}  // namespace

bool HasControlSkin(win::HWND hwnd, const ControlCut& cut) { return PictureOf(hwnd, cut) != nullptr; }

bool IsSkinnedAs(win::HWND hwnd, const ControlCut& cut) { return SkinOf(hwnd, cut).has_value(); }

bool DrawControlPart(win::HWND hwnd, const ControlCut& cut, int32_t part, gdi::Dc& dc, const gdi::Rect& rect) {
    gdi::BitmapPtr picture = PictureOf(hwnd, cut);
    if (!picture || part < 0 || part >= cut.parts) return false;
    // An empty rectangle counts as drawn, so the control does not fall back to its plain look.
    if (rect.IsEmpty()) return true;
    // The division rounds down: 403 pixels in 4 parts give 100 each, and the last 3 columns stay
    // unused.
    const int32_t width = picture->Width() / cut.parts;
    gdi::Dc source(picture);
    const int32_t mode = dc.SetStretchBltMode(gdi::HALFTONE);
    dc.StretchBlt(rect.left, rect.top, rect.Width(), rect.Height(), source, part * width, 0, width, picture->Height(),
                  gdi::SRCCOPY);
    dc.SetStretchBltMode(mode);
    return true;
}

}  // namespace skin

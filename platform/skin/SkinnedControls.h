#pragma once

#include <cstdint>

#include "platform/gdi/Dc.h"
#include "platform/win/Types.h"

// How the controls' skinned looks cut their pictures. A control skinned with a type draws part n of
// its element's picture, the picture being `parts` equal parts side by side, left to right.
namespace skin {

struct ControlCut {
    int32_t type = 0;
    int32_t parts = 1;
};

// Owner-drawn buttons: normal, hover, pressed, disabled.
constexpr ControlCut kButtonCut{208, 4};
// Check boxes and radio buttons: unchecked normal, hover, pressed, disabled, then checked likewise.
constexpr ControlCut kCheckCut{224, 8};
// Radio buttons whose label the control draws: the box alone, in the looks of kCheckCut.
constexpr ControlCut kRadioBoxCut{225, 8};
// Statics and child windows: one picture stretched over the window.
constexpr ControlCut kStaticCut{215, 1};
// Sliders: the channel, then the thumb normal, hover, pressed, disabled.
constexpr ControlCut kSliderCut{210, 5};
// Progress bars: the channel, then the filled part.
constexpr ControlCut kProgressCut{207, 2};
// Trees: the background, a hovered row, the selected row.
constexpr ControlCut kTreeCut{10, 3};

enum ButtonPart : int32_t { kPartNormal = 0, kPartHover = 1, kPartPressed = 2, kPartDisabled = 3 };

// True when the window is skinned with the cut's type, not excluded, and its element has a picture.
bool HasControlSkin(win::HWND hwnd, const ControlCut& cut);
// True when the window is skinned with the cut's type and not excluded, whether or not its element
// has a picture.
bool IsSkinnedAs(win::HWND hwnd, const ControlCut& cut);
// Stretches part `part` of the window's picture over `rect`; false (nothing drawn) when the window
// has no such skin, so the control draws its plain look.
bool DrawControlPart(win::HWND hwnd, const ControlCut& cut, int32_t part, gdi::Dc& dc, const gdi::Rect& rect);

}  // namespace skin

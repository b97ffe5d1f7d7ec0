#pragma once

#include "platform/gdi/Dc.h"
#include "platform/ui/ControlConstants.h"

// The controls' skinned looks over the skin library; each returns false (nothing drawn) when the
// window has no picture of its type, and the control draws its plain look.
namespace ui::detail {

// An owner-drawn button skinned with type 208; `state` holds ODS_* bits. A skinned button whose
// picture is missing gets a plain frame in the skin's colours (true): its caption is drawn over it.
bool DrawSkinnedButton(HWND hwnd, gdi::Dc& dc, UINT state);
// A check box or radio button skinned with type 224 (the box part), label drawn by the caller.
bool DrawSkinnedCheck(HWND hwnd, gdi::Dc& dc, UINT state);
// The box of a radio button skinned with type 225, drawn into `box`; the caller draws the label.
bool DrawSkinnedRadioBox(HWND hwnd, gdi::Dc& dc, UINT state, const win::RECT& box);
// A static or child window skinned with type 215 (its background).
bool DrawSkinnedBackground(HWND hwnd, gdi::Dc& dc);

}  // namespace ui::detail

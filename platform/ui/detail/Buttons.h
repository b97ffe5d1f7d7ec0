#pragma once

#include <vector>

#include "platform/ui/Constants.h"

namespace ui::detail {

// A window of the "Button" class whose BS_TYPEMASK bits are `type`.
bool IsButtonOfType(HWND control, DWORD type);
bool IsPushButton(HWND control);
// The radio group of a button: its siblings from the group's WS_GROUP control up to the next one.
std::vector<HWND> RadioGroupOf(HWND button);

}  // namespace ui::detail

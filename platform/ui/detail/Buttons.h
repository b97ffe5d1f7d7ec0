#pragma once

#include "platform/ui/Constants.h"

namespace ui::detail {

// A window of the "Button" class whose BS_TYPEMASK bits are `type`.
bool IsButtonOfType(HWND control, DWORD type);
bool IsPushButton(HWND control);

}  // namespace ui::detail

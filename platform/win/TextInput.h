#pragma once

#include "platform/win/Types.h"

// Typed text: where the caret of the focused control is, for an input method's candidate window.
namespace win {

void SetInputSpot(HWND hwnd, POINT clientPoint);

}  // namespace win

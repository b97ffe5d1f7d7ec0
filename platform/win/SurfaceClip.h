#pragma once

#include <vector>

#include "platform/win/Types.h"

namespace win {

// The parts of a window's surface (buffer coordinates of GetWindowSurface) that its drawing must
// leave alone: its visible children when it has WS_CLIPCHILDREN, and the visible siblings above it,
// and above each ancestor, that have WS_CLIPSIBLINGS set on the window below them. Empty for an
// unknown window.
std::vector<RECT> GetSurfaceExclusions(HWND hwnd);

// While BeginPaint on this thread has the window erase its background (WM_ERASEBKGND), the update
// area being painted (client coordinates), to which drawing into the window is limited then.
bool GetErasingRect(HWND hwnd, RECT* rect);

}  // namespace win

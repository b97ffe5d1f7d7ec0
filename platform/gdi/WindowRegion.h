#pragma once

#include "platform/gdi/Region.h"
#include "platform/win/Types.h"

namespace gdi {

// Makes a region (window coordinates) the window's region; null removes it.
bool SetWindowRgn(win::HWND hwnd, const Region* region, bool redraw);

}  // namespace gdi

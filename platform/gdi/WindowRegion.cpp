/*
 * Hands a region to the window layer as rectangles, keeping null distinct from empty.
 */
#include "platform/gdi/WindowRegion.h"

#include <vector>

#include "platform/win/Window.h"

namespace gdi {

bool SetWindowRgn(win::HWND hwnd, const Region* region, bool redraw) {
    return win::SetWindowRgn(hwnd, region ? region->Rects() : std::vector<Rect>{}, region == nullptr, redraw);
}

}  // namespace gdi

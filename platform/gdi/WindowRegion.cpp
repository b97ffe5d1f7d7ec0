#include "platform/gdi/WindowRegion.h"

#include <vector>

#include "platform/win/Window.h"

namespace gdi {

bool SetWindowRgn(win::HWND hwnd, const Region* region, bool redraw) {
    std::vector<win::RECT> rects;
    if (region)
        for (const Rect& r : region->Rects()) rects.push_back({r.left, r.top, r.right, r.bottom});
    return win::SetWindowRgn(hwnd, rects, region == nullptr, redraw);
}

}  // namespace gdi

#pragma once

#include "library/client/render/RenderEngine.h"

namespace gdi {
class Dc;
}  // namespace gdi

namespace tavlin {

// A layered desktop window as the pierced render manager sees it: it pushes a rectangle of a 32-bit
// top-down bitmap (per-pixel alpha) to its window at the window's current place.
class PiercedPresenter {
public:
    // source: a context to read from, or null for the target's own memory context with the bitmap.
    virtual bool PresenceToWnd(gdi::Dc* source, gdi::BitmapPtr bitmap, const RECT& rect) = 0;

protected:
    ~PiercedPresenter() = default;
};

}  // namespace tavlin

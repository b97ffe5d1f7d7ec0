#pragma once

#include <cstdint>

#include "platform/gdi/Dc.h"
#include "platform/win/Window.h"

namespace gdi {

// Pushes the picture of a DC into a layered window (ULW_ALPHA: premultiplied BGRA). `screenDc` is
// accepted for the familiar call shape and not used; null destination keeps the position, null size
// keeps the size, null source point is (0, 0).
bool UpdateLayeredWindow(win::HWND hwnd, const Dc* screenDc, const Point* destination, const Size* size,
                         const Dc* source, const Point* sourcePoint, ColorRef colorKey, const BlendFunction* blend,
                         uint32_t flags);

}  // namespace gdi

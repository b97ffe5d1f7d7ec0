#pragma once

#include <algorithm>

#include "platform/win/Types.h"

namespace win::detail {

// Window sides and positions are held to these: a window keeps its client pixels, so a careless size
// must not cost gigabytes, and edges must not overflow.
constexpr int32_t kMaxWindowSide = 8192;
constexpr int32_t kMaxWindowPosition = 1 << 24;

inline int32_t ClampSide(int32_t side) { return std::clamp(side, 0, kMaxWindowSide); }
inline int32_t ClampPosition(int32_t at) { return std::clamp(at, -kMaxWindowPosition, kMaxWindowPosition); }

inline RECT Intersect(const RECT& a, const RECT& b) {
    RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
    if (r.IsEmpty()) return RECT{};
    return r;
}

inline RECT Union(const RECT& a, const RECT& b) {
    if (a.IsEmpty()) return b;
    if (b.IsEmpty()) return a;
    return RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                std::max(a.bottom, b.bottom)};
}

inline RECT Offset(RECT r, int32_t dx, int32_t dy) {
    r.left += dx;
    r.right += dx;
    r.top += dy;
    r.bottom += dy;
    return r;
}

}  // namespace win::detail

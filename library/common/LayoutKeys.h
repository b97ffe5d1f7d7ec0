#pragma once

#include <cstdint>

#include "platform/dx/Vector.h"
#include "platform/win/Types.h"

namespace tavlin {

class IniConfig;

namespace layout {
using Rect = win::RECT;
using Int = int32_t;
using Float = float;
using Color = win::COLORREF;
using Point = win::POINT;
using Vector2 = dx::D3DXVECTOR2;
using Bool = bool;
}  // namespace layout

// The layout constants of the windows: rectangles, sizes, counts, timings and alphas, each read
// once from the system store under its own key with its compiled value as the default (see
// LayoutKeyTable.h). A computed default uses the values of the keys above it as read.
struct LayoutKeys {
    // The process's constants, read from the system store at the first call.
    static const LayoutKeys& Get();

    explicit LayoutKeys(const IniConfig& ini);

#define TV_LAYOUT_KEY(type, section, name, ...) layout::type name;
#include "library/common/LayoutKeyTable.h"
#undef TV_LAYOUT_KEY
};

}  // namespace tavlin

// The layout constants of the process.
#define gLayout (::tavlin::LayoutKeys::Get())

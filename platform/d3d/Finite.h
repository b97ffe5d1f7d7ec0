#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace d3d {

// True when no value is NaN or infinite.
inline bool AllFinite(const float* values, size_t count) {
    return std::all_of(values, values + count, [](float v) { return std::isfinite(v); });
}

}  // namespace d3d

#pragma once

#include <cstdint>

#include "platform/gdi/Types.h"

namespace gdi {

constexpr int32_t PS_SOLID = 0;
constexpr int32_t PS_NULL = 5;

// A pen: solid lines of a width (1 when below 1) and colour, or no lines at all.
struct Pen {
    int32_t style = PS_SOLID;
    int32_t width = 1;
    ColorRef color = 0;
};

// A brush: a solid colour, or nothing (the null brush).
struct Brush {
    ColorRef color = 0;
    bool null = false;

    static Brush Solid(ColorRef c) { return {c, false}; }
    static Brush Null() { return {0, true}; }
};

}  // namespace gdi

#pragma once

#include <cstdint>

namespace win {

using COLORREF = uint32_t;  // 0x00BBGGRR

struct RECT {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
    bool operator==(const RECT&) const = default;
};

struct POINT {
    int32_t x = 0;
    int32_t y = 0;
    bool operator==(const POINT&) const = default;
};

}  // namespace win

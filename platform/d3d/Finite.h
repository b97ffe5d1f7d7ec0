#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace d3d {

// True when no value is NaN or infinite (exponent bits all set): the exponents compared and or-ed,
// which the compiler turns into vector code without branches.
inline bool AllFinite(const float* values, size_t count) {
    constexpr uint32_t kExponent = 0x7F800000u;
    uint32_t special = 0;
    for (size_t i = 0; i < count; ++i) {
        uint32_t bits;
        std::memcpy(&bits, &values[i], sizeof bits);
        special |= (bits & kExponent) == kExponent ? 1u : 0u;
    }
    return special == 0;
}

}  // namespace d3d

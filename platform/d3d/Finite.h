#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace d3d {

// True when no value is NaN or infinite (exponent bits all set): the exponents compared and or-ed,
// four at a time, without branches.
inline bool AllFinite(const float* values, size_t count) {
    constexpr uint32_t kExponent = 0x7F800000u;
    uint32_t special = 0;
    size_t i = 0;
#if defined(__SSE2__)
    const __m128i exponent = _mm_set1_epi32(static_cast<int>(kExponent));
    __m128i any = _mm_setzero_si128();
    for (; i + 4 <= count; i += 4) {
        const __m128i bits = _mm_loadu_si128(reinterpret_cast<const __m128i*>(values + i));
        any = _mm_or_si128(any, _mm_cmpeq_epi32(_mm_and_si128(bits, exponent), exponent));
    }
    special = static_cast<uint32_t>(_mm_movemask_epi8(any));
#endif
    for (; i < count; ++i) {
        uint32_t bits;
        std::memcpy(&bits, &values[i], sizeof bits);
        special |= (bits & kExponent) == kExponent ? 1u : 0u;
    }
    return special == 0;
}

}  // namespace d3d

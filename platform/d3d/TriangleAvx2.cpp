// The planes of eight triangles at a time, one in each lane; this file alone of them is built for AVX2 and
// is only called after the CPU has been asked. Each lane has the operations of Rasterizer::Planes in their
// order, and it calls no inline function shared with other files, so that no copy built for AVX2 can stand
// in for theirs.
#include "platform/d3d/Rasterizer.h"

#if defined(__AVX2__)
#include <immintrin.h>

namespace d3d {
namespace {

// Row i of eight becomes column i.
[[gnu::always_inline]] inline void Transpose(__m256 (&r)[8]) {
    __m256 t[8], s[8];
    for (int i = 0; i < 8; i += 2) {
        t[i] = _mm256_unpacklo_ps(r[i], r[i + 1]);
        t[i + 1] = _mm256_unpackhi_ps(r[i], r[i + 1]);
    }
    for (int i = 0; i < 8; i += 4) {
        s[i] = _mm256_shuffle_ps(t[i], t[i + 2], _MM_SHUFFLE(1, 0, 1, 0));
        s[i + 1] = _mm256_shuffle_ps(t[i], t[i + 2], _MM_SHUFFLE(3, 2, 3, 2));
        s[i + 2] = _mm256_shuffle_ps(t[i + 1], t[i + 3], _MM_SHUFFLE(1, 0, 1, 0));
        s[i + 3] = _mm256_shuffle_ps(t[i + 1], t[i + 3], _MM_SHUFFLE(3, 2, 3, 2));
    }
    for (int i = 0; i < 4; ++i) {
        r[i] = _mm256_permute2f128_ps(s[i], s[i + 4], 0x20);
        r[i + 4] = _mm256_permute2f128_ps(s[i], s[i + 4], 0x31);
    }
}

}  // namespace

void Rasterizer::PlanesEight(const Facing* triangles, int count, PlanesInLanes& planes) const {
    // Vertex j of triangle i in lane i; lanes past count repeat the first triangle.
    const Placed* vertex[3][8];
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 8; ++i) vertex[j][i] = triangles[i < count ? i : 0].v[j];
    // The snapped positions in pixels, each snapped x with its y in one 64-bit load.
    __m256 x[3], y[3];
    for (int j = 0; j < 3; ++j) {
        __m128 pairs[4];  // lanes 2h and 2h + 1
        for (int h = 0; h < 4; ++h) {
            const auto at = [&](int i) { return reinterpret_cast<const double*>(&vertex[j][i]->x); };
            pairs[h] = _mm_castpd_ps(_mm_loadh_pd(_mm_load_sd(at(2 * h)), at(2 * h + 1)));
        }
        const __m256 first = _mm256_insertf128_ps(_mm256_castps128_ps256(pairs[0]), pairs[2], 1);
        const __m256 second = _mm256_insertf128_ps(_mm256_castps128_ps256(pairs[1]), pairs[3], 1);
        const auto pixels = [](__m256 snapped) {
            return _mm256_div_ps(_mm256_cvtepi32_ps(_mm256_castps_si256(snapped)),
                                 _mm256_set1_ps(float(kSubPixels)));
        };
        x[j] = pixels(_mm256_shuffle_ps(first, second, _MM_SHUFFLE(2, 0, 2, 0)));
        y[j] = pixels(_mm256_shuffle_ps(first, second, _MM_SHUFFLE(3, 1, 3, 1)));
    }
    const __m256 x0 = x[0], y0 = y[0];
    const __m256 x1 = _mm256_sub_ps(x[1], x0), y1 = _mm256_sub_ps(y[1], y0);
    const __m256 x2 = _mm256_sub_ps(x[2], x0), y2 = _mm256_sub_ps(y[2], y0);
    const __m256 inverse =
        _mm256_div_ps(_mm256_set1_ps(1.0f), _mm256_sub_ps(_mm256_mul_ps(x1, y2), _mm256_mul_ps(x2, y1)));
    // Attribute k of the triangles' vertex j in corner[j][k].
    __m256 corner[3][8];
    for (int j = 0; j < 3; ++j) {
        for (int i = 0; i < 8; ++i) corner[j][i] = _mm256_loadu_ps(&vertex[j][i]->s.z);
        Transpose(corner[j]);
    }
    for (int k = 0; k < kAttributes; ++k) {
        const __m256 a0 = corner[0][k];
        const __m256 d1 = _mm256_sub_ps(corner[1][k], a0), d2 = _mm256_sub_ps(corner[2][k], a0);
        const __m256 dx = _mm256_mul_ps(_mm256_sub_ps(_mm256_mul_ps(d1, y2), _mm256_mul_ps(d2, y1)), inverse);
        const __m256 dy = _mm256_mul_ps(_mm256_sub_ps(_mm256_mul_ps(d2, x1), _mm256_mul_ps(d1, x2)), inverse);
        _mm256_store_ps(planes.dx[k], dx);
        _mm256_store_ps(planes.dy[k], dy);
        _mm256_store_ps(planes.base[k],
                        _mm256_sub_ps(_mm256_sub_ps(a0, _mm256_mul_ps(dx, x0)), _mm256_mul_ps(dy, y0)));
    }
    const __m256 sameW = _mm256_and_ps(_mm256_cmp_ps(corner[0][1], corner[1][1], _CMP_EQ_OQ),
                                       _mm256_cmp_ps(corner[1][1], corner[2][1], _CMP_EQ_OQ));
    planes.constantW = _mm256_movemask_ps(sameW);
    // The caller's code is not built for AVX: leave the upper register halves clean for it.
    _mm256_zeroupper();
}

}  // namespace d3d

#endif

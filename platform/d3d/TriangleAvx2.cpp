// The planes and boxes of eight triangles at a time, one in each lane; this file alone of them is built for
// AVX2 and is only called after the CPU has been asked. Each lane has the operations of Rasterizer::Planes in
// their order and FillClockwise's integers, and it calls no inline function shared with other files, so that
// no copy built for AVX2 can stand in for theirs.
#include "platform/d3d/Rasterizer.h"
#include "platform/d3d/RowEnds.h"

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
    __m256i X[3], Y[3];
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
        X[j] = _mm256_castps_si256(_mm256_shuffle_ps(first, second, _MM_SHUFFLE(2, 0, 2, 0)));
        Y[j] = _mm256_castps_si256(_mm256_shuffle_ps(first, second, _MM_SHUFFLE(3, 1, 3, 1)));
        x[j] = pixels(_mm256_castsi256_ps(X[j]));
        y[j] = pixels(_mm256_castsi256_ps(Y[j]));
    }
    // FillClockwise's box and edges. Snapped positions lie within 2^28, so their differences fit 32 bits and
    // the products with them 64; the pixel bounds are exact in 32 bits.
    const __m256i zero = _mm256_setzero_si256(), ones = _mm256_set1_epi32(-1);
    for (int e = 0; e < 3; ++e) {
        const int i = e, j = e == 2 ? 0 : e + 1;
        const __m256i dx = _mm256_sub_epi32(X[j], X[i]), dy = _mm256_sub_epi32(Y[j], Y[i]);
        const __m256i topLeft =
            _mm256_or_si256(_mm256_and_si256(_mm256_cmpeq_epi32(dy, zero), _mm256_cmpgt_epi32(dx, zero)),
                            _mm256_cmpgt_epi32(zero, dy));
        const __m256i bias = _mm256_andnot_si256(topLeft, ones);
        for (int h = 0; h < 2; ++h) {
            const auto wide = [&](__m256i v) {
                return _mm256_cvtepi32_epi64(h ? _mm256_extracti128_si256(v, 1) : _mm256_castsi256_si128(v));
            };
            const __m256i DX = wide(dx), DY = wide(dy);
            _mm256_store_si256(reinterpret_cast<__m256i*>(&planes.edges[e][0][4 * h]),
                               _mm256_sub_epi64(zero, _mm256_slli_epi64(DY, kSubPixelBits)));
            _mm256_store_si256(reinterpret_cast<__m256i*>(&planes.edges[e][1][4 * h]),
                               _mm256_slli_epi64(DX, kSubPixelBits));
            const __m256i C =
                _mm256_sub_epi64(_mm256_mul_epi32(DY, wide(X[i])), _mm256_mul_epi32(DX, wide(Y[i])));
            _mm256_store_si256(reinterpret_cast<__m256i*>(&planes.edges[e][2][4 * h]),
                               _mm256_add_epi64(C, wide(bias)));
        }
    }
    const __m256i minX = _mm256_min_epi32(_mm256_min_epi32(X[0], X[1]), X[2]);
    const __m256i maxX = _mm256_max_epi32(_mm256_max_epi32(X[0], X[1]), X[2]);
    const __m256i minY = _mm256_min_epi32(_mm256_min_epi32(Y[0], Y[1]), Y[2]);
    const __m256i maxY = _mm256_max_epi32(_mm256_max_epi32(Y[0], Y[1]), Y[2]);
    const auto ceilPixel = [&](__m256i a) {
        return _mm256_sub_epi32(zero, _mm256_srai_epi32(_mm256_sub_epi32(zero, a), kSubPixelBits));
    };
    const __m256i xMin = _mm256_max_epi32(ceilPixel(minX), _mm256_set1_epi32(mClipLeft));
    const __m256i xMax =
        _mm256_min_epi32(_mm256_srai_epi32(maxX, kSubPixelBits), _mm256_set1_epi32(mClipRight - 1));
    const __m256i yBegin = _mm256_max_epi32(ceilPixel(minY), _mm256_set1_epi32(mClipTop));
    const __m256i yEnd = _mm256_add_epi32(
        _mm256_min_epi32(_mm256_srai_epi32(maxY, kSubPixelBits), _mm256_set1_epi32(mClipBottom - 1)),
        _mm256_set1_epi32(1));
    _mm256_store_si256(reinterpret_cast<__m256i*>(planes.xMin), xMin);
    _mm256_store_si256(reinterpret_cast<__m256i*>(planes.xMax), xMax);
    _mm256_store_si256(reinterpret_cast<__m256i*>(planes.yBegin), yBegin);
    _mm256_store_si256(reinterpret_cast<__m256i*>(planes.yEnd), yEnd);
    const auto bits = [](__m256i mask) { return _mm256_movemask_ps(_mm256_castsi256_ps(mask)); };
    planes.empty = bits(_mm256_cmpgt_epi32(xMin, xMax)) | (~bits(_mm256_cmpgt_epi32(yEnd, yBegin)) & 0xFF);
    // A side of d positions gives coefficients of d times 16: at most the bound where d is at most its 16th.
    const __m256i side = _mm256_max_epi32(_mm256_sub_epi32(maxX, minX), _mm256_sub_epi32(maxY, minY));
    planes.inLanes =
        ~bits(_mm256_cmpgt_epi32(side, _mm256_set1_epi32(RowEndsInLanes::kMaxCoefficient / kSubPixels))) &
        0xFF;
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

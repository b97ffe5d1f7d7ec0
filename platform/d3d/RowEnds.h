#pragma once

#include <algorithm>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace d3d {

// One edge of a triangle: A*x + K >= 0 inside, K = B*y + C.
struct Edge {
    int64_t A, B, K;       // K = B*y + C of the present row, stepped by B
    double minusInverseA;  // for the estimate -K/A of the boundary, well within a pixel

    // The first x inside (kLeft: A > 0) or the last (A < 0) on row y: exact where it lies within
    // [low, high], below low or above high where the boundary does. One integer test on each side of the
    // estimate makes it exact, without branches (which would mispredict).
    template <bool kLeft>
    int64_t Crossing(int64_t low, int64_t high) const {
        const auto inside = [&](int64_t x) { return A * x + K >= 0; };
        const double estimate = static_cast<double>(K) * minusInverseA;
        int64_t x = static_cast<int64_t>(std::clamp(estimate, double(low - 1), double(high + 1)));
        if constexpr (kLeft) {
            x += !inside(x);
            return x - inside(x - 1);
        }
        x -= !inside(x);
        return x + inside(x + 1);
    }
};

// The row ends of a triangle from its three edges (A*x + B*y + C >= 0 inside), row after row.
class RowEnds {
public:
    RowEnds(const int64_t edges[3][3], int yBegin, int xMin, int xMax) : mXMin(xMin), mXMax(xMax) {
        for (int e = 0; e < 3; ++e) {
            const int64_t A = edges[e][0], B = edges[e][1], C = edges[e][2];
            const Edge edge{A, B, B * yBegin + C, A == 0 ? 0.0 : -1.0 / static_cast<double>(A)};
            (A > 0 ? mLefts[mLeftCount++] : A < 0 ? mRights[mRightCount++] : mFlats[mFlatCount++]) = edge;
        }
    }

    // The present row's first and last pixel (left > right when it has none); then on to the next row.
    void Next(int64_t& left, int64_t& right) {
        left = mXMin;
        right = mXMax;
        for (int i = 0; i < mLeftCount; ++i) left = std::max(left, mLefts[i].Crossing<true>(mXMin, mXMax));
        for (int i = 0; i < mRightCount; ++i)
            right = std::min(right, mRights[i].Crossing<false>(mXMin, mXMax));
        for (int i = 0; i < mFlatCount; ++i) {
            if (mFlats[i].K < 0) right = left - 1;
            mFlats[i].K += mFlats[i].B;
        }
        for (int i = 0; i < mLeftCount; ++i) mLefts[i].K += mLefts[i].B;
        for (int i = 0; i < mRightCount; ++i) mRights[i].K += mRights[i].B;
    }

private:
    // The edges bounding rows on the left (A > 0), on the right (A < 0) and horizontal ones.
    Edge mLefts[3], mRights[3], mFlats[3];
    int mLeftCount = 0, mRightCount = 0, mFlatCount = 0;
    int64_t mXMin, mXMax;
};

#if defined(__SSE2__)
// The row ends of a small triangle: its edge functions at up to 16 pixels of a row in 32-bit lanes,
// the first row's values plus each edge's step times the rows since; a row's pixels inside are one run
// of lanes.
class RowEndsInLanes {
public:
    static constexpr int kLanes = 16;
    // Exact where no coefficient A or B exceeds kMaxCoefficient in size (edges of 1/16-pixel vertices
    // scaled by 16: 256 pixels) and xMax - xMin < kLanes: no edge value at these lanes comes near 2^31.
    static constexpr int64_t kMaxCoefficient = 1 << 16;

    RowEndsInLanes(const int64_t edges[3][3], int yBegin, int xMin, int xMax)
        : mXMin(xMin), mWidthMask((1u << (xMax - xMin + 1)) - 1), mVectors((xMax - xMin + 4) / 4) {
        for (int e = 0; e < 3; ++e) {
            const int64_t A = edges[e][0], B = edges[e][1], C = edges[e][2];
            const auto a = static_cast<int32_t>(A);
            __m128i lanes = _mm_add_epi32(_mm_set1_epi32(static_cast<int32_t>(A * xMin + B * yBegin + C)),
                                          _mm_setr_epi32(0, a, 2 * a, 3 * a));
            for (int v = 0; v < mVectors; ++v) {
                mFirstRow[e][v] = lanes;
                lanes = _mm_add_epi32(lanes, _mm_set1_epi32(4 * a));
            }
            mStep[e] = static_cast<int32_t>(B);
        }
    }

    void Next(int64_t& left, int64_t& right) {
        const __m128i moved[3] = {_mm_set1_epi32(mMoved[0]), _mm_set1_epi32(mMoved[1]), _mm_set1_epi32(mMoved[2])};
        for (int e = 0; e < 3; ++e) mMoved[e] += mStep[e];
        unsigned outside = 0;
        for (int v = 0; v < mVectors; ++v) {
            const auto value = [&](int e) { return _mm_add_epi32(mFirstRow[e][v], moved[e]); };
            const __m128i any = _mm_or_si128(_mm_or_si128(value(0), value(1)), value(2));
            outside |= static_cast<unsigned>(_mm_movemask_ps(_mm_castsi128_ps(any))) << (4 * v);
        }
        const unsigned inside = ~outside & mWidthMask;
        if (inside == 0) {
            left = 0;
            right = -1;
            return;
        }
        left = mXMin + __builtin_ctz(inside);
        right = mXMin + 31 - __builtin_clz(inside);
    }

private:
    int mXMin;
    unsigned mWidthMask;
    int mVectors;
    __m128i mFirstRow[3][kLanes / 4];
    int32_t mStep[3];
    int32_t mMoved[3] = {0, 0, 0};  // each edge's step times the rows done
};
#endif

}  // namespace d3d

// The vertex stages eight vertices at a time; this file alone of them is built for AVX2 and is only called
// after the CPU has been asked. Each lane has the operations of the four-vertex forms in their order, and it
// calls no inline function shared with other files, so that no copy built for AVX2 can stand in for theirs.
#include "platform/d3d/Rasterizer.h"
#include "platform/d3d/VertexProcessor.h"

#if defined(__AVX2__)
#include <immintrin.h>

#include <cstring>

namespace d3d {
namespace {

// Three floats as they lie, reading nothing past them.
__m128 Load3(const uint8_t* from) {
    // The twelve bytes are an eight-byte load and a four-byte copy, neither of which needs
    // alignment. The fourth lane comes out zero.
    int32_t z;
    std::memcpy(&z, from + 8, 4);
    return _mm_castsi128_ps(
        _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(from)), _mm_cvtsi32_si128(z)));
}

// Vertex i of four in the low half, vertex i + 4 in the high one.
__m256 Halves(__m128 low, __m128 high) { return _mm256_insertf128_ps(_mm256_castps128_ps256(low), high, 1); }

// _MM_TRANSPOSE4_PS in each half.
void Transpose(__m256& a, __m256& b, __m256& c, __m256& d) {
    // With a = a0 a1 a2 a3 and so on in a half, the first unpacking gives a0 b0 a1 b1 and c0 d0 c1
    // d1, and the second joins them to a0 b0 c0 d0. Since the halves hold vertices i and i + 4, a
    // transposed vector has its lanes in vertex order 0 to 7.
    const __m256d t0 = _mm256_castps_pd(_mm256_unpacklo_ps(a, b)), t1 = _mm256_castps_pd(_mm256_unpacklo_ps(c, d));
    const __m256d t2 = _mm256_castps_pd(_mm256_unpackhi_ps(a, b)), t3 = _mm256_castps_pd(_mm256_unpackhi_ps(c, d));
    a = _mm256_castpd_ps(_mm256_unpacklo_pd(t0, t1));
    b = _mm256_castpd_ps(_mm256_unpackhi_pd(t0, t1));
    c = _mm256_castpd_ps(_mm256_unpacklo_pd(t2, t3));
    d = _mm256_castpd_ps(_mm256_unpackhi_pd(t2, t3));
}

// Stores the halves of vector i at to[i] and to[i + 4], at the byte offset within each.
template <class T>
void StoreHalves(const __m256 (&rows)[4], T* to, size_t offset) {
    // Sixteen bytes go out for a vertex, so offset must name the first of four adjacent floats in
    // T. The stores are unaligned, since offset may fall anywhere a float can lie.
    for (int i = 0; i < 4; ++i) {
        _mm_storeu_ps(reinterpret_cast<float*>(reinterpret_cast<uint8_t*>(to + i) + offset), _mm256_castps256_ps128(rows[i]));
        _mm_storeu_ps(reinterpret_cast<float*>(reinterpret_cast<uint8_t*>(to + i + 4) + offset),
                      _mm256_extractf128_ps(rows[i], 1));
    }
}

}  // namespace

// Works in one of two modes. With worldView it loads positions and normals from data and
// transforms them; with null it takes them from made, which must then be given and lie on a
// 32-byte boundary. Either way data still supplies the texture coordinates. The colour starts from
// mMaterialBase, so the caller must have checked that no colour comes from the vertex. Lights,
// texture matrix and point size arrive as plain pointers and values, which spares calls to
// std::vector and std::clamp here.
void VertexProcessor::ProcessEight(const uint8_t* data, UINT stride, ClipVertex* out, const D3DMATRIX* worldView,
                                   const float (*made)[8], const DirectionalLight* lights, size_t lightCount,
                                   const D3DMATRIX* texTransform, float size) const {
    const auto vertex = [&](int i) { return data + static_cast<size_t>(i) * stride; };
    // The dot product of (a, b, c) with column j, without row 3: positions add that row
    // afterwards, normals do without it because a translation must not move a direction. The sum
    // runs from left to right, as elsewhere, since another grouping could round differently.
    const auto column = [](const D3DMATRIX& matrix, int j, __m256 a, __m256 b, __m256 c) {
        const auto at = [&](int i) { return _mm256_set1_ps(matrix.m[i][j]); };
        return _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(a, at(0)), _mm256_mul_ps(b, at(1))), _mm256_mul_ps(c, at(2)));
    };
    const __m256 zero = _mm256_setzero_ps();
    __m256 p[3], n[3];
    if (!worldView) {
        // Transformed and normalized already.
        for (int j = 0; j < 3; ++j) p[j] = _mm256_load_ps(made[j]), n[j] = _mm256_load_ps(made[3 + j]);
    } else {
        // Gathers three floats at offset from the eight vertices and turns them into one vector
        // per component. The fourth row is the zero lane of Load3 and is dropped.
        const auto load = [&](int offset, __m256& a, __m256& b, __m256& c) {
            __m256 rows[4];
            for (int i = 0; i < 4; ++i) rows[i] = Halves(Load3(vertex(i) + offset), Load3(vertex(i + 4) + offset));
            Transpose(rows[0], rows[1], rows[2], rows[3]);
            a = rows[0], b = rows[1], c = rows[2];
        };
        __m256 x, y, z;
        load(0, x, y, z);
        __m256 nx = _mm256_setzero_ps(), ny = nx, nz = nx;
        if (mLayout.normal >= 0) load(mLayout.normal, nx, ny, nz);
        const D3DMATRIX& m = *worldView;
        for (int j = 0; j < 3; ++j) {
            // Adding zero turns a sum of -0 into +0, as happens in the blended form of Transform,
            // whose sums start at zero.
            p[j] = _mm256_add_ps(zero, _mm256_add_ps(column(m, j, x, y, z), _mm256_set1_ps(m.m[3][j])));
            n[j] = _mm256_add_ps(zero, column(m, j, nx, ny, nz));
        }
    }
    // Normals from made have been through Transform, which has normalized them if asked.
    if (worldView && mNormalize) {
        const __m256 length = _mm256_sqrt_ps(_mm256_add_ps(
            _mm256_add_ps(_mm256_mul_ps(n[0], n[0]), _mm256_mul_ps(n[1], n[1])), _mm256_mul_ps(n[2], n[2])));
        // A lane of length zero would divide zero by zero. The comparison is false there, and for
        // a NaN length too, so such a normal stays as it was, like under the scalar test length >
        // 0.
        const __m256 positive = _mm256_cmp_ps(length, zero, _CMP_GT_OQ);
        for (__m256& c : n) c = _mm256_blendv_ps(c, _mm256_div_ps(c, length), positive);
    }

    const D3DMATRIX& q = mProjection;
    __m256 clip[4];
    // The position counts as having w = 1, so row 3 is added unscaled.
    for (int j = 0; j < 4; ++j) clip[j] = _mm256_add_ps(column(q, j, p[0], p[1], p[2]), _mm256_set1_ps(q.m[3][j]));

    const D3DCOLORVALUE& diffuse = mState.material.Diffuse;
    __m256 color[3] = {_mm256_set1_ps(mMaterialBase.r), _mm256_set1_ps(mMaterialBase.g),
                       _mm256_set1_ps(mMaterialBase.b)};
    const float diffuseRgb[3] = {diffuse.r, diffuse.g, diffuse.b};
    for (const DirectionalLight* light = lights; light != lights + lightCount; ++light) {
        const __m256 lambert = _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(n[0], _mm256_set1_ps(light->dir[0])),
                                                           _mm256_mul_ps(n[1], _mm256_set1_ps(light->dir[1]))),
                                             _mm256_mul_ps(n[2], _mm256_set1_ps(light->dir[2])));
        // "Not less or equal, or unordered" is the exact opposite of the scalar lambert <= 0 that
        // skips a light. A NaN therefore counts as lit in both forms.
        const __m256 lit = _mm256_cmp_ps(lambert, zero, _CMP_NLE_UQ);
        const float lightRgb[3] = {light->diffuse.r, light->diffuse.g, light->diffuse.b};
        for (int c = 0; c < 3; ++c) {
            const __m256 term =
                _mm256_mul_ps(_mm256_mul_ps(lambert, _mm256_set1_ps(lightRgb[c])), _mm256_set1_ps(diffuseRgb[c]));
            // The term is computed for the eight lanes at once; those facing away from the light
            // keep their old colour.
            color[c] = _mm256_blendv_ps(color[c], _mm256_add_ps(color[c], term), lit);
        }
    }
    // When an operand is NaN, the minimum and maximum instructions return the second one. With the
    // bound first a NaN passes through; the other order would replace it by the bound.
    const auto clamped = [&](__m256 v) {
        return _mm256_mul_ps(_mm256_min_ps(_mm256_set1_ps(1.0f), _mm256_max_ps(zero, v)), _mm256_set1_ps(255.0f));
    };
    __m256 colors[4] = {clamped(color[0]), clamped(color[1]), clamped(color[2]), clamped(_mm256_set1_ps(diffuse.a))};

    // Back from one vector per component to one per vertex: clip[0] now has x, y, z, w of vertex 0
    // in its low half and of vertex 4 in its high one, which is what StoreHalves expects.
    Transpose(clip[0], clip[1], clip[2], clip[3]);
    Transpose(colors[0], colors[1], colors[2], colors[3]);
    StoreHalves(clip, out, offsetof(ClipVertex, x));
    StoreHalves(colors, out, offsetof(ClipVertex, r));
    for (int i = 0; i < 8; ++i) {
        ClipVertex& v = out[i];
        v.u = v.v = 0.0f;
        // A layout without the chosen set leaves both coordinates at zero, and its tex entry is
        // not read.
        if (mTexSet < mLayout.texCount) {
            const uint8_t* tex = vertex(i) + mLayout.tex[mTexSet];
            float u, t;
            std::memcpy(&u, tex, 4);
            std::memcpy(&t, tex + 4, 4);
            if (texTransform) {
                // Two coordinates enter the matrix as (u, v, 1, 0).
                v.u = u * texTransform->_11 + t * texTransform->_21 + texTransform->_31;
                v.v = u * texTransform->_12 + t * texTransform->_22 + texTransform->_32;
            } else {
                v.u = u;
                v.v = t;
            }
        }
        v.pointSize = size;
    }
}

// Takes eight clip-space vertices to the screen: outcode, division by w, viewport, snapping and
// two flags. Lanes outside the view go through the same arithmetic and may end up infinite or NaN;
// placeable, drawable and code tell which results can be used.
void Rasterizer::ProjectEight(const ClipVertex* v, Projected* out, float textureSize) const {
    __m256 x, y, z, w, r, g, b, a;
    const auto load = [&](size_t offset, __m256& p0, __m256& p1, __m256& p2, __m256& p3) {
        const auto row = [&](int i) {
            return _mm_loadu_ps(reinterpret_cast<const float*>(reinterpret_cast<const uint8_t*>(v + i) + offset));
        };
        p0 = Halves(row(0), row(4)), p1 = Halves(row(1), row(5)), p2 = Halves(row(2), row(6)), p3 = Halves(row(3), row(7));
        Transpose(p0, p1, p2, p3);
    };
    load(offsetof(ClipVertex, x), x, y, z, w);
    load(offsetof(ClipVertex, r), r, g, b, a);
    // Copies u and v as one eight-byte unit, so v must directly follow u in ClipVertex.
    const auto pair = [&](int i) {
        double uv;  // a ClipVertex's floats are four bytes apart only
        std::memcpy(&uv, &v[i].u, sizeof uv);
        return _mm_castpd_ps(_mm_set_sd(uv));
    };
    // Interleaving the pairs of vertices 0 and 1 gives u0 u1 v0 v1. Joining that with u2 u3 v2 v3
    // then separates u0 to u3 from v0 to v3, and likewise for 4 to 7 in the high half.
    const __m256d uv01 = _mm256_castps_pd(_mm256_unpacklo_ps(Halves(pair(0), pair(4)), Halves(pair(1), pair(5))));
    const __m256d uv23 = _mm256_castps_pd(_mm256_unpacklo_ps(Halves(pair(2), pair(6)), Halves(pair(3), pair(7))));
    __m256 u = _mm256_castpd_ps(_mm256_unpacklo_pd(uv01, uv23)), t = _mm256_castpd_ps(_mm256_unpackhi_pd(uv01, uv23));

    // Outcode.
    const __m256 zero = _mm256_setzero_ps(), sign = _mm256_set1_ps(-0.0f);
    // The side limits grow with w, which allows the test before the division: with a guard band of
    // 2 and w = 3, x may run from -6 to 6. Flipping the sign bit negates the limit.
    const __m256 band = _mm256_mul_ps(_mm256_set1_ps(mGuardBand), w), minusBand = _mm256_xor_ps(band, sign);
    const auto bit = [](__m256 mask, int value) {
        return _mm256_and_si256(_mm256_castps_si256(mask), _mm256_set1_epi32(value));
    };
    // One bit per plane: 1 and 2 for z below 0 and above w, 4 and 8 for x, 16 and 32 for y. A
    // vertex with z = -1 that is also past the right limit gets 1 + 8 = 9. A point on a plane
    // counts as inside, and a NaN sets no bit, so the finite test further down has to catch it.
    const __m256i code = _mm256_or_si256(
        _mm256_or_si256(
            _mm256_or_si256(bit(_mm256_cmp_ps(z, zero, _CMP_LT_OS), 1), bit(_mm256_cmp_ps(z, w, _CMP_GT_OS), 2)),
            _mm256_or_si256(bit(_mm256_cmp_ps(x, minusBand, _CMP_LT_OS), 4), bit(_mm256_cmp_ps(x, band, _CMP_GT_OS), 8))),
        _mm256_or_si256(bit(_mm256_cmp_ps(y, minusBand, _CMP_LT_OS), 16), bit(_mm256_cmp_ps(y, band, _CMP_GT_OS), 32)));

    // Project.
    const __m256 invW = _mm256_div_ps(_mm256_set1_ps(1.0f), w), half = _mm256_set1_ps(0.5f), one = _mm256_set1_ps(1.0f);
    const auto viewport = [](DWORD value) { return _mm256_set1_ps(static_cast<float>(value)); };
    // Maps x/w from -1..1 to the viewport's width: 0.5 with X = 0 and Width = 640 gives 1.5 * 0.5
    // * 640 = 480.
    const __m256 sx = _mm256_add_ps(
        viewport(mViewport.X),
        _mm256_mul_ps(_mm256_mul_ps(_mm256_add_ps(_mm256_mul_ps(x, invW), one), half), viewport(mViewport.Width)));
    // Here y/w is subtracted from one because screen rows count downwards: 0.5 with Y = 0 and
    // Height = 480 gives 120, in the upper half.
    const __m256 sy = _mm256_add_ps(
        viewport(mViewport.Y),
        _mm256_mul_ps(_mm256_mul_ps(_mm256_sub_ps(one, _mm256_mul_ps(y, invW)), half), viewport(mViewport.Height)));
    const __m256 sz = _mm256_add_ps(_mm256_set1_ps(mViewport.MinZ),
                                    _mm256_mul_ps(_mm256_mul_ps(z, invW), _mm256_set1_ps(mViewport.MaxZ - mViewport.MinZ)));
    // Colours and texture coordinates divided by w vary linearly across the screen, as the plain
    // values do not in perspective. Dividing by an interpolated 1/w brings the plain values back.
    r = _mm256_mul_ps(r, invW);
    g = _mm256_mul_ps(g, invW);
    b = _mm256_mul_ps(b, invW);
    a = _mm256_mul_ps(a, invW);
    u = _mm256_mul_ps(u, invW);
    t = _mm256_mul_ps(t, invW);

    // Place and Drawable.
    const __m256 maxScreen = _mm256_set1_ps(kMaxScreen);
    // Clearing the sign bit gives the absolute value. The ordered comparison is false for NaN, so
    // a placeable lane holds a number of limited size.
    const __m256 placeable = _mm256_and_ps(_mm256_cmp_ps(_mm256_andnot_ps(sign, sx), maxScreen, _CMP_LE_OS),
                                           _mm256_cmp_ps(_mm256_andnot_ps(sign, sy), maxScreen, _CMP_LE_OS));
    // Rounds to the nearest 1/kSubPixels, halves away from zero. The conversion truncates towards
    // zero, hence the half takes the value's sign: were kSubPixels 16, 10.03 would give 160.48 +
    // 0.5 and so 160, and -10.05 would give -160.8 - 0.5 and so -161.
    const auto snap = [&](__m256 value) {
        const auto half64 = [](__m256d scaled) {
            const __m256d below = _mm256_cmp_pd(scaled, _mm256_setzero_pd(), _CMP_LT_OS);
            return _mm256_cvttpd_epi32(
                _mm256_add_pd(scaled, _mm256_blendv_pd(_mm256_set1_pd(0.5), _mm256_set1_pd(-0.5), below)));
        };
        const __m256d sixteen = _mm256_set1_pd(kSubPixels);
        const __m128i low = half64(_mm256_mul_pd(_mm256_cvtps_pd(_mm256_castps256_ps128(value)), sixteen));
        const __m128i high = half64(_mm256_mul_pd(_mm256_cvtps_pd(_mm256_extractf128_ps(value, 1)), sixteen));
        // Lanes that are not placeable become 0 instead of whatever the conversion made of a value
        // out of range.
        return _mm256_and_si256(_mm256_inserti128_si256(_mm256_castsi128_si256(low), high, 1),
                                _mm256_castps_si256(placeable));
    };
    const __m256i snappedX = snap(sx), snappedY = snap(sy);
    // Every value times zero summed: zero where all are finite, NaN where not.
    const auto times0 = [&](__m256 value) { return _mm256_mul_ps(value, zero); };
    const __m256 zeros = _mm256_add_ps(
        _mm256_add_ps(_mm256_add_ps(_mm256_add_ps(times0(sx), times0(sy)), _mm256_add_ps(times0(sz), times0(invW))),
                      _mm256_add_ps(_mm256_add_ps(times0(r), times0(g)), _mm256_add_ps(times0(b), times0(a)))),
        _mm256_add_ps(times0(u), times0(t)));
    // Drawable asks for more than placeable: the remaining values must be finite too, and 1/w
    // positive, which excludes vertices behind the eye.
    __m256 drawable = _mm256_and_ps(_mm256_and_ps(placeable, _mm256_cmp_ps(zeros, zero, _CMP_EQ_OQ)),
                                    _mm256_cmp_ps(invW, zero, _CMP_GT_OS));
    // Dividing by 1/w restores the plain coordinate before it is scaled to texels: u = 0.5 at w =
    // 2 is held as 0.25, and 0.25 / 0.5 * 256 is texel 128. Without a texture the coordinates have
    // no say.
    if (mTextured) {
        const __m256 texels = _mm256_mul_ps(
            _mm256_div_ps(_mm256_max_ps(_mm256_andnot_ps(sign, u), _mm256_andnot_ps(sign, t)), invW),
            _mm256_set1_ps(textureSize));
        drawable = _mm256_and_ps(drawable, _mm256_cmp_ps(texels, _mm256_set1_ps(kMaxTexel), _CMP_LT_OS));
    }

    __m256 positions[4] = {sx, sy, sz, invW}, colors[4] = {r, g, b, a};
    Transpose(positions[0], positions[1], positions[2], positions[3]);
    Transpose(colors[0], colors[1], colors[2], colors[3]);
    // The fourth float stored after x, y and z is 1/w, not w.
    StoreHalves(positions, out, offsetof(Projected, placed.s.x));
    StoreHalves(colors, out, offsetof(Projected, placed.s.r));
    const __m256 uvLow = _mm256_unpacklo_ps(u, t), uvHigh = _mm256_unpackhi_ps(u, t);
    const __m128d uv[4] = {_mm_castps_pd(_mm256_castps256_ps128(uvLow)), _mm_castps_pd(_mm256_castps256_ps128(uvHigh)),
                           _mm_castps_pd(_mm256_extractf128_ps(uvLow, 1)),
                           _mm_castps_pd(_mm256_extractf128_ps(uvHigh, 1))};
    alignas(32) int32_t xs[8], ys[8], codes[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(xs), snappedX);
    _mm256_store_si256(reinterpret_cast<__m256i*>(ys), snappedY);
    _mm256_store_si256(reinterpret_cast<__m256i*>(codes), code);
    // Collects the top bit of each lane's mask, so bit i belongs to vertex i.
    const int placeableBits = _mm256_movemask_ps(placeable), drawableBits = _mm256_movemask_ps(drawable);
    for (int i = 0; i < 8; ++i) {
        // Vertex i's pair: in uvLow for 0, 1, 4, 5, in uvHigh for the others, odd ones in the upper half.
        double* to = reinterpret_cast<double*>(&out[i].placed.s.u);
        // Vertex 6 gives index 2 + 1 = 3, the upper part of uvHigh, and being even takes its lower
        // pair. Vertex 5 gives index 2, the upper part of uvLow, and takes the upper pair.
        const __m128d from = uv[(i >> 2) * 2 + ((i >> 1) & 1)];
        if (i % 2)
            _mm_storeh_pd(to, from);
        else
            _mm_storel_pd(to, from);
        out[i].placed.x = xs[i];
        out[i].placed.y = ys[i];
        out[i].placed.placeable = (placeableBits >> i) & 1;
        out[i].placed.drawable = (drawableBits >> i) & 1;
        out[i].code = codes[i];
    }
}

}  // namespace d3d

#endif

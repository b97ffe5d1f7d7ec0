/*
 * Draws triangles, lines and points into a colour surface with an optional 16-bit depth surface.
 * Begin turns the device state into a pixel pipe and picks the shaders for it; SetVertices and
 * PlaceVertices then project the vertices once, and triangles refer to them by index. A triangle
 * is clipped if needed, culled, snapped to the sub-pixel grid and reduced to a box, three edge
 * functions and one plane per attribute. FillBox picks the loop for it: the packed shader for
 * small triangles, the vector span shader, or pixel by pixel. The packed loop may hold pixels back
 * in mPacked, so whatever draws by another way calls Flush first to keep the drawing order.
 */
#include "platform/d3d/Rasterizer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/d3d/RowEnds.h"
#include "platform/d3d/SpanShader.h"

namespace d3d {
namespace {

// Pretransformed vertices are not clipped against planes; a triangle with a coordinate beyond this
// is dropped whole.
constexpr float kMaxPretransformed = 16384.0f;
// Lines step in 64-bit integers; their ends may lie far outside, but not this far.
constexpr float kMaxLineEnd = 1e12f;
// Triangles narrower than this many pixels go through the packed loop: their rows fill few lanes of a span's
// eight.
constexpr int kPackedWidth = 8;

// Whole pixels below and above a sub-pixel coordinate (the shift rounds towards minus infinity).
int64_t FloorPixel(int64_t a) { return a >> kSubPixelBits; }
// A floor of the negated value, negated again: with 16 steps to the pixel, 17 becomes -17, shifts
// to -2 and gives pixel 2.
int64_t CeilPixel(int64_t a) { return -(-a >> kSubPixelBits); }

// llround of v times the sub-pixel count: the sum is exact in double.
int64_t Snap(float v) {
    // Half a step is added away from zero because the cast truncates: -2.5 becomes -3.0 and then
    // -3, 2.4 becomes 2.9 and then 2.
    const double scaled = static_cast<double>(v) * kSubPixels;
    return static_cast<int64_t>(scaled + (scaled < 0.0 ? -0.5 : 0.5));
}

// Narrows [t0, t1] to where start + t * delta lies within [low, high]; false when nothing is left.
bool ClipAxis(double start, double delta, double low, double high, double& t0, double& t1) {
    // Without movement along this axis no t can change the answer, and the division below would
    // fail: the interval is kept whole or rejected.
    if (delta == 0.0) return start >= low && start <= high;
    // A negative delta meets the high bound first, hence the swap: from 10 by -20 within 0 to 5,
    // the quotients are 0.5 and 0.25, so t runs from 0.25 to 0.5.
    double enter = (low - start) / delta, leave = (high - start) / delta;
    if (enter > leave) std::swap(enter, leave);
    // The interval is only ever narrowed, so calls for several axes can share one t0 and t1.
    t0 = std::max(t0, enter);
    t1 = std::min(t1, leave);
    return t0 <= t1;
}

// Reads the vertex as one run of floats starting at x. This needs x to be the first member and
// every member to be a float; a new float member is then interpolated without a change here.
ClipVertex LerpVertex(const ClipVertex& a, const ClipVertex& b, float t) {
    const float* pa = &a.x;
    const float* pb = &b.x;
    ClipVertex r;
    float* pr = &r.x;
    for (size_t i = 0; i < sizeof(ClipVertex) / sizeof(float); ++i) pr[i] = pa[i] + (pb[i] - pa[i]) * t;
    return r;
}

#if defined(__SSE2__)
// Boxes of at most this many pixels a side are tested for a pixel centre inside before the planes are made:
// about a third of those triangles cover none, few of the larger ones.
constexpr int kTestedBox = 4;

// The first row of a triangle's box (at most kTestedBox pixels a side) with a pixel centre inside, yEnd when none;
// its edge functions in 32-bit lanes as RowEndsInLanes has them (exact under its bound on the coefficients).
int FirstRowCovered(const int64_t edges[3][3], int yBegin, int yEnd, int xMin, int xMax) {
    // Each lane holds one pixel of the row, from xMin on, and each vector one edge; going down a
    // row adds the edge's rise to all four lanes.
    __m128i value[3], rise[3];
    for (int e = 0; e < 3; ++e) {
        const int64_t A = edges[e][0], B = edges[e][1], C = edges[e][2];
        const auto a = static_cast<int32_t>(A);
        // The start value is summed in 64 bits and narrowed only at the end, so the large partial
        // products cannot overflow.
        value[e] = _mm_add_epi32(_mm_set1_epi32(static_cast<int32_t>(A * xMin + B * yBegin + C)),
                                 _mm_setr_epi32(0, a, 2 * a, 3 * a));
        rise[e] = _mm_set1_epi32(static_cast<int32_t>(B));
    }
    // Lanes to the right of the box must not count: a box three pixels wide gives the mask 7.
    const int widthMask = (1 << (xMax - xMin + 1)) - 1;
    for (int y = yBegin; y < yEnd; ++y) {
        // The sign bit of the union is set where any edge function is negative, so a clear bit
        // means a pixel inside all three edges.
        const __m128i any = _mm_or_si128(_mm_or_si128(value[0], value[1]), value[2]);
        if (~_mm_movemask_ps(_mm_castsi128_ps(any)) & widthMask) return y;
        for (int e = 0; e < 3; ++e) value[e] = _mm_add_epi32(value[e], rise[e]);
    }
    return yEnd;
}
#endif

}  // namespace

// Prepares a draw call and returns false when there is nothing to draw into. The flush comes
// before any member changes, since pixels held back still need the previous call's pipe and flush
// function.
bool Rasterizer::Begin(const DeviceState& state, bool pretransformed) {
    Flush();
    mTarget = state.renderTarget;
    if (!mTarget || !mTarget->IsColor()) return false;
    const auto rs = [&](D3DRENDERSTATETYPE s) { return state.renderStates[s]; };
    mViewport = state.viewport;
    // The clip rectangle is the viewport cut to the target, right and bottom exclusive. Later
    // loops address rows and pixels from it without further checks against the surface.
    mClipLeft = std::min<int>(mViewport.X, mTarget->Width());
    mClipTop = std::min<int>(mViewport.Y, mTarget->Height());
    mClipRight = std::min<int>(mViewport.X + mViewport.Width, mTarget->Width());
    mClipBottom = std::min<int>(mViewport.Y + mViewport.Height, mTarget->Height());
    if (mClipLeft >= mClipRight || mClipTop >= mClipBottom) return false;
    mPretransformed = pretransformed;
    mEightAtATime = SimdLevel() == Simd::kAvx2;
#if defined(TAVLIN_D3D_AVX2)
    // Flat shading is left out because its colours are made in Planes, which triangles with planes
    // from the batch do not pass through.
    mPlanesEight = mEightAtATime && !pretransformed && rs(D3DRS_SHADEMODE) != D3DSHADE_FLAT;
#endif
    // Triangles may reach this many times w past the centre before they are clipped, which spares
    // most edge crossings the clipper. A viewport 1024 wide gives 4, so x may run from -1536 to
    // 2560 pixels; very large viewports clip at their own border.
    mGuardBand = std::max(1.0f, 4096.0f / static_cast<float>(std::max(mViewport.Width, mViewport.Height)));

    mDepth = state.depthStencil;
    // The depth surface is indexed with the target's coordinates as 16-bit values, so one of
    // another format or a smaller size is not used, and drawing goes on without depth.
    if (mDepth && (mDepth->Format() != D3DFMT_D16 || mDepth->Width() < mTarget->Width() ||
                   mDepth->Height() < mTarget->Height()))
        mDepth = nullptr;
    mCull = rs(D3DRS_CULLMODE);
    mFlat = rs(D3DRS_SHADEMODE) == D3DSHADE_FLAT;
    mPointSprite = rs(D3DRS_POINTSPRITEENABLE) != 0;

    PixelPipe& p = mPipe;
    // Without a depth surface both flags are false, and Shade then never touches its depth
    // pointer, which is null in that case.
    p.zTest = mDepth && rs(D3DRS_ZENABLE) != D3DZB_FALSE;
    p.zWrite = p.zTest && rs(D3DRS_ZWRITEENABLE) != 0;
    p.zFunc = rs(D3DRS_ZFUNC);
    p.alphaTest = rs(D3DRS_ALPHATESTENABLE) != 0;
    p.alphaFunc = rs(D3DRS_ALPHAFUNC);
    p.alphaRef = static_cast<int>(rs(D3DRS_ALPHAREF) & 0xFF);
    p.blend = rs(D3DRS_ALPHABLENDENABLE) != 0;
    p.srcBlend = rs(D3DRS_SRCBLEND);
    p.destBlend = rs(D3DRS_DESTBLEND);
    p.blendOp = rs(D3DRS_BLENDOP);
    const bool separateAlpha = rs(D3DRS_SEPARATEALPHABLENDENABLE) != 0;
    // Unless separate alpha blending is on, the alpha channel follows the colour's factors and op.
    p.srcBlendAlpha = separateAlpha ? rs(D3DRS_SRCBLENDALPHA) : p.srcBlend;
    p.destBlendAlpha = separateAlpha ? rs(D3DRS_DESTBLENDALPHA) : p.destBlend;
    p.blendOpAlpha = separateAlpha ? rs(D3DRS_BLENDOPALPHA) : p.blendOp;
    p.blendFactor = rs(D3DRS_BLENDFACTOR);
    p.textureFactor = rs(D3DRS_TEXTUREFACTOR);

    const auto& stage = state.stageStates[0];
    p.colorOp = stage[D3DTSS_COLOROP];
    p.colorArg1 = stage[D3DTSS_COLORARG1];
    p.colorArg2 = stage[D3DTSS_COLORARG2];
    p.alphaOp = stage[D3DTSS_ALPHAOP];
    p.alphaArg1 = stage[D3DTSS_ALPHAARG1];
    p.alphaArg2 = stage[D3DTSS_ALPHAARG2];

    // Stays false for a missing or empty texture, a level that is not colour, or a disabled stage;
    // Shade then takes the texel as opaque white.
    mTextured = false;
    const IDirect3DTexture9* texture = state.textures[0];
    if (texture && p.colorOp != D3DTOP_DISABLE) {
        const IDirect3DSurface9* level = texture->Level(0);
        if (level->IsColor() && level->Width() > 0 && level->Height() > 0) {
            const auto& sampler = state.samplerStates[0];
            PixelPipe::Texture& t = p.texture;
            t.texels = level->Row32(0);
            t.width = static_cast<int>(level->Width());
            t.height = static_cast<int>(level->Height());
            // The pitch comes in bytes, while Sample steps in texels of four bytes.
            t.pitch = level->Pitch() / 4;
            t.wrapU = sampler[D3DSAMP_ADDRESSU] != D3DTADDRESS_CLAMP;
            t.wrapV = sampler[D3DSAMP_ADDRESSV] != D3DTADDRESS_CLAMP;
            // A wrapped power-of-two size lets Address use a bitwise and, for negative coordinates
            // too: 256 gives the mask 255. A size of 300 gives -1 and takes the remainder instead.
            const auto mask = [](int size, bool wrap) { return wrap && (size & (size - 1)) == 0 ? size - 1 : -1; };
            t.maskU = mask(t.width, t.wrapU);
            t.maskV = mask(t.height, t.wrapV);
            // Filters ranked above linear count as linear as well.
            t.linearMag = sampler[D3DSAMP_MAGFILTER] >= D3DTEXF_LINEAR;
            t.linearMin = sampler[D3DSAMP_MINFILTER] >= D3DTEXF_LINEAR;
            mTextured = true;
        }
    }
    // The order matters: the fast path reads the stage modes, and the shaders are chosen by the
    // path. Each later choice is made only if the one before it found something, so a packed
    // shader implies a span shader.
    p.ChooseStageModes();
    mPath = p.ChooseFastPath();
    mSpanShader = mTextured ? ChooseSpanShader(p, mPath) : nullptr;
    mPackedShader = mSpanShader ? ChoosePackedShader(p, mPath) : nullptr;
    mPackedFlush = mPackedShader ? ChoosePackedFlush(p, mPath) : nullptr;
    return true;
}

// Takes a vertex to pixels. Attributes are stored divided by w because only then do they change
// linearly across the screen; the pixel loops multiply w back in. The vertex's w must not be zero
// here, which the callers see to by outcode or by a test after clipping.
[[gnu::always_inline]] inline ScreenVertex Rasterizer::Project(const ClipVertex& v) const {
    ScreenVertex s;
    const float invW = 1.0f / v.w;
    if (mPretransformed) {
        s.x = v.x;
        s.y = v.y;
        s.z = v.z;
    } else {
        s.x = mViewport.X + (v.x * invW + 1.0f) * 0.5f * mViewport.Width;
        // Turned over, as clip space has y upwards and the surface has it downwards: y/w of 1
        // lands on the top row of the viewport.
        s.y = mViewport.Y + (1.0f - v.y * invW) * 0.5f * mViewport.Height;
        s.z = mViewport.MinZ + v.z * invW * (mViewport.MaxZ - mViewport.MinZ);
    }
    s.invW = invW;
    s.r = v.r * invW;
    s.g = v.g * invW;
    s.b = v.b * invW;
    s.a = v.a * invW;
    s.u = v.u * invW;
    s.v = v.v * invW;
    return s;
}

// Snaps a projected vertex. The range test comes first because converting a far too large value to
// an integer is undefined; NaN fails the comparison as well. Such a vertex gets position 0, and
// its triangles are dropped by the placeable flag.
[[gnu::always_inline]] inline Rasterizer::Placed Rasterizer::Place(const ScreenVertex& s) const {
    const bool placeable = std::fabs(s.x) <= kMaxScreen && std::fabs(s.y) <= kMaxScreen;
    if (!placeable) return {s, 0, 0, false, false};
    static_assert(int64_t{1 << 24} * kSubPixels < INT32_MAX, "snapped positions fit 32 bits");
    return {s, static_cast<int32_t>(Snap(s.x)), static_cast<int32_t>(Snap(s.y)), true, Drawable(s, kMaxScreen)};
}

// Outside near, far and the guard band: bits 1, 2, then 4 to 32 for -x, +x, -y, +y.
[[gnu::always_inline]] inline int Rasterizer::Outcode(const ClipVertex& v) const {
    // The bits follow the order of the planes in ClipAndFill, bit k for plane k. NaN sets none of
    // them and is caught later by Place and Drawable.
    const float band = mGuardBand * v.w;
    return (v.z < 0.0f ? 1 : 0) | (v.z > v.w ? 2 : 0) | (v.x < -band ? 4 : 0) | (v.x > band ? 8 : 0) |
           (v.y < -band ? 16 : 0) | (v.y > band ? 32 : 0);
}

#if defined(__SSE2__)
// Four vertices of the draw call at a time, each lane with the operations of Outcode, Project and Place in
// their order; the vertices to be clipped are projected too, and their places left unused.
void Rasterizer::ProjectFour(const ClipVertex* v, Projected* out) const {
    // The loads rely on the layout of ClipVertex: x, y, z, w together, r, g, b, a together, and v
    // right after u. The transposes then leave one component per register, one vertex per lane.
    __m128 x = _mm_loadu_ps(&v[0].x), y = _mm_loadu_ps(&v[1].x), z = _mm_loadu_ps(&v[2].x),
           w = _mm_loadu_ps(&v[3].x);
    _MM_TRANSPOSE4_PS(x, y, z, w);
    __m128 r = _mm_loadu_ps(&v[0].r), g = _mm_loadu_ps(&v[1].r), b = _mm_loadu_ps(&v[2].r),
           a = _mm_loadu_ps(&v[3].r);
    _MM_TRANSPOSE4_PS(r, g, b, a);
    const auto pair = [&](int i) {
        double uv;  // a ClipVertex's floats are four bytes apart only
        std::memcpy(&uv, &v[i].u, sizeof uv);
        return _mm_castpd_ps(_mm_set_sd(uv));
    };
    const __m128 uv01 = _mm_unpacklo_ps(pair(0), pair(1)), uv23 = _mm_unpacklo_ps(pair(2), pair(3));
    __m128 u = _mm_movelh_ps(uv01, uv23), t = _mm_movehl_ps(uv23, uv01);  // texture u and v (v: the vertices)

    // Outcode.
    const __m128 zero = _mm_setzero_ps(), sign = _mm_set1_ps(-0.0f);
    // Flipping the sign bit negates the band exactly, as the scalar form's minus does.
    const __m128 band = _mm_mul_ps(_mm_set1_ps(mGuardBand), w), minusBand = _mm_xor_ps(band, sign);
    const auto bit = [](__m128 mask, int value) {
        return _mm_and_si128(_mm_castps_si128(mask), _mm_set1_epi32(value));
    };
    const __m128i code = _mm_or_si128(
        _mm_or_si128(_mm_or_si128(bit(_mm_cmplt_ps(z, zero), 1), bit(_mm_cmpgt_ps(z, w), 2)),
                     _mm_or_si128(bit(_mm_cmplt_ps(x, minusBand), 4), bit(_mm_cmpgt_ps(x, band), 8))),
        _mm_or_si128(bit(_mm_cmplt_ps(y, minusBand), 16), bit(_mm_cmpgt_ps(y, band), 32)));

    // Project.
    const __m128 invW = _mm_div_ps(_mm_set1_ps(1.0f), w), half = _mm_set1_ps(0.5f), one = _mm_set1_ps(1.0f);
    // Converted to float one by one like the operands in Project. Results have to match to the
    // last bit: a neighbouring triangle may have been clipped and projected by the scalar form,
    // and a shared vertex snapped differently would open a gap.
    const auto viewport = [](DWORD value) { return _mm_set1_ps(static_cast<float>(value)); };
    const __m128 sx = _mm_add_ps(
        viewport(mViewport.X),
        _mm_mul_ps(_mm_mul_ps(_mm_add_ps(_mm_mul_ps(x, invW), one), half), viewport(mViewport.Width)));
    const __m128 sy = _mm_add_ps(
        viewport(mViewport.Y),
        _mm_mul_ps(_mm_mul_ps(_mm_sub_ps(one, _mm_mul_ps(y, invW)), half), viewport(mViewport.Height)));
    const __m128 sz =
        _mm_add_ps(_mm_set1_ps(mViewport.MinZ),
                   _mm_mul_ps(_mm_mul_ps(z, invW), _mm_set1_ps(mViewport.MaxZ - mViewport.MinZ)));
    r = _mm_mul_ps(r, invW);
    g = _mm_mul_ps(g, invW);
    b = _mm_mul_ps(b, invW);
    a = _mm_mul_ps(a, invW);
    u = _mm_mul_ps(u, invW);
    t = _mm_mul_ps(t, invW);

    // Place and Drawable.
    const __m128 maxScreen = _mm_set1_ps(kMaxScreen);
    // Clearing the sign bit gives the absolute value; NaN compares false and so is not placeable.
    const __m128 placeable = _mm_and_ps(_mm_cmple_ps(_mm_andnot_ps(sign, sx), maxScreen),
                                        _mm_cmple_ps(_mm_andnot_ps(sign, sy), maxScreen));
    const auto snap = [&](__m128 value) {
        // The same rounding as Snap, two lanes at a time since the scaling is done in double: half
        // a step away from zero, then truncation.
        const auto half64 = [](__m128d scaled) {
            const __m128d below = _mm_cmplt_pd(scaled, _mm_setzero_pd());
            return _mm_cvttpd_epi32(_mm_add_pd(scaled, _mm_or_pd(_mm_and_pd(below, _mm_set1_pd(-0.5)),
                                                                 _mm_andnot_pd(below, _mm_set1_pd(0.5)))));
        };
        const __m128d sixteen = _mm_set1_pd(kSubPixels);
        const __m128i low = half64(_mm_mul_pd(_mm_cvtps_pd(value), sixteen));
        const __m128i high = half64(_mm_mul_pd(_mm_cvtps_pd(_mm_movehl_ps(value, value)), sixteen));
        // Lanes that cannot be placed are set to zero, the position Place gives them, in place of
        // the conversion's overflow result.
        return _mm_and_si128(_mm_unpacklo_epi64(low, high), _mm_castps_si128(placeable));
    };
    const __m128i snappedX = snap(sx), snappedY = snap(sy);
    // Every value times zero summed: zero where all are finite, NaN where not.
    const auto times0 = [&](__m128 value) { return _mm_mul_ps(value, zero); };
    const __m128 zeros = _mm_add_ps(
        _mm_add_ps(_mm_add_ps(_mm_add_ps(times0(sx), times0(sy)), _mm_add_ps(times0(sz), times0(invW))),
                   _mm_add_ps(_mm_add_ps(times0(r), times0(g)), _mm_add_ps(times0(b), times0(a)))),
        _mm_add_ps(times0(u), times0(t)));
    __m128 drawable = _mm_and_ps(_mm_and_ps(placeable, _mm_cmpeq_ps(zeros, zero)), _mm_cmpgt_ps(invW, zero));
    if (mTextured) {
        const float size = static_cast<float>(std::max(mPipe.texture.width, mPipe.texture.height));
        // The coordinates were divided by w above; dividing by 1/w brings them back, and the
        // texture's longer side turns them into texels.
        const __m128 texels = _mm_mul_ps(
            _mm_div_ps(_mm_max_ps(_mm_andnot_ps(sign, u), _mm_andnot_ps(sign, t)), invW), _mm_set1_ps(size));
        drawable = _mm_and_ps(drawable, _mm_cmplt_ps(texels, _mm_set1_ps(kMaxTexel)));
    }

    // Back from one component per register to one vertex per register, so each vertex is written
    // with a few stores.
    __m128 p0 = sx, p1 = sy, p2 = sz, p3 = invW;
    _MM_TRANSPOSE4_PS(p0, p1, p2, p3);
    __m128 c0 = r, c1 = g, c2 = b, c3 = a;
    _MM_TRANSPOSE4_PS(c0, c1, c2, c3);
    const __m128 uvLow = _mm_unpacklo_ps(u, t), uvHigh = _mm_unpackhi_ps(u, t);
    alignas(16) int32_t xs[4], ys[4], codes[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(xs), snappedX);
    _mm_store_si128(reinterpret_cast<__m128i*>(ys), snappedY);
    _mm_store_si128(reinterpret_cast<__m128i*>(codes), code);
    const int placeableBits = _mm_movemask_ps(placeable), drawableBits = _mm_movemask_ps(drawable);
    const __m128 positions[4] = {p0, p1, p2, p3}, colors[4] = {c0, c1, c2, c3};
    for (int i = 0; i < 4; ++i) {
        ScreenVertex& s = out[i].placed.s;
        _mm_storeu_ps(&s.x, positions[i]);
        _mm_storeu_ps(&s.r, colors[i]);
        // The low register holds the coordinates of vertices 0 and 1, the high one those of 2 and
        // 3; odd vertices take the upper half.
        const __m128d uv = _mm_castps_pd(i < 2 ? uvLow : uvHigh);
        if (i % 2)
            _mm_storeh_pd(reinterpret_cast<double*>(&s.u), uv);
        else
            _mm_storel_pd(reinterpret_cast<double*>(&s.u), uv);
        out[i].placed.x = xs[i];
        out[i].placed.y = ys[i];
        out[i].placed.placeable = (placeableBits >> i) & 1;
        out[i].placed.drawable = (drawableBits >> i) & 1;
        out[i].code = codes[i];
    }
}
#endif

// Keeps the pointer and not a copy: the array must stay alive and unchanged until the last
// triangle is drawn, as clipping goes back to it. The projected entries mean nothing until
// PlaceVertices has covered them.
void Rasterizer::SetVertices(const ClipVertex* vertices, size_t count) {
    mVertices = vertices;
    mProjected.resize(count);
}

// Projects a part of the vertices, which must lie within the count given to SetVertices. The
// widest loop goes first and each narrower one takes what is left: of 11 vertices, eight go
// together where that loop exists and three go one by one.
void Rasterizer::PlaceVertices(size_t first, size_t count) {
    const ClipVertex* const vertices = mVertices;
    size_t i = first;
    const size_t end = first + count;
#if defined(TAVLIN_D3D_AVX2)
    if (!mPretransformed && mEightAtATime) {
        const auto textureSize = static_cast<float>(std::max(mPipe.texture.width, mPipe.texture.height));
        for (; i + 8 <= end; i += 8) ProjectEight(vertices + i, &mProjected[i], textureSize);
    }
#endif
#if defined(__SSE2__)
    if (!mPretransformed)
        for (; i + 4 <= end; i += 4) ProjectFour(vertices + i, &mProjected[i]);
#endif
    for (; i < end; ++i) {
        const ClipVertex& v = vertices[i];
        Projected& p = mProjected[i];
        // Here the code is only 0 or 1, and 1 drops the triangle. The comparison of w is negated
        // so that NaN is turned away too.
        if (mPretransformed)
            p.code = !(v.w > 0.0f) || std::fabs(v.x) > kMaxPretransformed || std::fabs(v.y) > kMaxPretransformed;
        else
            p.code = Outcode(v);
        // Vertices to be clipped are projected after clipping.
        if (p.code == 0) p.placed = Place(Project(v));
    }
}

// With kWait, triangles that need no clipping gather in the waiting batch for their planes to be
// made together; without it each is filled at once and the batch pointer may be null.
template <bool kWait>
[[gnu::always_inline]] inline void Rasterizer::OneTriangle(size_t a, size_t b, size_t c, Waiting* waiting) {
    const Projected &pa = mProjected[a], &pb = mProjected[b], &pc = mProjected[c];
    if (mPretransformed) {
        if ((pa.code | pb.code | pc.code) == 0) Fill(pa.placed, pb.placed, pc.placed, false);
        return;
    }
    // A bit common to all three vertices puts the whole triangle outside one plane. With differing
    // bits it may still cross the view, so it goes to the clipper.
    if (pa.code & pb.code & pc.code) return;
    if (pa.code | pb.code | pc.code) {
        // The waiting triangles came earlier and have to be drawn before this one: blending and
        // equal depths depend on the order.
        if constexpr (kWait) FillWaiting(*waiting);
        const ClipVertex triangle[3] = {mVertices[a], mVertices[b], mVertices[c]};
        ClipAndFill(triangle, 3);
        return;
    }
    if (!pa.placed.placeable || !pb.placed.placeable || !pc.placed.placeable) return;
    // Fill's first tests, here: half of a closed mesh faces away.
    const int64_t area = Area(pa.placed, pb.placed, pc.placed);
    if (area == 0 || Culled(area)) return;
    if constexpr (kWait) {
        if (!pa.placed.drawable || !pb.placed.drawable || !pc.placed.drawable) return;
        // Exchanging the last two vertices turns a counterclockwise triangle clockwise while the
        // first stays first. The batch holds pointers into mProjected, which must not be resized
        // before it is filled.
        waiting->triangles[waiting->count++] = area > 0 ? Facing{{&pa.placed, &pb.placed, &pc.placed}}
                                                        : Facing{{&pa.placed, &pc.placed, &pb.placed}};
        if (waiting->count == 8) FillWaiting(*waiting);
    } else {
        FillFacing(pa.placed, pb.placed, pc.placed, area);
    }
}

#if defined(TAVLIN_D3D_AVX2)
// Fills the gathered triangles in the order they came and empties the batch, so it can be called
// at any fill level, zero included.
void Rasterizer::FillWaiting(Waiting& waiting) {
    if (waiting.count == 0) return;
    PlanesInLanes planes;
    PlanesEight(waiting.triangles, waiting.count, planes);
    for (int i = 0; i < waiting.count; ++i) {
        if ((planes.empty >> i) & 1) continue;
        Box box;
        // The planes come with one triangle per lane; the edges of triangle i are collected from
        // lane i.
        for (int e = 0; e < 3; ++e)
            for (int c = 0; c < 3; ++c) box.edges[e][c] = planes.edges[e][c][i];
        box.xMin = planes.xMin[i];
        box.xMax = planes.xMax[i];
        box.yBegin = planes.yBegin[i];
        box.yEnd = planes.yEnd[i];
        box.inLanes = (planes.inLanes >> i) & 1;
        // A view into the lanes and not a copy: attribute k of this triangle lies 8 * k floats
        // after its first.
        const PlaneView view{&planes.base[0][i], &planes.dx[0][i], &planes.dy[0][i], 8};
        FillBox(waiting.triangles[i], box, &view, !((planes.constantW >> i) & 1));
    }
    waiting.count = 0;
}
#endif

// Draws at once, without the batch. The indices are not checked here and must be below the count
// given to SetVertices.
void Rasterizer::Triangle(size_t a, size_t b, size_t c) { OneTriangle<false>(a, b, c, nullptr); }

// Takes the indices in threes; one or two left over at the end are ignored, and a triangle with an
// index past the vertices is skipped while the rest are drawn.
void Rasterizer::TriangleList(const uint32_t* indices, size_t count) {
    const size_t size = mProjected.size();
#if defined(TAVLIN_D3D_AVX2)
    if (mPlanesEight) {
        Waiting waiting;
        for (size_t i = 0; i + 2 < count; i += 3) {
            const uint32_t a = indices[i], b = indices[i + 1], c = indices[i + 2];
            if (a < size && b < size && c < size) OneTriangle<true>(a, b, c, &waiting);
        }
        // Fewer than eight may still be waiting, and the batch ends with this block.
        FillWaiting(waiting);
        return;
    }
#endif
    for (size_t i = 0; i + 2 < count; i += 3) {
        const uint32_t a = indices[i], b = indices[i + 1], c = indices[i + 2];
        if (a < size && b < size && c < size) OneTriangle<false>(a, b, c, nullptr);
    }
}

// Cuts a convex polygon by the planes it crosses, one after another, and fills the rest as a fan.
// It works in clip space before the division by w, where vertices behind the eye can still be
// handled.
void Rasterizer::ClipAndFill(const ClipVertex* input, int count) {
    int all = 0x3F, any = 0;
    for (int i = 0; i < count; ++i) {
        const int code = Outcode(input[i]);
        all &= code;
        any |= code;
    }
    if (all) return;
    // The passes write the two buffers in turn, so that one never overwrites the polygon it reads.
    // A plane adds at most one vertex to a convex polygon: three vertices and six planes give
    // nine, well within the sixteen.
    ClipVertex buffers[2][16];
    const ClipVertex* polygon = input;
    int n = count;
    if (any) {
        int which = 0;
        for (int plane = 0; plane < 6 && n >= 3; ++plane) {
            // A plane with no vertex outside cannot change the polygon.
            if (!(any & (1 << plane))) continue;
            // Zero or more on the inner side; the planes are numbered by the bits of Outcode.
            const auto distance = [&](const ClipVertex& v) {
                const float band = mGuardBand * v.w;
                switch (plane) {
                    case 0: return v.z;
                    case 1: return v.w - v.z;
                    case 2: return v.x + band;
                    case 3: return band - v.x;
                    case 4: return v.y + band;
                    default: return band - v.y;
                }
            };
            ClipVertex* out = buffers[which];
            int m = 0;
            for (int i = 0; i < n && m < 14; ++i) {
                const ClipVertex& p = polygon[i];
                const ClipVertex& q = polygon[(i + 1) % n];
                const float dp = distance(p), dq = distance(q);
                if (dp >= 0.0f) out[m++] = p;
                // The edge crosses the plane where the distance is zero: from 3 to -1 that is at 3
                // / 4 = 0.75. The signs differ here, so the divisor is not zero.
                if ((dp >= 0.0f) != (dq >= 0.0f)) out[m++] = LerpVertex(p, q, dp / (dp - dq));
            }
            polygon = out;
            n = m;
            which ^= 1;
        }
        // Project divides by w, so a polygon that still has a vertex with w at or below zero, or
        // NaN, is given up.
        for (int i = 0; i < n; ++i)
            if (!(polygon[i].w > 0.0f)) return;
    }
    if (n < 3) return;
    // The triangles of the fan share the first vertex and one neighbour, each placed once, so
    // their common edges match exactly. Five vertices make three triangles.
    const Placed first = Place(Project(polygon[0]));
    Placed previous = Place(Project(polygon[1]));
    for (int i = 2; i < n; ++i) {
        const Placed next = Place(Project(polygon[i]));
        Fill(first, previous, next, false);
        previous = next;
    }
}

// Tells whether the whole vertex can go through the plane set-up: finite, in front of the eye,
// within maxScreen and, with a texture, within the texel limit. Lines pass a wider limit than
// triangles.
[[gnu::always_inline]] inline bool Rasterizer::Drawable(const ScreenVertex& s, float maxScreen) const {
    // A value times zero is zero where it is finite and NaN where not. Summed from registers: the vertex was
    // just made, and a vector load of it would wait for its stores.
    float zeros = 0.0f;
    for (float value : {s.x, s.y, s.z, s.invW, s.r, s.g, s.b, s.a, s.u, s.v}) zeros += value * 0.0f;
    static_assert(sizeof(ScreenVertex) == 10 * sizeof(float), "every value of the vertex checked");
    // Both tests are written negated so that NaN is refused.
    if (!(zeros == 0.0f) || !(s.invW > 0.0f)) return false;
    if (std::fabs(s.x) > maxScreen || std::fabs(s.y) > maxScreen) return false;
    if (!mTextured) return true;
    // The coordinates are stored divided by w, so dividing by 1/w restores them before they are
    // scaled to texels.
    const float texels = std::max(std::fabs(s.u), std::fabs(s.v)) / s.invW *
                         static_cast<float>(std::max(mPipe.texture.width, mPipe.texture.height));
    return texels < kMaxTexel;
}

// Twice the signed area of the snapped triangle: positive when clockwise on the screen (y grows downwards).
[[gnu::always_inline]] inline int64_t Rasterizer::Area(const Placed& a, const Placed& b, const Placed& c) {
    // Widened first, since products of two snapped distances can exceed 32 bits. The corners
    // (0,0), (16,0), (0,16) run right and then down, clockwise on the screen, and give 256.
    const int64_t ax = a.x, ay = a.y;
    return (b.x - ax) * (c.y - ay) - (c.x - ax) * (b.y - ay);
}

[[gnu::always_inline]] inline bool Rasterizer::Culled(int64_t area) const {
    // Any other cull mode removes neither side.
    return (mCull == D3DCULL_CCW && area < 0) || (mCull == D3DCULL_CW && area > 0);
}

// Tests and fills one placed triangle; noCull is for shapes without a facing, such as the squares
// of Point.
void Rasterizer::Fill(const Placed& pa, const Placed& pb, const Placed& pc, bool noCull) {
    // Positions first, as snapping needs them; the whole vertices once the triangle is known to face
    // the right way.
    if (!pa.placeable || !pb.placeable || !pc.placeable) return;
    const int64_t area = Area(pa, pb, pc);
    // A triangle that snapping has flattened to no area covers nothing, and Planes would divide by
    // that area.
    if (area == 0 || (!noCull && Culled(area))) return;
    FillFacing(pa, pb, pc, area);
}

// Of the area only the sign is used, to bring the vertices into the clockwise order that the edge
// functions need.
void Rasterizer::FillFacing(const Placed& pa, const Placed& pb, const Placed& pc, int64_t area) {
    if (!pa.drawable || !pb.drawable || !pc.drawable) return;
    FillClockwise(area > 0 ? Facing{{&pa, &pb, &pc}} : Facing{{&pa, &pc, &pb}});
}

// Sets up the box and edges of a single triangle; its planes are left to FillBox. The vertices
// must be clockwise on the screen, as otherwise the edge functions would be positive on the
// outside.
void Rasterizer::FillClockwise(const Facing& t) {
    const int64_t X[3] = {t.v[0]->x, t.v[1]->x, t.v[2]->x}, Y[3] = {t.v[0]->y, t.v[1]->y, t.v[2]->y};

    const int64_t minX = std::min({X[0], X[1], X[2]}), maxX = std::max({X[0], X[1], X[2]});
    const int64_t minY = std::min({Y[0], Y[1], Y[2]}), maxY = std::max({Y[0], Y[1], Y[2]});
    Box box;
    // Pixel centres lie on whole coordinates, so the lower bounds round up and the upper ones
    // down: with 16 steps to the pixel, 17 to 40 leaves only column 2. xMax is inclusive, yEnd
    // exclusive.
    box.xMin = static_cast<int>(std::max<int64_t>(CeilPixel(minX), mClipLeft));
    box.xMax = static_cast<int>(std::min<int64_t>(FloorPixel(maxX), mClipRight - 1));
    box.yBegin = static_cast<int>(std::max<int64_t>(CeilPixel(minY), mClipTop));
    box.yEnd = static_cast<int>(std::min<int64_t>(FloorPixel(maxY), mClipBottom - 1)) + 1;
    if (box.xMin > box.xMax || box.yBegin >= box.yEnd) return;

    // Edge a->b: E = A*px + B*py + C >= 0 inside, A = -(Yb - Ya), B = Xb - Xa; bias -1 off top-left edges.
    const auto edge = [&](int e, int i, int j) {
        const int64_t dx = X[j] - X[i], dy = Y[j] - Y[i];
        // In clockwise order a top edge runs right and a left edge runs up. A centre exactly on
        // such an edge belongs to the triangle, on any other edge the bias of -1 excludes it, so a
        // pixel on an edge shared by two neighbours is drawn once.
        const bool topLeft = (dy == 0 && dx > 0) || dy < 0;
        const int64_t A = -dy, B = dx;
        // Multiplied by the sub-pixel count so that the function can be stepped in whole pixels,
        // while the constant stays in sub-pixel units.
        box.edges[e][0] = A * kSubPixels;
        box.edges[e][1] = B * kSubPixels;
        box.edges[e][2] = -A * X[i] - B * Y[i] + (topLeft ? 0 : -1);
    };
    edge(0, 0, 1);
    edge(1, 1, 2);
    edge(2, 2, 0);
#if defined(__SSE2__)
    // The largest edge coefficient in size: the box's longer side (two vertices lie on each side) times 16.
    box.inLanes = std::max(maxX - minX, maxY - minY) * kSubPixels <= RowEndsInLanes::kMaxCoefficient;
#else
    box.inLanes = false;
#endif
    // Without planes FillBox makes its own and works out the perspective flag as well, so the
    // false given here is not used.
    FillBox(t, box, nullptr, false);
}

// Common end of the single and the batched way. Given planes come with a valid perspective flag;
// with a null pointer both are made here, after the small-triangle test that may make them
// unnecessary.
void Rasterizer::FillBox(const Facing& t, Box& box, const PlaneView* planes, bool perspective) {
    const ScreenVertex* v[3] = {&t.v[0]->s, &t.v[1]->s, &t.v[2]->s};
    int64_t (&edges)[3][3] = box.edges;
    const int xMin = box.xMin, xMax = box.xMax, yEnd = box.yEnd;
    int yBegin = box.yBegin;
    const bool inLanes = box.inLanes;
#if defined(__SSE2__)
    // A small triangle may fall between the pixel centres of its box: it ends before the planes' division. Rows
    // above its first pixel are left out. The packed loop, which takes such triangles where there is one, passes
    // over rows without pixels for less than the test costs.
    if (!mPackedShader && inLanes && xMax - xMin < kTestedBox && yEnd - yBegin <= kTestedBox) {
        yBegin = FirstRowCovered(edges, yBegin, yEnd, xMin, xMax);
        if (yBegin == yEnd) return;
    }
#endif

    Gradients made;
    PlaneView view;
    if (!planes) {
        made = Planes(t);
        view = {made.base, made.dx, made.dy, 1};
        planes = &view;
        // With the same 1/w at all corners one division per row is enough, so the loops without a
        // division per pixel can be used.
        perspective = !(v[0]->invW == v[1]->invW && v[1]->invW == v[2]->invW);
    }
    const PlaneView& g = *planes;

    bool linear = mTextured && mPipe.texture.linearMag;
    if (mTextured && mPipe.texture.linearMin != mPipe.texture.linearMag) {
        // Texels per pixel decides between the magnification and minification filters.
        const float w = 1.0f / ((v[0]->invW + v[1]->invW + v[2]->invW) / 3.0f);
        // The planes hold coordinates divided by w, so their step times the triangle's average w
        // approximates the step in the texture. Comparing squares with 1 spares the root: 0.01 per
        // pixel on 256 texels is 2.56 texels, squared about 6.6, which is minification.
        const auto squared = [&](float du, float dv) {
            const float x = du * w * mPipe.texture.width, y = dv * w * mPipe.texture.height;
            return x * x + y * y;
        };
        // The attributes lie in the order z, 1/w, r, g, b, a, u, v, which makes the coordinates
        // numbers 6 and 7.
        const int u = 6 * g.stride, tv = 7 * g.stride;  // where the texture coordinates' planes lie
        // The faster of the two directions decides, across or down, and one filter then holds for
        // the whole triangle.
        linear = std::max(squared(g.dx[u], g.dx[tv]), squared(g.dy[u], g.dy[tv])) > 1.0f ? mPipe.texture.linearMin
                                                                                      : mPipe.texture.linearMag;
    }
    using Path = PixelPipe::FastPath;
    // Turns the state into template arguments once per triangle, so that the pixel loops carry no
    // such branches. The fast paths exist for textured triangles; untextured ones take the general
    // path.
    const Path path = mPath;
    if (mTextured && perspective && path == Path::kOpaque)
        FillSpans<true, true, Path::kOpaque>(g, edges, yBegin, yEnd, xMin, xMax, inLanes, linear);
    else if (mTextured && perspective && path == Path::kBlended)
        FillSpans<true, true, Path::kBlended>(g, edges, yBegin, yEnd, xMin, xMax, inLanes, linear);
    else if (mTextured && perspective && path == Path::kTested)
        FillSpans<true, true, Path::kTested>(g, edges, yBegin, yEnd, xMin, xMax, inLanes, linear);
    else if (mTextured && perspective)
        FillSpans<true, true, Path::kNone>(g, edges, yBegin, yEnd, xMin, xMax, inLanes, linear);
    else if (mTextured && path == Path::kOpaque)
        FillSpans<true, false, Path::kOpaque>(g, edges, yBegin, yEnd, xMin, xMax, inLanes, linear);
    else if (mTextured && path == Path::kBlended)
        FillSpans<true, false, Path::kBlended>(g, edges, yBegin, yEnd, xMin, xMax, inLanes, linear);
    else if (mTextured && path == Path::kTested)
        FillSpans<true, false, Path::kTested>(g, edges, yBegin, yEnd, xMin, xMax, inLanes, linear);
    else if (mTextured)
        FillSpans<true, false, Path::kNone>(g, edges, yBegin, yEnd, xMin, xMax, inLanes, linear);
    else if (perspective)
        FillSpans<false, true, Path::kNone>(g, edges, yBegin, yEnd, xMin, xMax, inLanes, false);
    else
        FillSpans<false, false, Path::kNone>(g, edges, yBegin, yEnd, xMin, xMax, inLanes, false);
}

// From the snapped positions.
Rasterizer::Gradients Rasterizer::Planes(const Facing& t) const {
    // Finds for each attribute the plane base + dx * x + dy * y through the three corners, with x
    // and y in pixels of the target. The snapped positions are used so that the planes fit the
    // very triangle the edge functions cover.
    Gradients g;
    const ScreenVertex* v[3] = {&t.v[0]->s, &t.v[1]->s, &t.v[2]->s};
    const int64_t X[3] = {t.v[0]->x, t.v[1]->x, t.v[2]->x}, Y[3] = {t.v[0]->y, t.v[1]->y, t.v[2]->y};
    const float x0 = X[0] / float(kSubPixels), y0 = Y[0] / float(kSubPixels);
    // Taken relative to the first vertex, which keeps the products below small and their rounding
    // errors with them.
    const float x1 = X[1] / float(kSubPixels) - x0, y1 = Y[1] / float(kSubPixels) - y0;
    const float x2 = X[2] / float(kSubPixels) - x0, y2 = Y[2] / float(kSubPixels) - y0;
    const float inverseArea = 1.0f / (x1 * y2 - x2 * y1);
    // Reads eight floats in a row from z on, so the members of ScreenVertex after x and y must
    // keep the order of the attributes.
    const float* corner[3] = {&v[0]->z, &v[1]->z, &v[2]->z};
    float flat[3][kAttributes];
    if (mFlat) {
        // Flat shading: the first vertex's colour everywhere (the planes carry colour times 1/w).
        const ScreenVertex& a = *v[0];
        const float* first = &a.z;
        for (int i = 0; i < 3; ++i) {
            std::memcpy(flat[i], corner[i], sizeof flat[i]);
            // The first vertex's colour is freed from its own 1/w and given that of each corner,
            // so the pixel loop's multiplication by w yields the same colour everywhere. Turning
            // the triangle clockwise never moves the first vertex.
            for (int k = 2; k <= 5; ++k) flat[i][k] = first[k] / a.invW * v[i]->invW;
            corner[i] = flat[i];
        }
    }
#if defined(__SSE2__)
    // Four attributes at a time, each lane with the scalar form's operations in its order.
    for (int k = 0; k < kAttributes; k += 4) {
        const __m128 a0 = _mm_loadu_ps(corner[0] + k);
        const __m128 d1 = _mm_sub_ps(_mm_loadu_ps(corner[1] + k), a0);
        const __m128 d2 = _mm_sub_ps(_mm_loadu_ps(corner[2] + k), a0);
        const __m128 inverse = _mm_set1_ps(inverseArea);
        // The slopes solve two equations, one per edge from the first vertex. With corners (0,0),
        // (4,0), (0,4) and a value rising by 8 along the first edge, dx is 8 * 4 / 16 = 2 per
        // pixel.
        const __m128 dx = _mm_mul_ps(_mm_sub_ps(_mm_mul_ps(d1, _mm_set1_ps(y2)), _mm_mul_ps(d2, _mm_set1_ps(y1))), inverse);
        const __m128 dy = _mm_mul_ps(_mm_sub_ps(_mm_mul_ps(d2, _mm_set1_ps(x1)), _mm_mul_ps(d1, _mm_set1_ps(x2))), inverse);
        _mm_storeu_ps(g.dx + k, dx);
        _mm_storeu_ps(g.dy + k, dy);
        // Moves the origin from the first vertex to pixel (0,0), so a row can start from its plain
        // coordinates.
        _mm_storeu_ps(g.base + k,
                      _mm_sub_ps(_mm_sub_ps(a0, _mm_mul_ps(dx, _mm_set1_ps(x0))), _mm_mul_ps(dy, _mm_set1_ps(y0))));
    }
#else
    for (int k = 0; k < kAttributes; ++k) {
        const float a0 = corner[0][k], d1 = corner[1][k] - a0, d2 = corner[2][k] - a0;
        g.dx[k] = (d1 * y2 - d2 * y1) * inverseArea;
        g.dy[k] = (d2 * x1 - d1 * x2) * inverseArea;
        g.base[k] = a0 - g.dx[k] * x0 - g.dy[k] * y0;
    }
#endif

    return g;
}

// Chooses how the rows are walked: the packed loop for narrow triangles on a fast path, else row
// ends in 32-bit lanes where width and coefficients allow it, else the general row ends.
template <bool kTextured, bool kPerspective, PixelPipe::FastPath kPath>
void Rasterizer::FillSpans(const PlaneView& g, int64_t edges[3][3], int yBegin, int yEnd, int xMin, int xMax,
                           [[maybe_unused]] bool inLanes, bool linear) {
#if defined(__SSE2__)
    if (xMax - xMin < RowEndsInLanes::kLanes && inLanes) {
        // A fast path requires the depth test, and that requires a depth surface, so mDepth is not
        // null in this block.
        if (kTextured && kPath != PixelPipe::FastPath::kNone && mPackedShader && xMax - xMin < kPackedWidth) {
            const SmallTriangle t{g.base, g.dx, g.dy, g.stride, edges, yBegin, yEnd, xMin, xMax,
                                  reinterpret_cast<uint8_t*>(mTarget->Row32(0)),
                                  reinterpret_cast<uint8_t*>(mDepth->Row16(0)),
                                  mTarget->Pitch(), mDepth->Pitch()};
            mPackedShader(mPipe, t, mPacked, linear);
            return;
        }
        // Triangles held by the packed loop came earlier and must reach the surface before these
        // rows are drawn over them.
        Flush();
        ShadeRows<kTextured, kPerspective, kPath, RowEndsInLanes>(g, edges, yBegin, yEnd, xMin, xMax, linear);
        return;
    }
#endif
    Flush();
    ShadeRows<kTextured, kPerspective, kPath, RowEnds>(g, edges, yBegin, yEnd, xMin, xMax, linear);
}

// Writes out what the packed loop has held back. It has to run while mPipe and mPackedFlush are
// still those of the held triangles.
void Rasterizer::Flush() {
    if (mPacked.triangles > 0) mPackedFlush(mPipe, mPacked);
}

// Shades row by row between the ends that the Ends class finds. Rows go to the vector shader in
// batches on a fast path, or pixel by pixel through Shade.
template <bool kTextured, bool kPerspective, PixelPipe::FastPath kPath, class Ends>
void Rasterizer::ShadeRows(const PlaneView& g, const int64_t edges[3][3], int yBegin, int yEnd, int xMin, int xMax,
                           bool linear) {
    Ends ends(edges, yBegin, xMin, xMax);
    const PixelPipe pipe = mPipe;
    const SpanShader vector = kTextured && kPath != PixelPipe::FastPath::kNone ? mSpanShader : nullptr;
    // Locals, so that the row loop keeps them in registers.
    Gradients plane;
    // Gathers the attributes from wherever the view points, the lanes of a batch or a single
    // triangle's arrays, into adjacent floats that can be loaded four at a time.
    for (int k = 0; k < kAttributes; ++k) {
        plane.base[k] = g.base[k * g.stride];
        plane.dx[k] = g.dx[k * g.stride];
        plane.dy[k] = g.dy[k * g.stride];
    }
    IDirect3DSurface9* const target = mTarget;
    IDirect3DSurface9* const depthTarget = mDepth;
    const int width = static_cast<int>(target->Width());
    // Rows for the vector loop go in batches.
    constexpr int kBatch = 16;
    // Spans point at their start values, so every batched row needs a line of its own until the
    // shader has run.
    float starts[kBatch][kAttributes];
    Span batch[kBatch];
    int batched = 0;
    for (int y = yBegin; y < yEnd; ++y) {
        int64_t left, right;
        // The call takes no row number, so it is made once for each row, empty ones included, to
        // stay in step with y.
        ends.Next(left, right);
        if (left > right) continue;
        float* start = vector ? starts[batched] : starts[0];
#if defined(__SSE2__)
        // The start values are the planes at the row's leftmost covered pixel.
        const __m128 fromLeft = _mm_set1_ps(static_cast<float>(left)), fromTop = _mm_set1_ps(static_cast<float>(y));
        for (int k = 0; k < kAttributes; k += 4) {
            const __m128 along = _mm_add_ps(_mm_loadu_ps(plane.base + k), _mm_mul_ps(_mm_loadu_ps(plane.dx + k), fromLeft));
            _mm_storeu_ps(start + k, _mm_add_ps(along, _mm_mul_ps(_mm_loadu_ps(plane.dy + k), fromTop)));
        }
#else
        for (int k = 0; k < kAttributes; ++k) start[k] = plane.base[k] + plane.dx[k] * left + plane.dy[k] * y;
#endif
        uint32_t* color = target->Row32(static_cast<UINT>(y)) + left;
        uint16_t* depth = depthTarget ? depthTarget->Row16(static_cast<UINT>(y)) + left : nullptr;
        const int count = static_cast<int>(right - left + 1);
        if (vector) {
            // Besides its own length a span carries the number of pixels from its start to the
            // target's right edge.
            batch[batched++] = Span{start, plane.dx, count, width - static_cast<int>(left), static_cast<int>(left),
                                     color, depth};
            if (batched == kBatch) {
                vector(pipe, batch, batched, linear);
                batched = 0;
            }
            continue;
        }
        // Pixel i evaluates the planes as start + step * i, exactly as the vector form does.
        const float constantW = 1.0f / start[1];
        // Each pixel multiplies the step by its index; adding it up along the row would let
        // rounding errors grow and differ from the vector form.
        for (int i = 0; i < count; ++i) {
            float attr[kAttributes];
            for (int k = 0; k < kAttributes; ++k) attr[k] = start[k] + plane.dx[k] * static_cast<float>(i);
            const float w = kPerspective ? 1.0f / attr[1] : constantW;
            pipe.Shade<kTextured, kPath>(color + i, depth ? depth + i : nullptr, attr[0], attr[2] * w, attr[3] * w,
                                         attr[4] * w, attr[5] * w, attr[6] * w, attr[7] * w, linear);
        }
    }
    // The last batch is seldom full and has to be shaded before its start values go out of scope.
    if (batched > 0) vector(pipe, batch, batched, linear);
}

// Steps along the longer axis and shades one pixel per step through the general path. The flush
// puts earlier held triangles below the line.
void Rasterizer::Line(const ClipVertex& a, const ClipVertex& b) {
    Flush();
    if (!mPretransformed) {
        // Both ends must pass, and NaN fails every one of these comparisons; a line with one end
        // outside is not shortened but left out.
        const auto inside = [&](const ClipVertex& v) {
            const float band = mGuardBand * v.w;
            return v.w > 0.0f && v.z >= 0.0f && v.z <= v.w && std::fabs(v.x) <= band && std::fabs(v.y) <= band;
        };
        if (!inside(a) || !inside(b)) return;  // lines are short overlays: drawn whole or not at all
    }
    const ScreenVertex p = Project(a), q = Project(b);
    if (!Drawable(p, kMaxLineEnd) || !Drawable(q, kMaxLineEnd)) return;
    const float dx = q.x - p.x, dy = q.y - p.y;
    // One step per pixel of the longer axis: 10 across and 4 down takes 10 steps of 0.4 rows each.
    // A line of no length has zero steps and draws nothing.
    const auto steps = static_cast<int64_t>(std::ceil(std::max(std::fabs(dx), std::fabs(dy))));
    // Only the steps over the clip rectangle (a pixel wider for rounding) are walked.
    double t0 = 0.0, t1 = 1.0;
    if (!ClipAxis(p.x, dx, mClipLeft - 1.0, mClipRight, t0, t1) ||
        !ClipAxis(p.y, dy, mClipTop - 1.0, mClipBottom, t0, t1))
        return;
    // A step or so of margin on both sides makes up for rounding in t0 and t1; the test of each
    // pixel below remains the exact limit.
    const auto first = std::max<int64_t>(0, static_cast<int64_t>(std::floor(t0 * steps)) - 1);
    const auto end = std::min<int64_t>(steps, static_cast<int64_t>(std::ceil(t1 * steps)) + 2);
    for (int64_t i = first; i < end; ++i) {  // the last pixel is left out, as D3DRS_LASTPIXEL's default has it
        // Positions in double: a float t cannot tell neighbouring steps apart on very long lines.
        const double exactT = static_cast<double>(i) / static_cast<double>(steps);
        const long lx = std::lround(p.x + dx * exactT), ly = std::lround(p.y + dy * exactT);
        const auto t = static_cast<float>(exactT);
        // Needed in spite of the narrowed range, because that range reaches past the rectangle,
        // and Row32 and Row16 are addressed with these values.
        if (lx < mClipLeft || lx >= mClipRight || ly < mClipTop || ly >= mClipBottom) continue;
        const int x = static_cast<int>(lx), y = static_cast<int>(ly);
        // 1/w is linear on the screen and w is not, so the inverse is interpolated and then turned
        // over; the attributes, stored over w, are multiplied by it.
        const float invW = p.invW + (q.invW - p.invW) * t, w = 1.0f / invW;
        const auto at = [&](float from, float to) { return (from + (to - from) * t) * w; };
        uint16_t* depth = mDepth ? mDepth->Row16(static_cast<UINT>(y)) + x : nullptr;
        uint32_t* color = mTarget->Row32(static_cast<UINT>(y)) + x;
        const float z = p.z + (q.z - p.z) * t;
        if (mTextured)
            mPipe.Shade<true>(color, depth, z, at(p.r, q.r), at(p.g, q.g), at(p.b, q.b), at(p.a, q.a), at(p.u, q.u),
                             at(p.v, q.v), mPipe.texture.linearMag);
        else
            mPipe.Shade<false>(color, depth, z, at(p.r, q.r), at(p.g, q.g), at(p.b, q.b), at(p.a, q.a), 0, 0, false);
    }
}

// Only w and the near and far planes are tested, and only for the centre; a square that hangs over
// the side is cut by the clip rectangle.
void Rasterizer::Point(const ClipVertex& p) {
    if (!mPretransformed && (!(p.w > 0.0f) || p.z < 0.0f || p.z > p.w)) return;
    const ScreenVertex centre = Project(p);
    // A point size below 1 is raised to one pixel.
    const float half = std::max(p.pointSize, 1.0f) * 0.5f;
    // A screen-aligned square; sprites spread the texture over it, plain points keep their coordinates.
    ScreenVertex corners[4];
    // Clockwise from the top left, so the texture's corners land upright.
    const float xs[4] = {-half, half, half, -half}, ys[4] = {-half, -half, half, half};
    const float us[4] = {0, 1, 1, 0}, vs[4] = {0, 0, 1, 1};
    for (int i = 0; i < 4; ++i) {
        corners[i] = centre;
        corners[i].x += xs[i];
        corners[i].y += ys[i];
        // Stored over w like all projected attributes; the same 1/w at every corner cancels it out
        // in the pixel loop.
        if (mPointSprite) {
            corners[i].u = us[i] * centre.invW;
            corners[i].v = vs[i] * centre.invW;
        }
    }
    Placed placed[4];
    for (int i = 0; i < 4; ++i) placed[i] = Place(corners[i]);
    // Two triangles share the diagonal from corner 0 to corner 2, and the edge bias gives its
    // pixels to just one of them, which matters when blending. Culling is off because a point has
    // no back.
    Fill(placed[0], placed[1], placed[2], true);
    Fill(placed[0], placed[2], placed[3], true);
}

}  // namespace d3d

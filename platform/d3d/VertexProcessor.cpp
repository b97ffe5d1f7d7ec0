/*
 * Turns vertices of a fixed-function layout into clip-space vertices with a lit colour, a texture
 * coordinate pair and a point size. The constructor condenses the device state into members and
 * decides which block sizes may be used; Process then takes blocks of eight or four where allowed
 * and finishes one vertex at a time. The block forms keep the operations and order of the single
 * form, so that a vertex should not change with its place in the buffer; a change to one form
 * belongs in the others as well. Vectors are rows multiplied from the left, with translations in
 * row 3, and lighting happens in eye space.
 */
#include "platform/d3d/VertexProcessor.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/d3d/SpanShader.h"

namespace d3d {
namespace {

// Copied bytewise because a vertex may start at any address, where reading through a float pointer
// would not be allowed.
float ReadFloat(const uint8_t* p) {
    float f;
    std::memcpy(&f, p, 4);
    return f;
}

DWORD ReadDword(const uint8_t* p) {
    DWORD d;
    std::memcpy(&d, p, 4);
    return d;
}

// Maps bytes to 0..1: 0x80FF0000 becomes red 1, green and blue 0 and alpha 128 / 255, about 0.5.
// Alpha needs no mask, as the shift leaves just its eight bits.
D3DCOLORVALUE ColorValue(DWORD argb) {
    return {((argb >> 16) & 0xFF) / 255.0f, ((argb >> 8) & 0xFF) / 255.0f, (argb & 0xFF) / 255.0f,
            (argb >> 24) / 255.0f};
}

}  // namespace

// Render states are DWORDs, and some carry a float's bit pattern: 0x3F800000 is 1.0. A cast would
// convert the number instead and give about 1.07 billion.
float FloatFromBits(DWORD bits) {
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

// The inverse of FloatFromBits, for putting a float where a DWORD is expected.
DWORD BitsFromFloat(float value) {
    DWORD d;
    std::memcpy(&d, &value, 4);
    return d;
}

// With row vectors the product applies a first and b second, so the order of the arguments
// matters. The result is built in a local, so it may be assigned back to a or b.
D3DMATRIX Multiply(const D3DMATRIX& a, const D3DMATRIX& b) {
    D3DMATRIX r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j] + a.m[i][3] * b.m[3][j];
    return r;
}

D3DMATRIX IdentityMatrix() {
    D3DMATRIX m{};
    m._11 = m._22 = m._33 = m._44 = 1.0f;
    return m;
}

// Process and its helpers work from the members set here and not from the render states, so a
// render state changed later has no effect on this object.
VertexProcessor::VertexProcessor(const DeviceState& state, const VertexLayout& layout)
    : mState(state), mLayout(layout) {
    const auto rs = [&](D3DRENDERSTATETYPE s) { return state.renderStates[s]; };
    const DWORD blend = rs(D3DRS_VERTEXBLEND);
    // Indexing needs indices in the vertex; without them the state is ignored, and Transform does
    // not read at a negative offset.
    mIndexed = rs(D3DRS_INDEXEDVERTEXBLENDENABLE) != 0 && layout.blendIndices >= 0;
    // D3DVBF_0WEIGHTS stands for one matrix of full weight, chiefly for use with indices.
    // Otherwise n stored weights blend n + 1 matrices, the last weight being implied:
    // D3DVBF_2WEIGHTS gives 3. Other values leave mMatrices as it was initialized.
    if (blend == D3DVBF_0WEIGHTS) {
        mMatrices = 1;
    } else if (blend >= D3DVBF_1WEIGHTS && blend <= D3DVBF_3WEIGHTS) {
        mMatrices = static_cast<int>(blend) + 1;
    }
    // Indices in a vertex can name slots far beyond the number blended, so the cache then covers
    // kWorldMatrixCount. Without them matrices 0 to mMatrices - 1 suffice.
    const size_t worldCount = mIndexed ? kWorldMatrixCount : static_cast<size_t>(mMatrices);
    // The matrices start uninitialized; the flags beside them tell which ones hold a product.
    mWorldView.reset(new D3DMATRIX[worldCount]);
    mWorldViewMade.assign(worldCount, false);
    if (mMatrices == 1 && !mIndexed) WorldView(0);  // the only one: Transform takes it as made
    mProjection = state.projection;

    // Without normals lighting counts as off, and Light passes the vertex colour on.
    mLighting = rs(D3DRS_LIGHTING) != 0 && layout.normal >= 0;
    mNormalize = rs(D3DRS_NORMALIZENORMALS) != 0;
    const D3DCOLORVALUE global = ColorValue(rs(D3DRS_AMBIENT));
    mAmbient = global;
    // Ambient light does not depend on the normal, so the enabled lights' shares are summed here
    // once, and the loop over mLights adds just the diffuse part.
    for (const auto& [index, slot] : state.lights) {
        if (!slot.enabled) continue;
        mAmbient.r += slot.light.Ambient.r;
        mAmbient.g += slot.light.Ambient.g;
        mAmbient.b += slot.light.Ambient.b;
        const D3DVECTOR& d = slot.light.Direction;
        const D3DMATRIX& v = state.view;
        // Direction points away from the light; negated and turned into eye space it points
        // towards it, so a positive dot product with the normal means the surface is lit. With an
        // identity view, (0, 0, 1) becomes (0, 0, -1), and a normal of (0, 0, -1) gets the full 1.
        float dir[3] = {-(d.x * v._11 + d.y * v._21 + d.z * v._31), -(d.x * v._12 + d.y * v._22 + d.z * v._32),
                        -(d.x * v._13 + d.y * v._23 + d.z * v._33)};
        const float length = std::sqrt(dir[0] * dir[0] + dir[1] * dir[1] + dir[2] * dir[2]);
        // A zero direction stays zero: its dot product with a finite normal is 0, and the light
        // contributes its ambient share alone.
        if (length > 0.0f)
            for (float& c : dir) c /= length;
        mLights.push_back({{dir[0], dir[1], dir[2]}, slot.light.Diffuse});
    }
    // The sources matter just where a vertex colour exists and is enabled; otherwise the members
    // keep their initial values.
    if (rs(D3DRS_COLORVERTEX) && layout.diffuse >= 0) {
        mDiffuseSource = rs(D3DRS_DIFFUSEMATERIALSOURCE);
        mAmbientSource = rs(D3DRS_AMBIENTMATERIALSOURCE);
        mEmissiveSource = rs(D3DRS_EMISSIVEMATERIALSOURCE);
    }
    // A source other than D3DMCS_COLOR1 counts as the material, as it does for pick in Light.
    mFromMaterial = mDiffuseSource != D3DMCS_COLOR1 && mAmbientSource != D3DMCS_COLOR1 &&
                    mEmissiveSource != D3DMCS_COLOR1;
    if (mFromMaterial) {
        const D3DMATERIAL9& material = state.material;
        // Emissive plus ambient is then the same for the whole buffer: emissive 0.1, ambient light
        // 0.5 and material ambient 0.4 give 0.3. The alpha here goes unused, as Light takes it
        // from the diffuse colour.
        mMaterialBase = {material.Emissive.r + mAmbient.r * material.Ambient.r,
                         material.Emissive.g + mAmbient.g * material.Ambient.g,
                         material.Emissive.b + mAmbient.b * material.Ambient.b, 0.0f};
    }
    // The low byte is the coordinate count; the mask drops D3DTTFF_PROJECTED, which is 256.
    mTexTransform = state.stageStates[0][D3DTSS_TEXTURETRANSFORMFLAGS] & 0xFF;
    // The low half is the set's number; the high half holds the flags for generated coordinates.
    mTexSet = static_cast<int>(state.stageStates[0][D3DTSS_TEXCOORDINDEX] & 0xFFFF);
    mPointSize = FloatFromBits(rs(D3DRS_POINTSIZE));
    mPointScale = rs(D3DRS_POINTSCALEENABLE) != 0;
    mPointScaleA = FloatFromBits(rs(D3DRS_POINTSCALE_A));
    mPointScaleB = FloatFromBits(rs(D3DRS_POINTSCALE_B));
    mPointScaleC = FloatFromBits(rs(D3DRS_POINTSCALE_C));
    mPointMin = FloatFromBits(rs(D3DRS_POINTSIZE_MIN));
    mPointMax = FloatFromBits(rs(D3DRS_POINTSIZE_MAX));
    // The block forms have one base colour and one point size for the whole block, and they
    // transform and light without asking. A colour or size from the vertex, distance scaling or
    // pretransformed input therefore rules them out.
    const bool litFromMaterial =
        !layout.pretransformed && mLighting && mFromMaterial && layout.pointSize < 0 && !mPointScale;
    const bool avx2 = SimdLevel() == Simd::kAvx2;
    // Stays set beside mEightAtATime, so that a rest of four or more after the blocks of eight
    // still goes through ProcessFour. Blended vertices have no form of four, and their rest goes
    // one by one.
    mFourAtATime = litFromMaterial && mMatrices == 1 && !mIndexed;
    mEightAtATime = mFourAtATime && avx2;
    mEightBlended = litFromMaterial && (mMatrices > 1 || mIndexed) && avx2;
}

// Multiplies world matrix i by the view on first use and keeps the product; i must be below the
// count the constructor allocated. The array is not resized afterwards, so the reference stays
// good for this object's life. The cache is filled from const methods and without a lock, so calls
// that may fill it belong on one thread.
const D3DMATRIX& VertexProcessor::WorldView(size_t i) const {
    if (!mWorldViewMade[i]) {
        mWorldView[i] = Multiply(mState.world[i], mState.view);
        mWorldViewMade[i] = true;
    }
    return mWorldView[i];
}

// Brings position and normal to eye space, through one matrix or a weighted sum of up to four. The
// position must lie at the start of the vertex. A layout without normals yields a zero normal,
// which normalizing leaves alone.
[[gnu::always_inline]] inline void VertexProcessor::Transform(const uint8_t* vertex, float position[3], float normal[3]) const {
    const float in[3] = {ReadFloat(vertex), ReadFloat(vertex + 4), ReadFloat(vertex + 8)};
    float n[3] = {0, 0, 0};
    if (mLayout.normal >= 0)
        for (int i = 0; i < 3; ++i) n[i] = ReadFloat(vertex + mLayout.normal + 4 * i);

    if (mMatrices == 1 && !mIndexed) {
        // World matrix 0 of weight one: the sums below with the multiplications by one left out.
        const D3DMATRIX& m = mWorldView[0];
#if defined(__SSE2__)
        // The three columns side by side, each lane with the scalar form's operations in its order.
        const __m128 row0 = _mm_loadu_ps(m.m[0]), row1 = _mm_loadu_ps(m.m[1]), row2 = _mm_loadu_ps(m.m[2]);
        // Scaling whole rows and adding them computes the three dot products at once. The fourth
        // lane is carried along and dropped on copying out.
        const auto product = [&](const float v[3]) {
            return _mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_set1_ps(v[0]), row0), _mm_mul_ps(_mm_set1_ps(v[1]), row1)),
                              _mm_mul_ps(_mm_set1_ps(v[2]), row2));
        };
        alignas(16) float p[4], q[4];
        // Position takes row 3, the translation, and the normal does not. The added zero makes -0
        // into +0, as the blended sums below do by starting from zero.
        _mm_store_ps(p, _mm_add_ps(_mm_setzero_ps(), _mm_add_ps(product(in), _mm_loadu_ps(m.m[3]))));
        _mm_store_ps(q, _mm_add_ps(_mm_setzero_ps(), product(n)));
        for (int j = 0; j < 3; ++j) position[j] = p[j], normal[j] = q[j];
#else
        for (int j = 0; j < 3; ++j) {
            position[j] = 0.0f + (in[0] * m.m[0][j] + in[1] * m.m[1][j] + in[2] * m.m[2][j] + m.m[3][j]);
            normal[j] = 0.0f + (n[0] * m.m[0][j] + n[1] * m.m[1][j] + n[2] * m.m[2][j]);
        }
#endif
    } else {
        // The vertex stores one weight fewer than there are matrices, and the last is what remains
        // to one: 0.5 and 0.25 with three matrices leave 0.25. With a single indexed matrix the
        // loop does not run and its weight is 1.
        float weights[4] = {1, 0, 0, 0};
        float last = 1.0f;
        for (int i = 0; i < mMatrices - 1; ++i) {
            // Weights follow the twelve bytes of position. One that the layout lacks counts as
            // zero, so its share falls to the last matrix.
            weights[i] = i < mLayout.blendWeights ? ReadFloat(vertex + 12 + 4 * i) : 0.0f;
            last -= weights[i];
        }
        weights[mMatrices - 1] = last;
        // Byte k, counted from the low end, names the matrix for weight k. The constant selects
        // matrix k itself: shifted by 16 for k = 2, its low byte is 2.
        const DWORD packed = mIndexed ? ReadDword(vertex + mLayout.blendIndices) : 0x03020100u;

#if defined(__SSE2__)
        // The three columns side by side, each lane with the scalar form's operations in its order.
        const __m128 x = _mm_set1_ps(in[0]), y = _mm_set1_ps(in[1]), z = _mm_set1_ps(in[2]);
        const __m128 nx = _mm_set1_ps(n[0]), ny = _mm_set1_ps(n[1]), nz = _mm_set1_ps(n[2]);
        __m128 p = _mm_setzero_ps(), q = _mm_setzero_ps();
        for (int k = 0; k < mMatrices; ++k) {
            const float w = weights[k];
            // Skipping a zero weight saves making a matrix that adds nothing, and keeps out the
            // NaN that zero times an infinite element would give.
            if (w == 0.0f && mMatrices > 1) continue;
            const D3DMATRIX& m = WorldView((packed >> (8 * k)) & 0xFF);
            const __m128 row0 = _mm_loadu_ps(m.m[0]), row1 = _mm_loadu_ps(m.m[1]),
                         row2 = _mm_loadu_ps(m.m[2]);
            const __m128 weight = _mm_set1_ps(w);
            const __m128 moved = _mm_add_ps(
                _mm_add_ps(_mm_add_ps(_mm_mul_ps(x, row0), _mm_mul_ps(y, row1)), _mm_mul_ps(z, row2)),
                _mm_loadu_ps(m.m[3]));
            const __m128 turned =
                _mm_add_ps(_mm_add_ps(_mm_mul_ps(nx, row0), _mm_mul_ps(ny, row1)), _mm_mul_ps(nz, row2));
            p = _mm_add_ps(p, _mm_mul_ps(weight, moved));
            q = _mm_add_ps(q, _mm_mul_ps(weight, turned));
        }
        // The results are arrays of three floats, so the four lanes go through a buffer instead of
        // being stored past their end.
        alignas(16) float pp[4], qq[4];
        _mm_store_ps(pp, p);
        _mm_store_ps(qq, q);
        for (int j = 0; j < 3; ++j) position[j] = pp[j], normal[j] = qq[j];
#else
        for (int i = 0; i < 3; ++i) position[i] = normal[i] = 0.0f;
        for (int k = 0; k < mMatrices; ++k) {
            const float w = weights[k];
            if (w == 0.0f && mMatrices > 1) continue;
            const D3DMATRIX& m = WorldView((packed >> (8 * k)) & 0xFF);
            for (int j = 0; j < 3; ++j) {
                position[j] += w * (in[0] * m.m[0][j] + in[1] * m.m[1][j] + in[2] * m.m[2][j] + m.m[3][j]);
                normal[j] += w * (n[0] * m.m[0][j] + n[1] * m.m[1][j] + n[2] * m.m[2][j]);
            }
        }
#endif
    }
    // A scaling matrix or a blend changes a normal's length, which would brighten or darken the
    // diffuse light. A zero length is left alone to avoid dividing by zero.
    if (mNormalize) {
        const float length = std::sqrt(normal[0] * normal[0] + normal[1] * normal[1] + normal[2] * normal[2]);
        if (length > 0.0f)
            for (int j = 0; j < 3; ++j) normal[j] /= length;
    }
}

// Writes the colour scaled to 0..255. The normal must be in eye space, like the light directions.
[[gnu::always_inline]] inline void VertexProcessor::Light(const uint8_t* vertex, const float normal[3], ClipVertex& out) const {
    const bool colored = mLayout.diffuse >= 0;
    // Unlit vertices take their own colour, or white if they have none. ColorValue stays within
    // 0..1, so no clamping is needed.
    if (!mLighting) {
        const D3DCOLORVALUE vertexColor = colored ? ColorValue(ReadDword(vertex + mLayout.diffuse))
                                                  : D3DCOLORVALUE{1, 1, 1, 1};
        out.r = vertexColor.r * 255.0f;
        out.g = vertexColor.g * 255.0f;
        out.b = vertexColor.b * 255.0f;
        out.a = vertexColor.a * 255.0f;
        return;
    }
    float r, g, b;
    D3DCOLORVALUE diffuse;
    // The base was worked out by the constructor, so the vertex colour need not be read.
    if (mFromMaterial) {
        r = mMaterialBase.r;
        g = mMaterialBase.g;
        b = mMaterialBase.b;
        diffuse = mState.material.Diffuse;
    } else {
        const D3DCOLORVALUE vertexColor = colored ? ColorValue(ReadDword(vertex + mLayout.diffuse))
                                                  : D3DCOLORVALUE{1, 1, 1, 1};
        const D3DMATERIAL9& material = mState.material;
        const auto pick = [&](DWORD source, const D3DCOLORVALUE& fromMaterial) {
            return source == D3DMCS_COLOR1 ? vertexColor : fromMaterial;
        };
        diffuse = pick(mDiffuseSource, material.Diffuse);
        const D3DCOLORVALUE ambient = pick(mAmbientSource, material.Ambient);
        const D3DCOLORVALUE emissive = pick(mEmissiveSource, material.Emissive);
        r = emissive.r + mAmbient.r * ambient.r;
        g = emissive.g + mAmbient.g * ambient.g;
        b = emissive.b + mAmbient.b * ambient.b;
    }
#if defined(__SSE2__)
    // Red, green, blue and alpha side by side, each lane with the scalar form's operations in its order
    // (maximum and minimum with the bound first keep a NaN, as std::clamp does).
    const __m128 diffuseLanes = _mm_setr_ps(diffuse.r, diffuse.g, diffuse.b, diffuse.a);
    // The alpha lane starts at zero and the lights' alpha is zero as well; the diffuse alpha takes
    // its place after the loop.
    __m128 sum = _mm_setr_ps(r, g, b, 0.0f);
    for (const DirectionalLight& light : mLights) {
        const float lambert = normal[0] * light.dir[0] + normal[1] * light.dir[1] + normal[2] * light.dir[2];
        // A light behind the surface must not subtract colour. A NaN fails this test and goes on
        // into the sum, which the block forms reproduce with a "not less or equal" comparison.
        if (lambert <= 0.0f) continue;
        const __m128 lightLanes = _mm_setr_ps(light.diffuse.r, light.diffuse.g, light.diffuse.b, 0.0f);
        sum = _mm_add_ps(sum, _mm_mul_ps(_mm_mul_ps(_mm_set1_ps(lambert), lightLanes), diffuseLanes));
    }
    // The sum's red, green and blue with the diffuse alpha.
    const __m128 rgb = _mm_shuffle_ps(sum, _mm_unpackhi_ps(sum, diffuseLanes), _MM_SHUFFLE(3, 0, 1, 0));
    const __m128 clamped = _mm_min_ps(_mm_set1_ps(1.0f), _mm_max_ps(_mm_setzero_ps(), rgb));
    // Stores four floats from r on, so r, g, b and a must be adjacent and in this order in
    // ClipVertex.
    _mm_storeu_ps(&out.r, _mm_mul_ps(clamped, _mm_set1_ps(255.0f)));
#else
    for (const DirectionalLight& light : mLights) {
        const float lambert = normal[0] * light.dir[0] + normal[1] * light.dir[1] + normal[2] * light.dir[2];
        if (lambert <= 0.0f) continue;
        r += lambert * light.diffuse.r * diffuse.r;
        g += lambert * light.diffuse.g * diffuse.g;
        b += lambert * light.diffuse.b * diffuse.b;
    }
    out.r = std::clamp(r, 0.0f, 1.0f) * 255.0f;
    out.g = std::clamp(g, 0.0f, 1.0f) * 255.0f;
    out.b = std::clamp(b, 0.0f, 1.0f) * 255.0f;
    out.a = std::clamp(diffuse.a, 0.0f, 1.0f) * 255.0f;
#endif
}

// Both coordinates are zero where the layout lacks the set chosen by mTexSet; otherwise they are
// taken as stored or through texture matrix 0.
[[gnu::always_inline]] inline void VertexProcessor::TexCoords(const uint8_t* vertex, ClipVertex& out) const {
    out.u = out.v = 0.0f;
    if (mTexSet >= mLayout.texCount) return;
    const uint8_t* tex = vertex + mLayout.tex[mTexSet];
    const float u = ReadFloat(tex), v = ReadFloat(tex + 4);
    if (mTexTransform == D3DTTFF_DISABLE) {
        out.u = u;
        out.v = v;
        return;
    }
    // Two coordinates enter the matrix as (u, v, 1, 0).
    const D3DMATRIX& m = mState.textureTransforms[0];
    // The third coordinate of 1 makes row 3 the offset: u = 0.5 with _11 = 2, _21 = 0 and _31 =
    // 0.25 gives 1.25.
    out.u = u * m._11 + v * m._21 + m._31;
    out.v = u * m._12 + v * m._22 + m._32;
}

#if defined(__SSE2__)
// Does for four vertices what Transform, the projection and Light do for one, with a vector per
// component. It requires mFourAtATime: it uses mWorldView[0] without asking whether it was made,
// and mMaterialBase without looking at the colour sources.
void VertexProcessor::ProcessFour(const uint8_t* data, UINT stride, ClipVertex* out) const {
    // Three floats as they lie, reading nothing past them.
    const auto load3 = [](const uint8_t* from) {
        int32_t z;
        std::memcpy(&z, from + 8, 4);
        return _mm_castsi128_ps(_mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(from)),
                                                   _mm_cvtsi32_si128(z)));
    };
    const auto vertex = [&](int i) { return data + static_cast<size_t>(i) * stride; };
    // Until the transposition these names hold whole vertices, x being vertex 0's x, y, z and 0.
    // Afterwards x holds the four x values, and unused the zeros.
    __m128 x = load3(vertex(0)), y = load3(vertex(1)), z = load3(vertex(2)), unused = load3(vertex(3));
    _MM_TRANSPOSE4_PS(x, y, z, unused);
    __m128 nx = _mm_setzero_ps(), ny = nx, nz = nx;
    if (mLayout.normal >= 0) {
        nx = load3(vertex(0) + mLayout.normal), ny = load3(vertex(1) + mLayout.normal);
        nz = load3(vertex(2) + mLayout.normal), unused = load3(vertex(3) + mLayout.normal);
        _MM_TRANSPOSE4_PS(nx, ny, nz, unused);
    }

    // Transform: the world-view matrix's columns, then zero plus each sum.
    const D3DMATRIX& m = mWorldView[0];
    // Leaves out row 3, which the position and the projection add themselves and the normal must
    // not have.
    const auto column = [](const D3DMATRIX& matrix, int j, __m128 a, __m128 b, __m128 c) {
        const auto at = [&](int i) { return _mm_set1_ps(matrix.m[i][j]); };
        return _mm_add_ps(_mm_add_ps(_mm_mul_ps(a, at(0)), _mm_mul_ps(b, at(1))), _mm_mul_ps(c, at(2)));
    };
    const __m128 zero = _mm_setzero_ps();
    __m128 p[3], n[3];
    for (int j = 0; j < 3; ++j) {
        p[j] = _mm_add_ps(zero, _mm_add_ps(column(m, j, x, y, z), _mm_set1_ps(m.m[3][j])));
        n[j] = _mm_add_ps(zero, column(m, j, nx, ny, nz));
    }
    if (mNormalize) {
        const __m128 length = _mm_sqrt_ps(
            _mm_add_ps(_mm_add_ps(_mm_mul_ps(n[0], n[0]), _mm_mul_ps(n[1], n[1])), _mm_mul_ps(n[2], n[2])));
        // SSE2 has no blend instruction, so the mask joins the two results by and, and-not and or.
        // The 0 / 0 of a zero normal is computed but masked away.
        const __m128 positive = _mm_cmpgt_ps(length, zero);
        for (__m128& c : n)
            c = _mm_or_ps(_mm_and_ps(positive, _mm_div_ps(c, length)), _mm_andnot_ps(positive, c));
    }

    // The projection.
    const D3DMATRIX& q = mProjection;
    __m128 clip[4];
    for (int j = 0; j < 4; ++j) clip[j] = _mm_add_ps(column(q, j, p[0], p[1], p[2]), _mm_set1_ps(q.m[3][j]));

    // Light: the material's base, then each light where it falls on the front.
    const D3DCOLORVALUE& diffuse = mState.material.Diffuse;
    __m128 color[3] = {_mm_set1_ps(mMaterialBase.r), _mm_set1_ps(mMaterialBase.g),
                       _mm_set1_ps(mMaterialBase.b)};
    const float diffuseRgb[3] = {diffuse.r, diffuse.g, diffuse.b};
    for (const DirectionalLight& light : mLights) {
        const __m128 lambert = _mm_add_ps(_mm_add_ps(_mm_mul_ps(n[0], _mm_set1_ps(light.dir[0])),
                                                     _mm_mul_ps(n[1], _mm_set1_ps(light.dir[1]))),
                                          _mm_mul_ps(n[2], _mm_set1_ps(light.dir[2])));
        // True where the light is in front and also for NaN, the exact opposite of the test by
        // which Light skips a light.
        const __m128 lit = _mm_cmpnle_ps(lambert, zero);
        const float lightRgb[3] = {light.diffuse.r, light.diffuse.g, light.diffuse.b};
        for (int c = 0; c < 3; ++c) {
            const __m128 term =
                _mm_mul_ps(_mm_mul_ps(lambert, _mm_set1_ps(lightRgb[c])), _mm_set1_ps(diffuseRgb[c]));
            color[c] = _mm_or_ps(_mm_and_ps(lit, _mm_add_ps(color[c], term)), _mm_andnot_ps(lit, color[c]));
        }
    }
    const auto clamped = [&](__m128 v) {
        return _mm_mul_ps(_mm_min_ps(_mm_set1_ps(1.0f), _mm_max_ps(zero, v)), _mm_set1_ps(255.0f));
    };
    __m128 r = clamped(color[0]), g = clamped(color[1]), b = clamped(color[2]),
           a = clamped(_mm_set1_ps(diffuse.a));

    // Returns to one vector per vertex, ready to be stored as x, y, z, w and r, g, b, a.
    _MM_TRANSPOSE4_PS(clip[0], clip[1], clip[2], clip[3]);
    _MM_TRANSPOSE4_PS(r, g, b, a);
    // std::clamp requires that its lower bound not exceed the upper. Raising the upper bound
    // ensures this: a minimum of 4 and a maximum of 2 give 4.
    const float size = std::clamp(mPointSize, mPointMin, std::max(mPointMin, mPointMax));
    const __m128 colors[4] = {r, g, b, a};
    for (int i = 0; i < 4; ++i) {
        ClipVertex& v = out[i];
        _mm_storeu_ps(&v.x, clip[i]);
        _mm_storeu_ps(&v.r, colors[i]);
        TexCoords(vertex(i), v);
        v.pointSize = size;
    }
}
#endif

// Fills out[0] to out[count - 1]. The loops share first, each going on where the one before
// stopped: fifteen unblended vertices with both block forms allowed go as eight, four and three
// single ones.
void VertexProcessor::Process(const uint8_t* data, UINT count, UINT stride, ClipVertex* out) const {
    UINT first = 0;
#if defined(TAVLIN_D3D_AVX2)
    if (mEightAtATime || mEightBlended) {
        // One size serves the blocks, since these forms are chosen only without sizes in the
        // vertices and without distance scaling.
        const float size = std::clamp(mPointSize, mPointMin, std::max(mPointMin, mPointMax));
        const D3DMATRIX* texTransform = mTexTransform == D3DTTFF_DISABLE ? nullptr : &mState.textureTransforms[0];
        for (; first + 8 <= count; first += 8) {
            const uint8_t* eight = data + static_cast<size_t>(first) * stride;
            if (mEightAtATime) {
                ProcessEight(eight, stride, out + first, &mWorldView[0], nullptr, mLights.data(), mLights.size(),
                             texTransform, size);
                continue;
            }
            // Rows 0 to 2 take x, y and z of the positions, rows 3 to 5 those of the normals, with
            // a column per vertex. ProcessEight loads whole rows with aligned loads, hence the
            // alignment.
            alignas(32) float made[6][8];
            for (int i = 0; i < 8; ++i) {
                float position[3], normal[3];
                // Blending picks matrices vertex by vertex, so this part stays single and just
                // projection and lighting run eight wide. The normals come back normalized if that
                // was asked.
                Transform(eight + static_cast<size_t>(i) * stride, position, normal);
                for (int j = 0; j < 3; ++j) made[j][i] = position[j], made[3 + j][i] = normal[j];
            }
            ProcessEight(eight, stride, out + first, nullptr, made, mLights.data(), mLights.size(), texTransform,
                         size);
        }
    }
#endif
#if defined(__SSE2__)
    if (mFourAtATime)
        for (; first + 4 <= count; first += 4)
            ProcessFour(data + static_cast<size_t>(first) * stride, stride, out + first);
#endif
    for (UINT i = first; i < count; ++i) {
        const uint8_t* vertex = data + static_cast<size_t>(i) * stride;
        ClipVertex& v = out[i];
        float normal[3] = {0, 0, 0};
        float eye[3] = {0, 0, 0};
        // Such vertices carry screen coordinates and 1/w: an rhw of 0.25 gives w = 4, and an rhw
        // of zero gives w = 1 instead of a division by zero. Normal and eye position stay zero, so
        // directional lights add nothing.
        if (mLayout.pretransformed) {
            v.x = ReadFloat(vertex);
            v.y = ReadFloat(vertex + 4);
            v.z = ReadFloat(vertex + 8);
            const float rhw = ReadFloat(vertex + 12);
            v.w = rhw != 0.0f ? 1.0f / rhw : 1.0f;
        } else {
            float p[3];
            Transform(vertex, p, normal);
            const D3DMATRIX& m = mProjection;
#if defined(__SSE2__)
            // x, y, z and w side by side, each lane with the scalar form's operations in its order.
            const auto row = [&](int i) { return _mm_loadu_ps(m.m[i]); };
            const __m128 sum =
                _mm_add_ps(_mm_mul_ps(_mm_set1_ps(p[0]), row(0)), _mm_mul_ps(_mm_set1_ps(p[1]), row(1)));
            // Writes four floats from x on, so x, y, z and w must be adjacent in ClipVertex. Row 3
            // is added unscaled because the eye position has w = 1.
            _mm_storeu_ps(&v.x, _mm_add_ps(_mm_add_ps(sum, _mm_mul_ps(_mm_set1_ps(p[2]), row(2))), row(3)));
#else
            v.x = p[0] * m._11 + p[1] * m._21 + p[2] * m._31 + m._41;
            v.y = p[0] * m._12 + p[1] * m._22 + p[2] * m._32 + m._42;
            v.z = p[0] * m._13 + p[1] * m._23 + p[2] * m._33 + m._43;
            v.w = p[0] * m._14 + p[1] * m._24 + p[2] * m._34 + m._44;
#endif
            // Kept for the point scaling below, which needs the distance from the eye and not the
            // projected position.
            std::memcpy(eye, p, sizeof eye);
        }
        Light(vertex, normal, v);
        TexCoords(vertex, v);
        float size = mLayout.pointSize >= 0 ? ReadFloat(vertex + mLayout.pointSize) : mPointSize;
        // Pretransformed vertices have no eye position to measure a distance from.
        if (mPointScale && !mLayout.pretransformed) {
            const float eyeDistance = std::sqrt(eye[0] * eye[0] + eye[1] * eye[1] + eye[2] * eye[2]);
            // The size falls with the root of this polynomial: factors 0, 0 and 1 at distance 2
            // give d = 4 and a factor of 0.5, so size 0.1 in a viewport 480 high becomes 24
            // pixels. Where d is not positive there is no root to take, and the largest size is
            // used.
            const float d = mPointScaleA + mPointScaleB * eyeDistance + mPointScaleC * eyeDistance * eyeDistance;
            size = d > 0.0f ? static_cast<float>(mState.viewport.Height) * size * std::sqrt(1.0f / d) : mPointMax;
        }
        v.pointSize = std::clamp(size, mPointMin, std::max(mPointMin, mPointMax));
    }
}

}  // namespace d3d

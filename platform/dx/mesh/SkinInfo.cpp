#include "platform/dx/mesh/SkinInfo.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/dx/Math.h"

namespace dx {

HRESULT D3DXCreateSkinInfoFVF(DWORD numVertices, DWORD fvf, DWORD numBones, ID3DXSkinInfo** out) {
    if (!out) return d3d::D3DERR_INVALIDCALL;
    *out = nullptr;
    if (!LayoutOf(fvf).Valid()) return d3d::D3DERR_INVALIDCALL;
    *out = new ID3DXSkinInfo(numVertices, fvf, numBones);
    return d3d::S_OK;
}

ID3DXSkinInfo::ID3DXSkinInfo(DWORD numVertices, DWORD fvf, DWORD numBones)
    : mNumVertices(numVertices), mFvf(fvf), mBones(numBones) {
    for (Bone& bone : mBones) D3DXMatrixIdentity(&bone.offset);
}

const char* ID3DXSkinInfo::GetBoneName(DWORD bone) const {
    return bone < mBones.size() ? mBones[bone].name.c_str() : nullptr;
}

HRESULT ID3DXSkinInfo::SetBoneName(DWORD bone, const char* name) {
    if (bone >= mBones.size() || !name) return d3d::D3DERR_INVALIDCALL;
    mBones[bone].name = name;
    return d3d::S_OK;
}

D3DXMATRIX* ID3DXSkinInfo::GetBoneOffsetMatrix(DWORD bone) {
    return bone < mBones.size() ? &mBones[bone].offset : nullptr;
}

HRESULT ID3DXSkinInfo::SetBoneOffsetMatrix(DWORD bone, const D3DXMATRIX* offset) {
    if (bone >= mBones.size() || !offset) return d3d::D3DERR_INVALIDCALL;
    mBones[bone].offset = *offset;
    return d3d::S_OK;
}

DWORD ID3DXSkinInfo::GetNumBoneInfluences(DWORD bone) const {
    return bone < mBones.size() ? static_cast<DWORD>(mBones[bone].vertices.size()) : 0;
}

HRESULT ID3DXSkinInfo::GetBoneInfluence(DWORD bone, DWORD* vertices, float* weights) const {
    if (bone >= mBones.size() || !vertices || !weights) return d3d::D3DERR_INVALIDCALL;
    std::copy(mBones[bone].vertices.begin(), mBones[bone].vertices.end(), vertices);
    std::copy(mBones[bone].weights.begin(), mBones[bone].weights.end(), weights);
    return d3d::S_OK;
}

HRESULT ID3DXSkinInfo::SetBoneInfluence(DWORD bone, DWORD count, const DWORD* vertices, const float* weights) {
    if (bone >= mBones.size() || (count && (!vertices || !weights))) return d3d::D3DERR_INVALIDCALL;
    for (DWORD i = 0; i < count; ++i) {
        if (vertices[i] >= mNumVertices) return d3d::D3DERR_INVALIDCALL;
    }
    mBones[bone].vertices.assign(vertices, vertices + count);
    mBones[bone].weights.assign(weights, weights + count);
    return d3d::S_OK;
}

std::vector<std::vector<ID3DXSkinInfo::Influence>> ID3DXSkinInfo::VertexInfluences() const {
    std::vector<std::vector<Influence>> result(mNumVertices);
    for (DWORD b = 0; b < mBones.size(); ++b) {
        const Bone& bone = mBones[b];
        for (size_t i = 0; i < bone.vertices.size(); ++i) {
            if (bone.weights[i] > 0.0f) result[bone.vertices[i]].push_back({b, bone.weights[i]});
        }
    }
    for (auto& list : result) {
        std::stable_sort(list.begin(), list.end(), [](const Influence& a, const Influence& b) { return a.weight > b.weight; });
    }
    return result;
}

HRESULT ID3DXSkinInfo::GetMaxVertexInfluences(DWORD* maxInfluences) const {
    if (!maxInfluences) return d3d::D3DERR_INVALIDCALL;
    size_t most = 0;
    for (const auto& list : VertexInfluences()) most = std::max(most, list.size());
    *maxInfluences = static_cast<DWORD>(most);
    return d3d::S_OK;
}

HRESULT ID3DXSkinInfo::GetMaxFaceInfluences(const ID3DXMesh* mesh, DWORD* maxInfluences) const {
    if (!mesh || !maxInfluences || mesh->GetNumVertices() != mNumVertices) return d3d::D3DERR_INVALIDCALL;
    const auto influences = VertexInfluences();
    size_t most = 0;
    std::vector<DWORD> bones;
    for (DWORD f = 0; f < mesh->GetNumFaces(); ++f) {
        bones.clear();
        for (DWORD c = 0; c < 3; ++c) {
            const DWORD v = mesh->Index(f, c);
            if (v >= mNumVertices) return d3d::D3DERR_INVALIDCALL;
            for (const Influence& in : influences[v]) bones.push_back(in.bone);
        }
        std::sort(bones.begin(), bones.end());
        most = std::max<size_t>(most, std::unique(bones.begin(), bones.end()) - bones.begin());
    }
    *maxInfluences = static_cast<DWORD>(most);
    return d3d::S_OK;
}

HRESULT ID3DXSkinInfo::UpdateSkinnedMesh(const D3DXMATRIX* boneTransforms,
                                         const D3DXMATRIX* boneInvTransposeTransforms, const void* src,
                                         void* dst) const {
    if (!boneTransforms || !src || !dst) return d3d::D3DERR_INVALIDCALL;
    const VertexLayout layout = LayoutOf(mFvf);
    const auto* in = static_cast<const uint8_t*>(src);
    auto* out = static_cast<uint8_t*>(dst);
    std::memcpy(out, in, static_cast<size_t>(mNumVertices) * layout.stride);
    std::vector<uint8_t> cleared(mNumVertices, 0);
    const D3DXMATRIX* normalMatrices = boneInvTransposeTransforms ? boneInvTransposeTransforms : boneTransforms;
    const bool normals = layout.normal >= 0;
    for (DWORD b = 0; b < mBones.size(); ++b) {
        const D3DXMATRIX& m = boneTransforms[b];
        const D3DXMATRIX& n = normalMatrices[b];
        const Bone& bone = mBones[b];
#if defined(__SSE2__)
        // The three sums side by side, each lane with the scalar form's operations in its order.
        const __m128 m0 = _mm_loadu_ps(m.m[0]), m1 = _mm_loadu_ps(m.m[1]), m2 = _mm_loadu_ps(m.m[2]);
        const __m128 m3 = _mm_loadu_ps(m.m[3]);
        const __m128 n0 = _mm_loadu_ps(n.m[0]), n1 = _mm_loadu_ps(n.m[1]), n2 = _mm_loadu_ps(n.m[2]);
        // Eight bytes and four, as they were stored: a wider load of narrower stores would wait for them.
        const auto load3 = [](const uint8_t* from) {
            int32_t z;
            std::memcpy(&z, from + 8, 4);
            return _mm_castsi128_ps(
                _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(from)), _mm_cvtsi32_si128(z)));
        };
        const auto store3 = [](uint8_t* to, __m128 value) {
            _mm_storel_epi64(reinterpret_cast<__m128i*>(to), _mm_castps_si128(value));
            const int32_t z = _mm_cvtsi128_si32(_mm_castps_si128(_mm_movehl_ps(value, value)));
            std::memcpy(to + 8, &z, 4);
        };
        const auto product = [](__m128 p, __m128 r0, __m128 r1, __m128 r2) {
            return _mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_shuffle_ps(p, p, 0x00), r0), _mm_mul_ps(_mm_shuffle_ps(p, p, 0x55), r1)),
                              _mm_mul_ps(_mm_shuffle_ps(p, p, 0xAA), r2));
        };
#endif
        for (size_t i = 0; i < bone.vertices.size(); ++i) {
            const DWORD v = bone.vertices[i];
            const float w = bone.weights[i];
            const uint8_t* source = in + static_cast<size_t>(v) * layout.stride;
            uint8_t* target = out + static_cast<size_t>(v) * layout.stride;
#if defined(__SSE2__)
            const __m128 weight = _mm_set1_ps(w);
            const __m128 position = _mm_add_ps(product(load3(source), m0, m1, m2), m3);
            store3(target, _mm_add_ps(cleared[v] ? load3(target) : _mm_setzero_ps(), _mm_mul_ps(weight, position)));
            if (normals) {
                const __m128 normal = product(load3(source + layout.normal), n0, n1, n2);
                store3(target + layout.normal, _mm_add_ps(cleared[v] ? load3(target + layout.normal) : _mm_setzero_ps(),
                                                          _mm_mul_ps(weight, normal)));
            }
#else
            float p[3];
            float q[3];
            std::memcpy(p, source, 12);
            std::memcpy(q, target, 12);
            if (!cleared[v]) q[0] = q[1] = q[2] = 0.0f;
            for (int c = 0; c < 3; ++c) q[c] += w * (p[0] * m.m[0][c] + p[1] * m.m[1][c] + p[2] * m.m[2][c] + m.m[3][c]);
            std::memcpy(target, q, 12);
            if (normals) {
                std::memcpy(p, source + layout.normal, 12);
                std::memcpy(q, target + layout.normal, 12);
                if (!cleared[v]) q[0] = q[1] = q[2] = 0.0f;
                for (int c = 0; c < 3; ++c) q[c] += w * (p[0] * n.m[0][c] + p[1] * n.m[1][c] + p[2] * n.m[2][c]);
                std::memcpy(target + layout.normal, q, 12);
            }
#endif
            cleared[v] = 1;
        }
    }
    return d3d::S_OK;
}

}  // namespace dx

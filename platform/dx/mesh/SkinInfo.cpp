/*
 * Keeps a name, an offset matrix and a vertex weight list for each bone, and uses them to skin
 * vertices in software. Weights arrive one bone at a time; each accepted list triggers a rebuild
 * of a flat index ordered by vertex, which is what the skinning loop walks. The influence counts
 * take another path: every query builds fresh per-vertex lists from the bones, leaving out weights
 * that are not above zero. Both paths rely on vertex indices having been checked when the weights
 * were set.
 */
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
    // The layout is checked here because the constructor takes any format and UpdateSkinnedMesh
    // later uses the stride and offsets as they come.
    if (!LayoutOf(fvf).Valid()) return d3d::D3DERR_INVALIDCALL;
    *out = new ID3DXSkinInfo(numVertices, fvf, numBones);
    return d3d::S_OK;
}

ID3DXSkinInfo::ID3DXSkinInfo(DWORD numVertices, DWORD fvf, DWORD numBones)
    : mNumVertices(numVertices), mFvf(fvf), mBones(numBones) {
    // A bone whose offset is not set behaves as if it had none. The per-vertex index stays empty
    // until SetBoneInfluence first succeeds.
    for (Bone& bone : mBones) D3DXMatrixIdentity(&bone.offset);
}

// The pointer refers to the stored string, so it must not be kept across a SetBoneName call for
// the same bone.
const char* ID3DXSkinInfo::GetBoneName(DWORD bone) const {
    return bone < mBones.size() ? mBones[bone].name.c_str() : nullptr;
}

HRESULT ID3DXSkinInfo::SetBoneName(DWORD bone, const char* name) {
    if (bone >= mBones.size() || !name) return d3d::D3DERR_INVALIDCALL;
    mBones[bone].name = name;
    return d3d::S_OK;
}

// Hands out the stored matrix itself, so writes through the pointer change the bone.
// UpdateSkinnedMesh does not read it: callers must already have combined it into the bone
// transforms they pass.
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

// Both arrays need room for GetNumBoneInfluences(bone) entries; no size is passed to check
// against.
HRESULT ID3DXSkinInfo::GetBoneInfluence(DWORD bone, DWORD* vertices, float* weights) const {
    if (bone >= mBones.size() || !vertices || !weights) return d3d::D3DERR_INVALIDCALL;
    std::copy(mBones[bone].vertices.begin(), mBones[bone].vertices.end(), vertices);
    std::copy(mBones[bone].weights.begin(), mBones[bone].weights.end(), weights);
    return d3d::S_OK;
}

HRESULT ID3DXSkinInfo::SetBoneInfluence(DWORD bone, DWORD count, const DWORD* vertices, const float* weights) {
    if (bone >= mBones.size() || (count && (!vertices || !weights))) return d3d::D3DERR_INVALIDCALL;
    // The whole list is checked before anything is stored, so a rejected call leaves the bone's
    // old influences in place.
    for (DWORD i = 0; i < count; ++i) {
        if (vertices[i] >= mNumVertices) return d3d::D3DERR_INVALIDCALL;
    }
    // Replaces the earlier list rather than adding to it; a count of zero clears the bone.
    mBones[bone].vertices.assign(vertices, vertices + count);
    mBones[bone].weights.assign(weights, weights + count);
    IndexInfluences();
    return d3d::S_OK;
}

void ID3DXSkinInfo::IndexInfluences() {
    // A counting sort by vertex. The extra entry gives the last vertex an end position too.
    mFirstInfluence.assign(mNumVertices + size_t{1}, 0);
    // Counts go one place ahead so that the running sum yields start positions. With three
    // vertices, bone 0 on {0, 2} and bone 1 on {2}, the counts are 0,1,0,2 and the sums 0,1,1,3:
    // vertex 1 has an empty run and vertex 2 owns entries 1 and 2.
    for (const Bone& bone : mBones)
        for (DWORD v : bone.vertices) ++mFirstInfluence[v + size_t{1}];
    for (size_t v = 0; v < mNumVertices; ++v) mFirstInfluence[v + 1] += mFirstInfluence[v];
    mInfluences.resize(mFirstInfluence[mNumVertices]);
    // Write cursors, one per vertex. They are a copy because filling advances them, while
    // mFirstInfluence must keep the starts.
    std::vector<DWORD> next(mFirstInfluence.begin(), mFirstInfluence.end() - 1);
    for (DWORD b = 0; b < mBones.size(); ++b) {
        const Bone& bone = mBones[b];
        for (size_t i = 0; i < bone.vertices.size(); ++i)
            mInfluences[next[bone.vertices[i]]++] = {b, bone.weights[i]};
    }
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
        // Stable, so equal weights stay in bone order: 0.25, 0.5, 0.25 on bones 0, 1, 2 gives 1,
        // 0, 2.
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
    // The mesh's indices are used to look up this skin's vertices, so the vertex counts have to
    // agree.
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
        // std::unique only drops neighbouring duplicates, hence the sort: bones 2,0,2,1 become
        // 0,1,2,2 and count as 3.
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
    // Equal pointers mean skinning in place and need no copy. Buffers that overlap only partly are
    // not allowed, as memcpy requires.
    if (out != in) std::memcpy(out, in, static_cast<size_t>(mNumVertices) * layout.stride);
    // Also protects the loop below when no influences were ever set, since mFirstInfluence is then
    // empty.
    if (mInfluences.empty()) return d3d::S_OK;
    // Without separate normal matrices the bone matrices serve, minus their translation. The
    // resulting normals are not rescaled to unit length.
    const D3DXMATRIX* normalMatrices = boneInvTransposeTransforms ? boneInvTransposeTransforms : boneTransforms;
    const bool normals = layout.normal >= 0;
    // Vertex by vertex, its bones in index order: each sum starts from zero and is stored once.
    for (DWORD v = 0; v < mNumVertices; ++v) {
        const Influence* first = mInfluences.data() + mFirstInfluence[v];
        const Influence* const end = mInfluences.data() + mFirstInfluence[v + 1];
        // An unweighted vertex keeps the copied values instead of collapsing to a zero sum.
        if (first == end) continue;
        const uint8_t* source = in + static_cast<size_t>(v) * layout.stride;
        uint8_t* target = out + static_cast<size_t>(v) * layout.stride;
#if defined(__SSE2__)
        // The three sums side by side, each lane with the scalar form's operations in its order.
        const auto load3 = [](const uint8_t* from) {
            // Loads exactly 12 bytes, as 8 and 4; a 16-byte load could run past the end of the
            // last vertex.
            int32_t z;
            std::memcpy(&z, from + 8, 4);
            return _mm_castsi128_ps(
                _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(from)), _mm_cvtsi32_si128(z)));
        };
        const auto store3 = [](uint8_t* to, __m128 value) {
            // Writes only 12 bytes, because the next 4 belong to another vertex element or to the
            // next vertex.
            _mm_storel_epi64(reinterpret_cast<__m128i*>(to), _mm_castps_si128(value));
            const int32_t z = _mm_cvtsi128_si32(_mm_castps_si128(_mm_movehl_ps(value, value)));
            std::memcpy(to + 8, &z, 4);
        };
        const auto product = [](__m128 p, const D3DXMATRIX& m) {
            // Row vector times the upper three rows: the shuffles spread x, y and z over all
            // lanes. Translation is left to the caller, as normals must not receive it.
            return _mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_shuffle_ps(p, p, 0x00), _mm_loadu_ps(m.m[0])),
                                         _mm_mul_ps(_mm_shuffle_ps(p, p, 0x55), _mm_loadu_ps(m.m[1]))),
                              _mm_mul_ps(_mm_shuffle_ps(p, p, 0xAA), _mm_loadu_ps(m.m[2])));
        };
        // Position and normal are both loaded before either is stored, which is what makes
        // skinning in place work.
        const __m128 position = load3(source);
        const __m128 normal = normals ? load3(source + layout.normal) : _mm_setzero_ps();
        __m128 p = _mm_setzero_ps(), n = _mm_setzero_ps();
        for (; first != end; ++first) {
            const D3DXMATRIX& m = boneTransforms[first->bone];
            const __m128 weight = _mm_set1_ps(first->weight);
            // Weights are not normalised. For x = 1 and bones moving x by 4 and 8 with weights
            // 0.25 and 0.75, the sum is 0.25 * 5 + 0.75 * 9 = 8.
            p = _mm_add_ps(p, _mm_mul_ps(weight, _mm_add_ps(product(position, m), _mm_loadu_ps(m.m[3]))));
            if (normals) n = _mm_add_ps(n, _mm_mul_ps(weight, product(normal, normalMatrices[first->bone])));
        }
        store3(target, p);
        if (normals) store3(target + layout.normal, n);
#else
        float position[3], normal[3] = {0, 0, 0}, p[3] = {0, 0, 0}, n[3] = {0, 0, 0};
        std::memcpy(position, source, 12);
        if (normals) std::memcpy(normal, source + layout.normal, 12);
        for (; first != end; ++first) {
            const D3DXMATRIX& m = boneTransforms[first->bone];
            const D3DXMATRIX& r = normalMatrices[first->bone];
            const float w = first->weight;
            for (int c = 0; c < 3; ++c) {
                // Keep the grouping of these additions equal to the SSE2 form; floating-point sums
                // can round differently in another order.
                p[c] += w * (position[0] * m.m[0][c] + position[1] * m.m[1][c] + position[2] * m.m[2][c] +
                             m.m[3][c]);
                n[c] += w * (normal[0] * r.m[0][c] + normal[1] * r.m[1][c] + normal[2] * r.m[2][c]);
            }
        }
        std::memcpy(target, p, 12);
        if (normals) std::memcpy(target + layout.normal, n, 12);
#endif
    }
    return d3d::S_OK;
}

}  // namespace dx

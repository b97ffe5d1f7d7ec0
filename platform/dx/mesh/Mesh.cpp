/*
 * Creates meshes held in plain byte vectors, hands out pointers to their data, and copies them
 * between vertex formats. Creation checks the arguments before the constructor sizes the buffers
 * from the layout, and cloning goes through the same creation path before filling the new mesh.
 * Locks give direct pointers into the vectors and merely count, so writes take effect at once and
 * unlocking copies nothing back.
 */
#include "platform/dx/mesh/Mesh.h"

#include <algorithm>
#include <cstring>

namespace dx {

HRESULT D3DXCreateBuffer(DWORD size, ID3DXBuffer** out) {
    if (!out) return d3d::D3DERR_INVALIDCALL;
    *out = new ID3DXBuffer(size);
    return d3d::S_OK;
}

// The layout must be initialised before the vertices, whose size uses its stride. Two faces take
// 12 index bytes with 16-bit indices and 24 with 32-bit ones.
ID3DXMesh::ID3DXMesh(DWORD numFaces, DWORD numVertices, DWORD options, DWORD fvf, d3d::IDirect3DDevice9* device)
    : mNumFaces(numFaces),
      mNumVertices(numVertices),
      mOptions(options),
      mFvf(fvf),
      mLayout(LayoutOf(fvf)),
      mDevice(device),
      mVertices(static_cast<size_t>(numVertices) * mLayout.stride),
      mIndices(static_cast<size_t>(numFaces) * 3 * ((options & D3DXMESH_32BIT) ? 4 : 2)),
      mAttributes(numFaces) {}

HRESULT D3DXCreateMeshFVF(DWORD numFaces, DWORD numVertices, DWORD options, DWORD fvf, d3d::IDirect3DDevice9* device,
                          ID3DXMesh** out) {
    if (!out) return d3d::D3DERR_INVALIDCALL;
    *out = nullptr;
    if (numFaces == 0 || numVertices == 0 || !LayoutOf(fvf).Valid()) return d3d::D3DERR_INVALIDCALL;
    if (numVertices > 0xFFFF && !(options & D3DXMESH_32BIT)) return d3d::D3DERR_INVALIDCALL;
    *out = new ID3DXMesh(numFaces, numVertices, options, fvf, device);
    return d3d::S_OK;
}

HRESULT ID3DXMesh::GetDevice(d3d::IDirect3DDevice9** device) const {
    if (!device) return d3d::D3DERR_INVALIDCALL;
    *device = mDevice;
    return d3d::S_OK;
}

HRESULT ID3DXMesh::LockVertexBuffer(DWORD, void** data) {
    if (!data) return d3d::D3DERR_INVALIDCALL;
    *data = mVertices.data();
    ++mLocks;
    return d3d::S_OK;
}

HRESULT ID3DXMesh::LockIndexBuffer(DWORD, void** data) {
    if (!data) return d3d::D3DERR_INVALIDCALL;
    *data = mIndices.data();
    ++mLocks;
    return d3d::S_OK;
}

HRESULT ID3DXMesh::LockAttributeBuffer(DWORD, DWORD** data) {
    if (!data) return d3d::D3DERR_INVALIDCALL;
    *data = mAttributes.data();
    ++mLocks;
    return d3d::S_OK;
}

// One counter serves all three buffers: an unlock fails only when no lock of any kind is
// outstanding.
HRESULT ID3DXMesh::UnlockVertexBuffer() { return mLocks > 0 ? (--mLocks, d3d::S_OK) : d3d::D3DERR_INVALIDCALL; }
HRESULT ID3DXMesh::UnlockIndexBuffer() { return UnlockVertexBuffer(); }
HRESULT ID3DXMesh::UnlockAttributeBuffer() { return UnlockVertexBuffer(); }

HRESULT ID3DXMesh::GetAttributeTable(D3DXATTRIBUTERANGE* table, DWORD* size) const {
    if (!table && !size) return d3d::D3DERR_INVALIDCALL;
    // The table must have room for every range; a call with a null table gives the count first.
    if (table) std::copy(mAttributeTable.begin(), mAttributeTable.end(), table);
    if (size) *size = static_cast<DWORD>(mAttributeTable.size());
    return d3d::S_OK;
}

HRESULT ID3DXMesh::SetAttributeTable(const D3DXATTRIBUTERANGE* table, DWORD size) {
    if (!table && size) return d3d::D3DERR_INVALIDCALL;
    for (DWORD i = 0; i < size; ++i) {
        const D3DXATTRIBUTERANGE& r = table[i];
        // The sums are made in 64 bits, since in 32 bits a start of 0xFFFFFFFF plus a count of 1
        // would wrap to 0 and pass.
        if (uint64_t{r.FaceStart} + r.FaceCount > mNumFaces || uint64_t{r.VertexStart} + r.VertexCount > mNumVertices)
            return d3d::D3DERR_INVALIDCALL;
    }
    // Reached only after every range has passed, so a rejected table leaves the old one in place.
    // Size 0 clears it.
    mAttributeTable.assign(table, table + size);
    return d3d::S_OK;
}

DWORD ID3DXMesh::Index(DWORD face, DWORD corner) const {
    // Face 2, corner 1 is index 7, at byte 14 with 16-bit indices or byte 28 with 32-bit ones.
    const size_t at = static_cast<size_t>(face) * 3 + corner;
    if (Uses32BitIndices()) {
        uint32_t v;
        std::memcpy(&v, mIndices.data() + at * 4, 4);
        return v;
    }
    uint16_t v;
    std::memcpy(&v, mIndices.data() + at * 2, 2);
    return v;
}

void ID3DXMesh::SetIndex(DWORD face, DWORD corner, DWORD vertex) {
    const size_t at = static_cast<size_t>(face) * 3 + corner;
    if (Uses32BitIndices()) {
        std::memcpy(mIndices.data() + at * 4, &vertex, 4);
    } else {
        // Only the low 16 bits are kept, so the vertex number must fit the mesh's index size.
        const uint16_t v = static_cast<uint16_t>(vertex);
        std::memcpy(mIndices.data() + at * 2, &v, 2);
    }
}

void ConvertVertex(const VertexLayout& from, const uint8_t* source, const VertexLayout& to, uint8_t* target) {
    // Clearing first gives zeros to the parts that the source format lacks.
    std::memset(target, 0, to.stride);
    std::memcpy(target, source, 12);
    const uint32_t weights = std::min(from.weightCount, to.weightCount);
    // Blend weights are floats directly after the 12-byte position. With three in the source and
    // one in the target, only the first is copied.
    std::memcpy(target + 12, source + 12, 4 * weights);
    if (from.packedIndices && to.packedIndices) std::memcpy(target + to.indices, source + from.indices, 4);
    if (from.normal >= 0 && to.normal >= 0) std::memcpy(target + to.normal, source + from.normal, 12);
    if (from.diffuse >= 0 && to.diffuse >= 0) std::memcpy(target + to.diffuse, source + from.diffuse, 4);
    if (from.specular >= 0 && to.specular >= 0) std::memcpy(target + to.specular, source + from.specular, 4);
    for (uint32_t set = 0; set < std::min(from.texSets, to.texSets); ++set) {
        std::memcpy(target + to.tex[set], source + from.tex[set], 4 * std::min(from.texSize[set], to.texSize[set]));
    }
}

HRESULT ID3DXMesh::CloneMeshFVF(DWORD options, DWORD fvf, d3d::IDirect3DDevice9* device, ID3DXMesh** out) const {
    if (!out) return d3d::D3DERR_INVALIDCALL;
    // A source with more than 65,535 vertices forces wide indices, whatever options the caller
    // asked for.
    if (mNumVertices > 0xFFFF) options |= D3DXMESH_32BIT;
    const HRESULT hr = D3DXCreateMeshFVF(mNumFaces, mNumVertices, options, fvf, device, out);
    if (d3d::FAILED(hr)) return hr;
    ID3DXMesh& clone = **out;
    for (DWORD v = 0; v < mNumVertices; ++v) {
        ConvertVertex(mLayout, mVertices.data() + static_cast<size_t>(v) * mLayout.stride, clone.mLayout,
                      clone.mVertices.data() + static_cast<size_t>(v) * clone.mLayout.stride);
    }
    for (DWORD f = 0; f < mNumFaces; ++f) {
        // Going through Index and SetIndex lets the two meshes differ in index size.
        for (DWORD c = 0; c < 3; ++c) clone.SetIndex(f, c, Index(f, c));
    }
    clone.mAttributes = mAttributes;
    clone.mAttributeTable = mAttributeTable;
    return d3d::S_OK;
}

}  // namespace dx

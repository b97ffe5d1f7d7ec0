#pragma once

#include <vector>

#include "platform/dx/mesh/MeshTypes.h"
#include "platform/dx/mesh/VertexLayout.h"

// A triangle mesh: vertex, index and attribute data with its attribute table, kept in memory owned by
// the mesh. The device is remembered, not counted: it outlives its meshes.
namespace dx {

class ID3DXMesh : public d3d::IUnknown {
public:
    ID3DXMesh(DWORD numFaces, DWORD numVertices, DWORD options, DWORD fvf, d3d::IDirect3DDevice9* device);

    // The mesh's device (not counted).
    HRESULT GetDevice(d3d::IDirect3DDevice9** device) const;
    DWORD GetOptions() const { return mOptions; }
    DWORD GetFVF() const { return mFvf; }
    DWORD GetNumFaces() const { return mNumFaces; }
    DWORD GetNumVertices() const { return mNumVertices; }
    DWORD GetNumBytesPerVertex() const { return mLayout.stride; }
    const VertexLayout& Layout() const { return mLayout; }

    HRESULT LockVertexBuffer(DWORD flags, void** data);
    HRESULT UnlockVertexBuffer();
    // 16-bit indices, or 32-bit ones with D3DXMESH_32BIT; three per face.
    HRESULT LockIndexBuffer(DWORD flags, void** data);
    HRESULT UnlockIndexBuffer();
    HRESULT LockAttributeBuffer(DWORD flags, DWORD** data);
    HRESULT UnlockAttributeBuffer();

    // With a null table only *size is set; with a null size only the table is filled.
    HRESULT GetAttributeTable(D3DXATTRIBUTERANGE* table, DWORD* size) const;
    HRESULT SetAttributeTable(const D3DXATTRIBUTERANGE* table, DWORD size);

    // A copy in another vertex format: position, normal, colours and texture sets that both formats
    // have are copied, blend weights and indices only when both have them, anything else is zero.
    HRESULT CloneMeshFVF(DWORD options, DWORD fvf, d3d::IDirect3DDevice9* device, ID3DXMesh** out) const;

    // Draws the faces of one attribute id with the mesh's vertex format (by the attribute table when
    // there is one, else by the attribute buffer); an id without faces draws nothing.
    HRESULT DrawSubset(DWORD attribId);

    // Read access for the skinning and conversion code.
    DWORD Index(DWORD face, DWORD corner) const;
    void SetIndex(DWORD face, DWORD corner, DWORD vertex);
    const uint8_t* Vertices() const { return mVertices.data(); }
    uint8_t* Vertices() { return mVertices.data(); }
    const DWORD* Attributes() const { return mAttributes.data(); }
    bool Uses32BitIndices() const { return (mOptions & D3DXMESH_32BIT) != 0; }

private:
    DWORD mNumFaces;
    DWORD mNumVertices;
    DWORD mOptions;
    DWORD mFvf;
    VertexLayout mLayout;
    d3d::IDirect3DDevice9* mDevice;
    std::vector<uint8_t> mVertices;
    std::vector<uint8_t> mIndices;
    std::vector<DWORD> mAttributes;
    std::vector<D3DXATTRIBUTERANGE> mAttributeTable;
    int mLocks = 0;
};

// Fails for a format without a position, for no faces or vertices, and for more than 65,535 vertices
// without D3DXMESH_32BIT.
HRESULT D3DXCreateMeshFVF(DWORD numFaces, DWORD numVertices, DWORD options, DWORD fvf, d3d::IDirect3DDevice9* device,
                          ID3DXMesh** out);

// Copies one vertex between formats (see CloneMeshFVF).
void ConvertVertex(const VertexLayout& from, const uint8_t* source, const VertexLayout& to, uint8_t* target);

}  // namespace dx

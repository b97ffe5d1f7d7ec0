/*
 * Builds a latitude and longitude sphere in plain vectors first, and creates the mesh only once
 * its vertex and face counts are known. Vertices are laid out as top pole, rings from top to
 * bottom, bottom pole, and the face indices rely on that order. The mesh then receives the
 * vertices, the indices and one attribute range, and is handed to the caller last.
 */
#include "platform/dx/Sphere.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "platform/dx/Math.h"

namespace dx {

HRESULT D3DXCreateSphere(d3d::IDirect3DDevice9* device, float radius, d3d::UINT slices, d3d::UINT stacks,
                         ID3DXMesh** mesh, ID3DXBuffer** adjacency) {
    // Written as !(radius > 0) so that a NaN radius is refused too.
    if (!device || !mesh || adjacency || !(radius > 0.0f) || slices < 3 || stacks < 2) return d3d::D3DERR_INVALIDCALL;
    struct Vertex {
        D3DXVECTOR3 position, normal;
    };
    std::vector<Vertex> vertices;
    vertices.push_back({{0, 0, radius}, {0, 0, 1}});
    for (d3d::UINT stack = 1; stack < stacks; ++stack) {
        const float phi = D3DX_PI * float(stack) / float(stacks);
        for (d3d::UINT slice = 0; slice < slices; ++slice) {
            const float theta = 2.0f * D3DX_PI * float(slice) / float(slices);
            const D3DXVECTOR3 normal(std::sin(phi) * std::cos(theta), std::sin(phi) * std::sin(theta), std::cos(phi));
            vertices.push_back({normal * radius, normal});
        }
    }
    vertices.push_back({{0, 0, -radius}, {0, 0, -1}});
    const DWORD bottom = DWORD(vertices.size() - 1);
    // Skips the top pole and wraps the last slice round to the first. With 8 slices, ring(2, 8) is
    // 1 + 8 + 0 = 9, the same as ring(2, 0).
    const auto ring = [&](d3d::UINT stack, d3d::UINT slice) { return DWORD(1 + (stack - 1) * slices + slice % slices); };

    std::vector<DWORD> faces;
    const auto face = [&](DWORD a, DWORD b, DWORD c) {
        // Clockwise seen from outside: the face normal of (b - a) x (c - a) points away from the centre.
        D3DXVECTOR3 normal;
        const D3DXVECTOR3 ab = vertices[b].position - vertices[a].position;
        const D3DXVECTOR3 ac = vertices[c].position - vertices[a].position;
        D3DXVec3Cross(&normal, &ab, &ac);
        const D3DXVECTOR3 centre = (vertices[a].position + vertices[b].position + vertices[c].position) / 3.0f;
        if (D3DXVec3Dot(&normal, &centre) < 0.0f) std::swap(b, c);
        faces.insert(faces.end(), {a, b, c});
    };
    for (d3d::UINT slice = 0; slice < slices; ++slice) face(0, ring(1, slice), ring(1, slice + 1));
    // Two triangles per quad between neighbouring rings. With 2 stacks there is one ring and no
    // band, so only the pole fans remain: 3 slices then give 5 vertices and 6 faces.
    for (d3d::UINT stack = 1; stack + 1 < stacks; ++stack) {
        for (d3d::UINT slice = 0; slice < slices; ++slice) {
            face(ring(stack, slice), ring(stack + 1, slice), ring(stack + 1, slice + 1));
            face(ring(stack, slice), ring(stack + 1, slice + 1), ring(stack, slice + 1));
        }
    }
    for (d3d::UINT slice = 0; slice < slices; ++slice) face(bottom, ring(stacks - 1, slice), ring(stacks - 1, slice + 1));

    const DWORD faceCount = DWORD(faces.size() / 3), vertexCount = DWORD(vertices.size());
    ID3DXMesh* created = nullptr;
    // 16-bit indices serve up to 0xFFFF vertices; a larger sphere asks for 32-bit ones.
    const HRESULT hr = D3DXCreateMeshFVF(faceCount, vertexCount, D3DXMESH_MANAGED | (vertexCount > 0xFFFF ? D3DXMESH_32BIT : 0),
                                         d3d::D3DFVF_XYZ | d3d::D3DFVF_NORMAL, device, &created);
    if (d3d::FAILED(hr)) return hr;
    void* data = nullptr;
    created->LockVertexBuffer(0, &data);
    // Copied as raw bytes, so Vertex must keep position before normal, the order the FVF lays
    // down.
    std::memcpy(data, vertices.data(), vertices.size() * sizeof(Vertex));
    created->UnlockVertexBuffer();
    for (DWORD f = 0; f < faceCount; ++f)
        for (DWORD corner = 0; corner < 3; ++corner) created->SetIndex(f, corner, faces[f * 3 + corner]);
    const D3DXATTRIBUTERANGE range{0, 0, faceCount, 0, vertexCount};
    created->SetAttributeTable(&range, 1);
    *mesh = created;
    return d3d::S_OK;
}

}  // namespace dx

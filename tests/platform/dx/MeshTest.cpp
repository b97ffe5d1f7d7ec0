/*
 * Takes a mesh from its format bits to its draw calls: the byte layout derived from a vertex
 * format, the arguments creation refuses, the copy made by a clone, and the runs drawn for one
 * attribute. Data goes in through locked buffers and SetIndex and comes back through the mesh's
 * accessors or the device's call log. That log belongs to the shared Script() state, so the
 * drawing test resets it at both ends.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "platform/d3d/Device.h"
#include "platform/d3d/Script.h"
#include "platform/dx/mesh/Mesh.h"

namespace dx {
namespace {

using MeshPtr = d3d::ComPtr<ID3DXMesh>;
using namespace d3d;

TEST(MeshTest, VertexLayoutsOfFormats) {
    struct Case {
        DWORD fvf;
        uint32_t stride;
        uint32_t weights;
        bool indices;
        int32_t normal;
        uint32_t tex0;
    };
    // Offsets add up in the order position, weights, packed indices, normal, diffuse, texture
    // sets. The fourth row has 12 bytes of position, 2 weights of 4 bytes and 4 index bytes, so
    // the normal starts at 24, the texture set at 36, and the stride is 44. A normal of -1 means
    // the format has none.
    const Case cases[] = {
        {D3DFVF_XYZ, 12, 0, false, -1, 0},
        {D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1, 32, 0, false, 12, 24},
        {D3DFVF_XYZB1 | D3DFVF_NORMAL, 28, 1, false, 16, 0},
        {D3DFVF_XYZB3 | D3DFVF_LASTBETA_UBYTE4 | D3DFVF_NORMAL | D3DFVF_TEX1, 44, 2, true, 24, 36},
        {D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX2, 32, 0, false, -1, 16},
    };
    for (const Case& c : cases) {
        const VertexLayout layout = LayoutOf(c.fvf);
        EXPECT_EQ(layout.stride, c.stride) << c.fvf;
        EXPECT_EQ(layout.weightCount, c.weights) << c.fvf;
        EXPECT_EQ(layout.packedIndices, c.indices) << c.fvf;
        EXPECT_EQ(layout.normal, c.normal) << c.fvf;
        if (layout.texSets) {
            EXPECT_EQ(layout.tex[0], c.tex0) << c.fvf;
        }
    }
    EXPECT_FALSE(LayoutOf(D3DFVF_XYZRHW).Valid());
    EXPECT_EQ(BlendPositionFvf(2, true), D3DFVF_XYZB2 | D3DFVF_LASTBETA_UBYTE4);
    EXPECT_EQ(BlendPositionFvf(0, false), D3DFVF_XYZ);
}

TEST(MeshTest, CreationChecksItsArguments) {
    ID3DXMesh* mesh = nullptr;
    EXPECT_EQ(D3DXCreateMeshFVF(0, 3, 0, D3DFVF_XYZ, nullptr, &mesh), D3DERR_INVALIDCALL);
    // 70000 vertices are more than 16-bit indices can reach; the same count passes below once
    // D3DXMESH_32BIT is given.
    EXPECT_EQ(D3DXCreateMeshFVF(1, 70000, 0, D3DFVF_XYZ, nullptr, &mesh), D3DERR_INVALIDCALL);
    EXPECT_EQ(D3DXCreateMeshFVF(1, 3, 0, D3DFVF_XYZRHW, nullptr, &mesh), D3DERR_INVALIDCALL);
    ASSERT_EQ(D3DXCreateMeshFVF(1, 70000, D3DXMESH_32BIT, D3DFVF_XYZ, nullptr, &mesh), S_OK);
    const MeshPtr holder = MeshPtr::Adopt(mesh);
    mesh->SetIndex(0, 2, 69999);
    EXPECT_EQ(mesh->Index(0, 2), 69999u);
    // The range claims two faces of a mesh that has one.
    const D3DXATTRIBUTERANGE outside{0, 0, 2, 0, 3};
    EXPECT_EQ(mesh->SetAttributeTable(&outside, 1), D3DERR_INVALIDCALL);
}

TEST(MeshTest, CloneConvertsTheVertexFormat) {
    ID3DXMesh* raw = nullptr;
    ASSERT_EQ(D3DXCreateMeshFVF(1, 3, D3DXMESH_SYSTEMMEM, D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1, nullptr, &raw), S_OK);
    const MeshPtr mesh = MeshPtr::Adopt(raw);
    float* v = nullptr;
    mesh->LockVertexBuffer(0, reinterpret_cast<void**>(&v));
    // Eight floats per vertex, so vertex 1 holds 8 to 15: position 8 to 10, normal 11 to 13,
    // texture set 14 and 15. The clone drops the normal and inserts a weight.
    for (int i = 0; i < 24; ++i) v[i] = float(i);
    mesh->UnlockVertexBuffer();
    for (DWORD c = 0; c < 3; ++c) mesh->SetIndex(0, c, 2 - c);
    const D3DXATTRIBUTERANGE range{5, 0, 1, 0, 3};
    DWORD* attributes = nullptr;
    mesh->LockAttributeBuffer(0, &attributes);
    attributes[0] = 5;
    mesh->UnlockAttributeBuffer();
    mesh->SetAttributeTable(&range, 1);

    ID3DXMesh* cloneRaw = nullptr;
    ASSERT_EQ(mesh->CloneMeshFVF(0, D3DFVF_XYZB1 | D3DFVF_TEX1, nullptr, &cloneRaw), S_OK);
    const MeshPtr clone = MeshPtr::Adopt(cloneRaw);
    ASSERT_EQ(clone->GetNumBytesPerVertex(), 24u);
    const float* c = reinterpret_cast<const float*>(clone->Vertices());
    const float expected[] = {8, 9, 10, 0, 14, 15};  // vertex 1: position, zero weight, texture set
    EXPECT_EQ(std::vector<float>(c + 6, c + 12), std::vector<float>(expected, expected + 6));
    EXPECT_EQ(clone->Index(0, 0), 2u);
    EXPECT_EQ(clone->Attributes()[0], 5u);
    DWORD size = 0;
    clone->GetAttributeTable(nullptr, &size);
    EXPECT_EQ(size, 1u);
}

TEST(MeshTest, DrawSubsetDrawsTheFacesOfOneAttribute) {
    ResetScript();
    IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_NE(d3d, nullptr);
    D3DPRESENT_PARAMETERS parameters;
    parameters.BackBufferWidth = parameters.BackBufferHeight = 8;
    parameters.BackBufferFormat = D3DFMT_A8R8G8B8;
    parameters.Windowed = TRUE;
    IDirect3DDevice9* device = nullptr;
    ASSERT_EQ(d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, nullptr, 0, &parameters, &device), S_OK);
    ID3DXMesh* raw = nullptr;
    ASSERT_EQ(D3DXCreateMeshFVF(3, 4, 0, D3DFVF_XYZ, device, &raw), S_OK);
    MeshPtr mesh = MeshPtr::Adopt(raw);
    const DWORD faces[3][3] = {{0, 1, 2}, {0, 2, 3}, {1, 2, 3}};
    DWORD* attributes = nullptr;
    mesh->LockAttributeBuffer(0, &attributes);
    for (DWORD f = 0; f < 3; ++f) {
        for (DWORD c = 0; c < 3; ++c) mesh->SetIndex(f, c, faces[f][c]);
        // Attributes 2, 4, 2: face 1 splits attribute 2 into two runs.
        attributes[f] = f == 1 ? 4 : 2;
    }
    mesh->UnlockAttributeBuffer();
    Script().logCalls = true;
    EXPECT_EQ(mesh->DrawSubset(2), S_OK);  // faces 0 and 2: two runs without an attribute table
    // Once set, the table decides instead of the attribute buffer: it gives attribute 4 two faces
    // from face 0, though the buffer gives it face 1 alone. Attribute 9 is in neither, and its
    // draw succeeds without a call in the log.
    const D3DXATTRIBUTERANGE table[] = {{4, 0, 2, 0, 4}};
    mesh->SetAttributeTable(table, 1);
    EXPECT_EQ(mesh->DrawSubset(4), S_OK);
    EXPECT_EQ(mesh->DrawSubset(9), S_OK);
    std::vector<std::string> draws;
    for (const std::string& call : Script().callLog) {
        if (call.rfind("DrawIndexedPrimitiveUP", 0) == 0) draws.push_back(call);
    }
    EXPECT_EQ(draws, (std::vector<std::string>{"DrawIndexedPrimitiveUP(4, 1)", "DrawIndexedPrimitiveUP(4, 1)",
                                               "DrawIndexedPrimitiveUP(4, 2)"}));
    // The holder would otherwise keep the mesh until the end of the scope, past the release of the
    // device.
    mesh.Reset();
    device->Release();
    d3d->Release();
    ResetScript();
}

}  // namespace
}  // namespace dx

/*
 * Skins one small mesh in three ways: converted to indexed palettes, converted to plain blend
 * weights, and blended on the CPU. Fixture builds the mesh and its bone influences, Indexed runs
 * the palette conversion and hands its outputs over as a Converted, and Bones reads the bone slots
 * of a group. The expected numbers follow from the influences set in Fixture, so a change to its
 * faces or weights changes the results throughout.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "platform/dx/Math.h"
#include "platform/dx/mesh/SkinInfo.h"

namespace dx {
namespace {

using MeshPtr = d3d::ComPtr<ID3DXMesh>;
using SkinPtr = d3d::ComPtr<ID3DXSkinInfo>;
using BufferPtr = d3d::ComPtr<ID3DXBuffer>;

// Must describe the same 32 bytes as Vertex, because locked vertex buffers are read and written
// through that struct.
constexpr DWORD kFvf = d3d::D3DFVF_XYZ | d3d::D3DFVF_NORMAL | d3d::D3DFVF_TEX1;

struct Vertex {
    float x, y, z, nx, ny, nz, u, v;
};

// Five vertices, two faces: face 0 (0, 1, 2) uses bones 0 and 1, face 1 (2, 3, 4) uses bones 1 and 2.
// Vertex 1 is split half and half between bones 0 and 1.
struct Fixture {
    // Checks here are EXPECT because the fatal ASSERT macros return from the function, which a
    // constructor does not allow. The attribute of face 0 is not written and is expected to be 0
    // from creation; a nonzero argument puts the two faces in different attributes.
    explicit Fixture(DWORD attributeOfSecondFace = 0) {
        ID3DXMesh* mesh = nullptr;
        EXPECT_EQ(D3DXCreateMeshFVF(2, 5, D3DXMESH_SYSTEMMEM, kFvf, nullptr, &mesh), d3d::S_OK);
        this->mesh = MeshPtr::Adopt(mesh);
        Vertex* vertices = nullptr;
        mesh->LockVertexBuffer(0, reinterpret_cast<void**>(&vertices));
        for (int i = 0; i < 5; ++i) vertices[i] = {float(i), 0, 0, 1, 0, 0, 0.1f * i, 0};
        mesh->UnlockVertexBuffer();
        const DWORD faces[2][3] = {{0, 1, 2}, {2, 3, 4}};
        for (DWORD f = 0; f < 2; ++f) {
            for (DWORD c = 0; c < 3; ++c) mesh->SetIndex(f, c, faces[f][c]);
        }
        DWORD* attributes = nullptr;
        mesh->LockAttributeBuffer(0, &attributes);
        attributes[1] = attributeOfSecondFace;
        mesh->UnlockAttributeBuffer();
        ID3DXSkinInfo* info = nullptr;
        EXPECT_EQ(D3DXCreateSkinInfoFVF(5, kFvf, 3, &info), d3d::S_OK);
        skin = SkinPtr::Adopt(info);
        // Influences are given per bone, not per vertex: a list of vertices and a parallel list of
        // weights. Over the three bones the weights of each vertex add up to 1, as vertex 1 shows
        // with 0.5 from bone 0 and 0.5 from bone 1.
        const DWORD v0[] = {0, 1};
        const float w0[] = {1.0f, 0.5f};
        const DWORD v1[] = {1, 2, 3};
        const float w1[] = {0.5f, 1.0f, 1.0f};
        const DWORD v2[] = {4};
        const float w2[] = {1.0f};
        EXPECT_EQ(skin->SetBoneInfluence(0, 2, v0, w0), d3d::S_OK);
        EXPECT_EQ(skin->SetBoneInfluence(1, 3, v1, w1), d3d::S_OK);
        EXPECT_EQ(skin->SetBoneInfluence(2, 1, v2, w2), d3d::S_OK);
    }
    MeshPtr mesh;
    SkinPtr skin;
};

struct Converted {
    HRESULT result = 0;
    DWORD influences = 0;
    DWORD groups = 0;
    BufferPtr table;
    MeshPtr mesh;
    // Valid after a successful conversion with g below groups; the pointer reaches into table and
    // lasts no longer than that buffer.
    const D3DXBONECOMBINATION* Group(DWORD g) const {
        return static_cast<const D3DXBONECOMBINATION*>(table->GetBufferPointer()) + g;
    }
};

Converted Indexed(const Fixture& f, DWORD palette) {
    Converted c;
    // Both start as null so that a failed conversion that leaves them unwritten does not pass an
    // indeterminate pointer to Adopt.
    ID3DXBuffer* table = nullptr;
    ID3DXMesh* out = nullptr;
    c.result = f.skin->ConvertToIndexedBlendedMesh(f.mesh.Get(), D3DXMESHOPT_VERTEXCACHE | D3DXMESH_MANAGED, palette,
                                                   nullptr, nullptr, nullptr, nullptr, &c.influences, &c.groups,
                                                   &table, &out);
    c.table = BufferPtr::Adopt(table);
    c.mesh = MeshPtr::Adopt(out);
    return c;
}

// A combination does not store the length of its BoneId array, so the caller gives it: the palette
// size for indexed meshes, the influence count for blended ones.
std::vector<DWORD> Bones(const D3DXBONECOMBINATION* group, DWORD slots) {
    return std::vector<DWORD>(group->BoneId, group->BoneId + slots);
}

TEST(SkinInfoTest, InfluenceCounts) {
    Fixture f;
    DWORD vertexMax = 0;
    DWORD faceMax = 0;
    f.skin->GetMaxVertexInfluences(&vertexMax);
    f.skin->GetMaxFaceInfluences(f.mesh.Get(), &faceMax);
    EXPECT_EQ(vertexMax, 2u);
    // Distinct bones are counted over the corners: face 0 has bone 0, bones 0 and 1, and bone 1,
    // which makes 2 and not 4.
    EXPECT_EQ(faceMax, 2u);
    // Vertex 5 is one past the last. The refused call must leave the earlier influences of bone 0
    // in place.
    const DWORD bad[] = {5};
    const float weight[] = {1.0f};
    EXPECT_EQ(f.skin->SetBoneInfluence(0, 1, bad, weight), d3d::D3DERR_INVALIDCALL);
    EXPECT_EQ(f.skin->GetNumBoneInfluences(0), 2u);
    EXPECT_EQ(f.skin->GetBoneName(3), nullptr);
    // Comes last because it spoils the mesh for the checks before it.
    f.mesh->SetIndex(1, 2, 9);  // outside the vertices
    EXPECT_EQ(f.skin->GetMaxFaceInfluences(f.mesh.Get(), &faceMax), d3d::D3DERR_INVALIDCALL);
    EXPECT_EQ(Indexed(f, 3).result, d3d::D3DERR_INVALIDCALL);
}

TEST(SkinInfoTest, PaletteGroupsTable) {
    struct Case {
        DWORD palette;
        HRESULT result;
        DWORD groups;
        std::vector<std::vector<DWORD>> bones;
        DWORD vertices;
    };
    // A face needs its bones in one palette, so palette size 1 cannot hold the two bones of either
    // face. Size 257 is one more than a byte index can address. Slots left over in a larger
    // palette read 0xFFFFFFFF.
    const Case cases[] = {
        {3, d3d::S_OK, 1, {{0, 1, 2}}, 5},
        {2, d3d::S_OK, 2, {{0, 1}, {1, 2}}, 6},  // vertex 2 is copied into the second group
        {4, d3d::S_OK, 1, {{0, 1, 2, 0xFFFFFFFF}}, 5},
        {1, d3d::D3DERR_INVALIDCALL, 0, {}, 0},
        {257, d3d::D3DERR_INVALIDCALL, 0, {}, 0},
    };
    Fixture f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.palette);
        const Converted out = Indexed(f, c.palette);
        ASSERT_EQ(out.result, c.result);
        if (d3d::FAILED(c.result)) continue;
        EXPECT_EQ(out.influences, 2u);
        ASSERT_EQ(out.groups, c.groups);
        for (DWORD g = 0; g < c.groups; ++g) EXPECT_EQ(Bones(out.Group(g), c.palette), c.bones[g]);
        EXPECT_EQ(out.mesh->GetNumVertices(), c.vertices);
        // The position type is exchanged, not added to: XYZB2 with LASTBETA_UBYTE4 is one stored
        // weight plus four index bytes, enough for two influences because the last weight is
        // implied.
        EXPECT_EQ(out.mesh->GetFVF(), kFvf - d3d::D3DFVF_XYZ + d3d::D3DFVF_XYZB2 + d3d::D3DFVF_LASTBETA_UBYTE4);
        // The optimisation flag passed by Indexed is not kept among the mesh options.
        EXPECT_EQ(out.mesh->GetOptions(), D3DXMESH_MANAGED);
    }
}

TEST(SkinInfoTest, IndexedVerticesCarryWeightsAndPaletteSlots) {
    Fixture f;
    const Converted out = Indexed(f, 2);
    ASSERT_EQ(out.result, d3d::S_OK);
    const VertexLayout& layout = out.mesh->Layout();
    ASSERT_EQ(layout.stride, 12u + 4 + 4 + 12 + 8);
    // Goes through the index buffer, since the conversion may renumber vertices while a face and
    // corner still name the same point.
    auto vertex = [&](DWORD face, DWORD corner) {
        return out.mesh->Vertices() + size_t{out.mesh->Index(face, corner)} * layout.stride;
    };
    float weight = 0;
    uint8_t slots[4];
    std::memcpy(&weight, vertex(0, 1) + 12, 4);
    std::memcpy(slots, vertex(0, 1) + layout.indices, 4);
    EXPECT_FLOAT_EQ(weight, 0.5f);
    // The two weights are equal, so either bone may come first; the sum accepts slots 0, 1 as well
    // as 1, 0.
    EXPECT_EQ(slots[0] + slots[1], 1);  // bones 0 and 1 of the first group
    std::memcpy(slots, vertex(1, 0) + layout.indices, 4);  // vertex 2 in the second group: bone 1, slot 0
    EXPECT_EQ(slots[0], 0);
    std::memcpy(slots, vertex(1, 2) + layout.indices, 4);  // vertex 4: bone 2, slot 1
    EXPECT_EQ(slots[0], 1);
    float u = 0;
    std::memcpy(&u, vertex(1, 2) + layout.tex[0], 4);
    EXPECT_FLOAT_EQ(u, 0.4f);
    DWORD ranges = 0;
    out.mesh->GetAttributeTable(nullptr, &ranges);
    std::vector<D3DXATTRIBUTERANGE> table(ranges);
    out.mesh->GetAttributeTable(table.data(), &ranges);
    // Each group gets its own attribute id, though both faces had attribute 0 in the source. Three
    // vertices per range reflect the copy of vertex 2.
    EXPECT_EQ(table, (std::vector<D3DXATTRIBUTERANGE>{{0, 0, 1, 0, 3}, {1, 1, 1, 3, 3}}));
}

TEST(SkinInfoTest, BlendedMeshesGroupByFaceInfluencesAndKeepAttributes) {
    Fixture f(7);
    ID3DXBuffer* table = nullptr;
    ID3DXMesh* out = nullptr;
    ID3DXBuffer* vertexRemap = nullptr;
    DWORD influences = 0;
    DWORD groups = 0;
    DWORD faceRemap[2] = {};
    DWORD adjacencyOut[6] = {};
    // Three entries per face, 0xFFFFFFFF for no neighbour. The faces keep their order, so the
    // adjacency must come out unchanged.
    const DWORD adjacencyIn[6] = {0xFFFFFFFF, 1, 0xFFFFFFFF, 0, 0xFFFFFFFF, 0xFFFFFFFF};
    ASSERT_EQ(f.skin->ConvertToBlendedMesh(f.mesh.Get(), D3DXMESH_MANAGED, adjacencyIn, adjacencyOut, faceRemap,
                                           &vertexRemap, &influences, &groups, &table, &out),
              d3d::S_OK);
    const BufferPtr tableHolder = BufferPtr::Adopt(table);
    const BufferPtr remapHolder = BufferPtr::Adopt(vertexRemap);
    const MeshPtr meshHolder = MeshPtr::Adopt(out);
    EXPECT_EQ(influences, 2u);
    ASSERT_EQ(groups, 2u);
    const auto* combinations = static_cast<const D3DXBONECOMBINATION*>(table->GetBufferPointer());
    EXPECT_EQ(combinations[0].AttribId, 0u);
    EXPECT_EQ(combinations[1].AttribId, 7u);
    EXPECT_EQ(Bones(&combinations[1], 2), (std::vector<DWORD>{1, 2}));
    EXPECT_EQ(out->GetFVF(), kFvf - d3d::D3DFVF_XYZ + d3d::D3DFVF_XYZB1);
    const auto* remap = static_cast<const DWORD*>(vertexRemap->GetBufferPointer());
    // Gives the source vertex of each new one; 2 appears twice because both groups use it.
    EXPECT_EQ(std::vector<DWORD>(remap, remap + out->GetNumVertices()), (std::vector<DWORD>{0, 1, 2, 2, 3, 4}));
    EXPECT_EQ(std::vector<DWORD>(faceRemap, faceRemap + 2), (std::vector<DWORD>{0, 1}));
    EXPECT_EQ(std::vector<DWORD>(adjacencyOut, adjacencyOut + 6), std::vector<DWORD>(adjacencyIn, adjacencyIn + 6));
    // Vertex 4 sits in slot 1 of its group: its one weight (slot 0) is 0.
    float weight = 1;
    // New vertex 5 is source vertex 4, and the weight follows the 12 bytes of position. The
    // implied last weight, 1 - 0, gives bone 2 the whole vertex.
    std::memcpy(&weight, out->Vertices() + 5 * out->Layout().stride + 12, 4);
    EXPECT_FLOAT_EQ(weight, 0.0f);
}

TEST(SkinInfoTest, UpdateSkinnedMeshBlendsPositionsAndNormals) {
    Fixture f;
    D3DXMATRIX bones[3];
    D3DXMatrixTranslation(&bones[0], 0, 10, 0);
    D3DXMatrixRotationZ(&bones[1], D3DX_PI / 2);
    D3DXMatrixScaling(&bones[2], 2, 2, 2);
    std::vector<Vertex> out(5);
    Vertex* in = nullptr;
    f.mesh->LockVertexBuffer(0, reinterpret_cast<void**>(&in));
    // Without a second matrix array the normals go through the bone matrices themselves, without
    // translation and without being normalised, which is why vertex 4 ends with a normal of length
    // 2.
    ASSERT_EQ(f.skin->UpdateSkinnedMesh(bones, nullptr, in, out.data()), d3d::S_OK);
    f.mesh->UnlockVertexBuffer();
    // Vertex 1 starts at (1, 0, 0): bone 0 moves it to (1, 10, 0), bone 1 turns it to (0, 1, 0),
    // and half of each gives (0.5, 5.5, 0).
    const float expected[5][6] = {
        {0, 10, 0, 1, 0, 0},        // bone 0 only
        {0.5f, 5.5f, 0, 0.5f, 0.5f, 0},  // half translated, half turned
        {0, 2, 0, 0, 1, 0},          // turned a quarter
        {0, 3, 0, 0, 1, 0},
        {8, 0, 0, 2, 0, 0},          // doubled
    };
    for (int v = 0; v < 5; ++v) {
        const float actual[6] = {out[v].x, out[v].y, out[v].z, out[v].nx, out[v].ny, out[v].nz};
        for (int i = 0; i < 6; ++i) EXPECT_NEAR(actual[i], expected[v][i], 1e-5f) << "vertex " << v << " part " << i;
        EXPECT_FLOAT_EQ(out[v].u, 0.1f * v);
    }
}

}  // namespace
}  // namespace dx

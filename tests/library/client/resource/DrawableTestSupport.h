#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "library/client/resource/SkinMeshStrategy.h"
#include "library/common/Helper.h"
#include "library/xparser/SkinMesh.h"
#include "platform/d3d/Device.h"
#include "platform/d3d/Script.h"
#include "platform/dx/Math.h"
#include "platform/dx/mesh/SkinInfo.h"

namespace tavlin::test {

// A software device of the given back-buffer size, handed out by Helper::GetDevice while it lives.
// The device script starts from its defaults and is put back afterwards.
class DeviceHook {
public:
    explicit DeviceHook(d3d::UINT width = 64, d3d::UINT height = 64) {
        d3d::ResetScript();
        mD3d = d3d::ComPtr<d3d::IDirect3D9>::Adopt(d3d::Direct3DCreate9(d3d::D3D_SDK_VERSION));
        d3d::D3DPRESENT_PARAMETERS parameters;
        parameters.BackBufferWidth = width;
        parameters.BackBufferHeight = height;
        parameters.BackBufferFormat = d3d::D3DFMT_A8R8G8B8;
        parameters.Windowed = d3d::TRUE;
        parameters.EnableAutoDepthStencil = d3d::TRUE;
        parameters.AutoDepthStencilFormat = d3d::D3DFMT_D16;
        mD3d->CreateDevice(d3d::D3DADAPTER_DEFAULT, d3d::D3DDEVTYPE_HAL, nullptr, d3d::D3DCREATE_MIXED_VERTEXPROCESSING,
                           &parameters, &device);
        Helper::Hooks().device = [this] { return device.Get(); };
    }
    ~DeviceHook() {
        Helper::Hooks().device = nullptr;
        // Bound objects hold the device: let go of them so that it can be freed.
        for (d3d::DWORD stage = 0; stage < d3d::kTextureStageCount; ++stage) device->SetTexture(stage, nullptr);
        device->SetStreamSource(0, nullptr, 0, 0);
        device->SetIndices(nullptr);
        device.Reset();
        mD3d.Reset();
        d3d::ResetScript();
    }
    DeviceHook(const DeviceHook&) = delete;
    DeviceHook& operator=(const DeviceHook&) = delete;

    // Starts recording device calls afresh.
    static void StartCallLog() {
        d3d::Script().callLog.clear();
        d3d::Script().logCalls = true;
    }
    static const std::vector<std::string>& CallLog() { return d3d::Script().callLog; }

    d3d::ComPtr<d3d::IDirect3DDevice9> device;

private:
    d3d::ComPtr<d3d::IDirect3D9> mD3d;
};

// A strategy that only notes in the device log where it was asked to draw.
class NotingStrategy : public SkinMeshStrategy {
public:
    using SkinMeshStrategy::SkinMeshStrategy;
    using SkinMeshStrategy::DrawMesh;
    void DrawMesh(MeshNode*) override { d3d::LogCall("DrawMesh"); }
    void DoGenSkinMesh(MeshNode*) override {}
};

// One material of a test mesh: its texture file name (null for none) and its diffuse colour.
struct TestMaterial {
    const char* textureFile = nullptr;
    d3d::D3DCOLORVALUE diffuse{1, 1, 1, 1};
};

// The vertex of the test meshes: position, normal, one texture set.
struct TestVertex {
    float x, y, z;
    float nx, ny, nz;
    float u, v;
};
constexpr d3d::DWORD kTestFvf = d3d::D3DFVF_XYZ | d3d::D3DFVF_NORMAL | d3d::D3DFVF_TEX1;

// A parsed-mesh record built by hand: the given vertices and triangles (attribute of each face),
// materials, and a skin of the named bones with the given per-vertex weights (bone x vertex) and
// offset matrices (identity unless given).
inline XP::SkinMesh* MakeRecord(d3d::IDirect3DDevice9* device, const std::vector<TestVertex>& vertices,
                                const std::vector<std::array<d3d::DWORD, 3>>& faces,
                                const std::vector<d3d::DWORD>& attributes,
                                const std::vector<TestMaterial>& materials,
                                const std::vector<std::string>& bones = {},
                                const std::vector<std::vector<float>>& weights = {},
                                const std::vector<dx::D3DXMATRIX>& offsets = {}) {
    auto* record = new XP::SkinMesh;
    const auto faceCount = static_cast<d3d::DWORD>(faces.size());
    const auto vertexCount = static_cast<d3d::DWORD>(vertices.size());
    dx::D3DXCreateMeshFVF(faceCount, vertexCount, dx::D3DXMESH_MANAGED, kTestFvf, device, &record->mMesh);
    void* data = nullptr;
    record->mMesh->LockVertexBuffer(0, &data);
    std::memcpy(data, vertices.data(), vertices.size() * sizeof(TestVertex));
    record->mMesh->UnlockVertexBuffer();
    for (d3d::DWORD f = 0; f < faceCount; ++f) {
        for (d3d::DWORD c = 0; c < 3; ++c) record->mMesh->SetIndex(f, c, faces[f][c]);
    }
    d3d::DWORD* attributeData = nullptr;
    record->mMesh->LockAttributeBuffer(0, &attributeData);
    for (d3d::DWORD f = 0; f < faceCount; ++f) attributeData[f] = f < attributes.size() ? attributes[f] : 0;
    record->mMesh->UnlockAttributeBuffer();
    // One range per run of faces with one attribute, as the X-file loader leaves its meshes.
    std::vector<dx::D3DXATTRIBUTERANGE> table;
    for (d3d::DWORD f = 0; f < faceCount; ++f) {
        const d3d::DWORD id = f < attributes.size() ? attributes[f] : 0;
        if (table.empty() || table.back().AttribId != id) table.push_back({id, f, 0, 0, vertexCount});
        ++table.back().FaceCount;
    }
    record->mMesh->SetAttributeTable(table.data(), static_cast<d3d::DWORD>(table.size()));
    for (const TestMaterial& material : materials) {
        dx::D3DXMATERIAL entry;
        entry.MatD3D.Diffuse = material.diffuse;
        entry.MatD3D.Ambient = material.diffuse;
        entry.pTextureFilename = const_cast<char*>(material.textureFile);
        record->AddMaterial(entry);
    }
    record->mMeshDataType = 1;
    for (d3d::DWORD f = 0; f < faceCount; ++f) {
        const d3d::DWORD none = 0xFFFFFFFF;
        record->mAdjacency.insert(record->mAdjacency.end(), {none, none, none});
    }
    if (!bones.empty()) {
        dx::D3DXCreateSkinInfoFVF(vertexCount, kTestFvf, static_cast<d3d::DWORD>(bones.size()), &record->mSkinInfo);
        record->SetBoneCount(bones.size());
        for (size_t b = 0; b < bones.size(); ++b) {
            record->mSkinInfo->SetBoneName(static_cast<d3d::DWORD>(b), bones[b].c_str());
            dx::D3DXMATRIX offset;
            dx::D3DXMatrixIdentity(&offset);
            if (b < offsets.size()) offset = offsets[b];
            record->mSkinInfo->SetBoneOffsetMatrix(static_cast<d3d::DWORD>(b), &offset);
            record->mBoneOffsets.push_back(offset);
            std::vector<d3d::DWORD> influenced;
            std::vector<float> amounts;
            for (d3d::DWORD v = 0; b < weights.size() && v < weights[b].size(); ++v) {
                if (weights[b][v] > 0.0f) {
                    influenced.push_back(v);
                    amounts.push_back(weights[b][v]);
                }
            }
            record->mSkinInfo->SetBoneInfluence(static_cast<d3d::DWORD>(b), static_cast<d3d::DWORD>(influenced.size()),
                                                influenced.data(), amounts.data());
        }
    }
    return record;
}

// A unit quad in the xy plane (two faces), facing -z.
inline std::vector<TestVertex> QuadVertices() {
    return {{0, 0, 0, 0, 0, -1, 0, 1}, {1, 0, 0, 0, 0, -1, 1, 1}, {1, 1, 0, 0, 0, -1, 1, 0}, {0, 1, 0, 0, 0, -1, 0, 0}};
}
inline std::vector<std::array<d3d::DWORD, 3>> QuadFaces() {
    return {{0, 2, 1}, {0, 3, 2}};
}

// A tube standing on the origin along +y, skinned to a chain of bones one unit apart: each ring is
// moved by the two bones nearest its height (two influences). Its faces carry the given attribute.
inline XP::SkinMesh* MakeTubeRecord(d3d::IDirect3DDevice9* device, int rings, int segments, int bones, float radius,
                                    d3d::DWORD attribute, const std::vector<TestMaterial>& materials) {
    std::vector<TestVertex> vertices;
    const float height = static_cast<float>(bones);
    std::vector<std::vector<float>> weights(static_cast<size_t>(bones));
    for (int r = 0; r <= rings; ++r) {
        const float y = height * static_cast<float>(r) / static_cast<float>(rings);
        // The bone below the ring's height and the one above share it; the last bone takes the top.
        const float along = std::clamp(y - 0.5f, 0.0f, height - 1.0f);
        const int lower = std::min(static_cast<int>(along), bones - 1);
        const float upperWeight = std::min(along - static_cast<float>(lower), 1.0f);
        for (int s = 0; s <= segments; ++s) {
            const float angle = 2.0f * dx::D3DX_PI * static_cast<float>(s) / static_cast<float>(segments);
            const float nx = std::cos(angle), nz = std::sin(angle);
            vertices.push_back({radius * nx, y, radius * nz, nx, 0, nz, static_cast<float>(s) / segments,
                                static_cast<float>(r) / rings});
            for (int b = 0; b < bones; ++b) {
                float weight = 0.0f;
                if (b == lower) weight = 1.0f - upperWeight;
                if (b == lower + 1) weight = upperWeight;
                weights[static_cast<size_t>(b)].push_back(weight);
            }
        }
    }
    std::vector<std::array<d3d::DWORD, 3>> faces;
    const auto at = [&](int r, int s) { return static_cast<d3d::DWORD>(r * (segments + 1) + s); };
    for (int r = 0; r < rings; ++r) {
        for (int s = 0; s < segments; ++s) {
            faces.push_back({at(r, s), at(r + 1, s), at(r, s + 1)});
            faces.push_back({at(r, s + 1), at(r + 1, s), at(r + 1, s + 1)});
        }
    }
    std::vector<std::string> names;
    std::vector<dx::D3DXMATRIX> offsets;
    for (int b = 0; b < bones; ++b) {
        names.push_back("Bone" + std::to_string(b));
        dx::D3DXMATRIX offset;
        dx::D3DXMatrixTranslation(&offset, 0, -static_cast<float>(b), 0);
        offsets.push_back(offset);
    }
    return MakeRecord(device, vertices, faces, std::vector<d3d::DWORD>(faces.size(), attribute), materials, names,
                      weights, offsets);
}

}  // namespace tavlin::test

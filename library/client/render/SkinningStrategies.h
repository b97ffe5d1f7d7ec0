#pragma once

#include <memory>

#include "library/client/resource/SkinMeshStrategy.h"

namespace tavlin {

class SkinningData;

// Indexed vertex blending: each leaf becomes an indexed-blended mesh grouped by bone combinations,
// drawn group by group after the group's matrices are loaded into the world-matrix palette.
class IndexSkinning : public SkinMeshStrategy {
public:
    using SkinMeshStrategy::SkinMeshStrategy;
    using SkinMeshStrategy::DrawMesh;

    void DrawMesh(MeshNode* node) override;
    void DoGenSkinMesh(MeshNode* node) override;
    void AfterDraw() override;
};

// Non-indexed vertex blending: groups that need more blend matrices than the device offers are drawn
// in a second pass with software vertex processing.
class NonIndexSkinning : public SkinMeshStrategy {
public:
    using SkinMeshStrategy::SkinMeshStrategy;
    using SkinMeshStrategy::DrawMesh;

    void DrawMesh(MeshNode* node) override;
    void DoGenSkinMesh(MeshNode* node) override;
    void AfterDraw() override;

private:
    // Matrices, blend state, attribute change and subset of one group.
    void DrawGroup(MeshNode* node, SkinningData& data, uint32_t group, uint32_t& lastAttribute);
};

// Skinning on the processor: each draw recomputes a plain copy of the leaf's mesh from the source with
// the current bone matrices, then draws it range by range.
class SoftwareSkinning : public SkinMeshStrategy {
public:
    using SkinMeshStrategy::SkinMeshStrategy;
    using SkinMeshStrategy::DrawMesh;

    void DrawMesh(MeshNode* node) override;
    void DoGenSkinMesh(MeshNode* node) override;
};

// Chooses the strategy from the device caps on the first request and keeps it: indexed when
// (MaxVertexBlendMatrixIndex + 1) / 2 is above 4, else non-indexed.
class SkinMeshStrategySelector {
public:
    explicit SkinMeshStrategySelector(d3d::ComPtr<d3d::IDirect3DDevice9> device) : mDevice(std::move(device)) {}

    SkinMeshStrategy* Get();

private:
    d3d::ComPtr<d3d::IDirect3DDevice9> mDevice;
    std::unique_ptr<SkinMeshStrategy> mStrategy;
};

}  // namespace tavlin

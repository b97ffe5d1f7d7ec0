#pragma once

#include <memory>

#include "library/client/resource/MeshNode.h"

namespace XP {
class SkinMesh;
}

namespace tavlin {

// What the two leaf kinds share: the parsed record they own, its mesh and skin information (each
// with a reference of the leaf), the bone bindings of the record and the skinning data made of it.
class SkinnedLeaf : public MeshNode {
public:
    // Takes ownership of the record.
    explicit SkinnedLeaf(XP::SkinMesh* record);
    ~SkinnedLeaf() override;

    std::unique_ptr<MeshIterator> CreateIterator() override;
    // Binds the skin bones to the bones of the tree that carry their names; a name the tree lacks
    // keeps its earlier binding.
    void MapBone(XP::Bone* tree) override;
    void SetSkinningData(SkinningData* data) override;
    SkinningData* GetSkinningData() const override { return mSkinningData; }
    d3d::ComPtr<dx::ID3DXMesh> GetOrgMesh() const override { return mMesh; }
    d3d::ComPtr<dx::ID3DXSkinInfo> GetSkinInfo() const override { return mSkinInfo; }
    const d3d::DWORD* GetAdjacency() const override;
    dx::D3DXMATRIX* GetBoneOffsetMatrix(unsigned bone) const override;
    const dx::D3DXMATRIX* GetBoneSlot(unsigned bone) const override;

protected:
    // A fresh copy of the record for a clone (device objects shared, bones unbound).
    XP::SkinMesh* CloneRecord() const;
    // The clone holds this leaf's skinning data too.
    void ShareSkinningData(SkinnedLeaf& clone) const;

    d3d::ComPtr<dx::ID3DXSkinInfo> mSkinInfo;
    d3d::ComPtr<dx::ID3DXMesh> mMesh;
    std::unique_ptr<XP::SkinMesh> mRecord;

private:
    SkinningData* mSkinningData = nullptr;
};

}  // namespace tavlin

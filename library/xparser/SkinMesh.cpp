/*
 * Fills and copies a SkinMesh so that its material names and bone lists belong to it alone, while
 * clones share the D3DX objects.
 */
#include "library/xparser/SkinMesh.h"

#include <cstring>

namespace XP {

void SkinMesh::AddMaterial(const dx::D3DXMATERIAL& material) {
    dx::D3DXMATERIAL copy = material;
    // The caller's name may go away with its material buffer, so the material is pointed at a
    // copy. Each copy is a separate allocation and keeps its address when mTextureNames grows.
    if (material.pTextureFilename) {
        const size_t size = std::strlen(material.pTextureFilename) + 1;
        mTextureNames.push_back(std::make_unique<char[]>(size));
        std::memcpy(mTextureNames.back().get(), material.pTextureFilename, size);
        copy.pTextureFilename = mTextureNames.back().get();
    }
    mMaterials.push_back(copy);
}

void SkinMesh::SetBoneCount(size_t count) {
    mBoneSlots.assign(count, nullptr);
    mBoneWorkMatrices.assign(count, D3DXMATRIX());
}

SkinMesh* SkinMesh::Clone() const {
    auto* clone = new SkinMesh;
    clone->mName = mName;
    clone->mMeshDataType = mMeshDataType;
    clone->mMesh = mMesh;
    // Through AddMaterial, so that the clone's names do not point into this mesh's storage.
    for (const dx::D3DXMATERIAL& material : mMaterials) clone->AddMaterial(material);
    clone->mSkinInfo = mSkinInfo;
    clone->mSkinningWorkMesh = mSkinningWorkMesh;
    clone->mTextures = mTextures;
    clone->mBoneSlots.assign(mBoneSlots.size(), nullptr);
    clone->mBoneOffsets = mBoneOffsets;
    if (mSkinInfo) clone->mBoneWorkMatrices.assign(mSkinInfo->GetNumBones(), D3DXMATRIX());
    clone->mAttributeTable = mAttributeTable;
    clone->mAdjacency = mAdjacency;
    return clone;
}

}  // namespace XP

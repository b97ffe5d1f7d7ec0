#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "library/xparser/MathTypes.h"
#include "platform/d3d/Resources.h"
#include "platform/dx/mesh/SkinInfo.h"

namespace XP {

// One decoded Mesh: the loaded mesh, its materials and textures, skin information and bone data.
class SkinMesh {
public:
    SkinMesh() = default;
    ~SkinMesh() = default;
    SkinMesh(const SkinMesh&) = delete;
    SkinMesh& operator=(const SkinMesh&) = delete;

    // Shares mesh, skin information, work mesh and textures; own copies of everything else; bone slots
    // all null until the clone is bound to its own bones.
    SkinMesh* Clone() const;
    // Appends a material with an own copy of its texture file name.
    void AddMaterial(const dx::D3DXMATERIAL& material);
    // The number of skin bones: bone offsets, slots and work matrices have one entry each.
    void SetBoneCount(size_t count);

    std::string mName;
    int32_t mMeshDataType = 0;  // 1 (D3DXMESHTYPE_MESH) once a mesh is set
    d3d::ComPtr<dx::ID3DXMesh> mMesh;
    std::vector<dx::D3DXMATERIAL> mMaterials;
    d3d::ComPtr<dx::ID3DXSkinInfo> mSkinInfo;
    d3d::ComPtr<dx::ID3DXMesh> mSkinningWorkMesh;
    // One per material; null where the material names no texture or it could not be created.
    std::vector<d3d::ComPtr<d3d::IDirect3DTexture9>> mTextures;
    std::vector<D3DXMATRIX*> mBoneSlots;
    std::vector<D3DXMATRIX> mBoneOffsets;
    std::vector<D3DXMATRIX> mBoneWorkMatrices;  // empty when the skin has no bones
    std::vector<dx::D3DXATTRIBUTERANGE> mAttributeTable;
    std::vector<uint32_t> mAdjacency;  // three face indices per face

private:
    std::vector<std::unique_ptr<char[]>> mTextureNames;
};

}  // namespace XP

#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "library/client/resource/SkinnedLeaf.h"

namespace tavlin {

// The texture slot a texture file name carries: the integer value of its characters at positions 2
// and 3, read as atoi does (0 without leading digits, and for a name shorter than two characters).
int TextureSlotOfName(const std::string& name);

// The drawable leaf of a mesh tree: one skinned mesh the parser made, with its texture slots (set by
// the figure assembly), its render flags and the skinning data its strategy made of it.
class Meshex : public SkinnedLeaf {
public:
    // Takes ownership of the record.
    explicit Meshex(XP::SkinMesh* record);

    std::unique_ptr<MeshNode> Clone() const override;
    void MapBone(XP::Bone* bone) override;
    void SetTexture(int slot, std::shared_ptr<TextureNode> texture) override;
    void SetTextureMatrix(int slot, const dx::D3DXMATRIX* matrix) override;
    std::shared_ptr<TextureNode> GetTexture(int slot) const override;
    void SetRenderFlag(int flag, int value) override;
    int GetRenderFlag(int flag) const override;
    void Render(SkinMeshStrategy* strategy) override;
    // The bytes are made again only after a setter changed them (LookBuilds counts the makings).
    bool AppendSharedLook(std::string& look) const override;
    static uint64_t LookBuilds();

    TextureRef GetMaterialTexture(unsigned material) const override;
    const dx::D3DXMATRIX* GetMaterialTextureMatrix(unsigned material) const override;
    const dx::D3DXMATERIAL* GetMaterial(unsigned material) const override;

    // Each material's slot from its texture file name; none for a material without a file.
    void SetTextureMap();
    void SetRenderState(const d3d::ComPtr<d3d::IDirect3DDevice9>& device);
    void RestoreRenderState(const d3d::ComPtr<d3d::IDirect3DDevice9>& device);

private:
    // The position of a material's slot in the slot tables, or none.
    std::optional<size_t> SlotPosition(unsigned material) const;

    std::vector<std::optional<int>> mMaterialSlots;  // by material
    std::map<int, size_t> mSlotIndex;                 // slot number to position
    std::vector<dx::D3DXMATRIX> mSlotMatrices;        // by position
    std::map<int, int> mRenderFlags;
    std::vector<std::shared_ptr<TextureNode>> mSlotTextures;  // by position
    // The shared look as last made; emptied by every change to what it is made of.
    mutable std::string mLook;
};

}  // namespace tavlin

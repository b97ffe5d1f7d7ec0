/*
 * Draws one skinned mesh and resolves its textures in two steps: a material's file name gives a
 * slot number, and mSlotIndex turns that into a position shared by mSlotTextures and
 * mSlotMatrices. SetTexture is what adds a slot, so a matrix can be set only after it. Render sets
 * the device states from the flags, lets the strategy draw this leaf and then puts fixed states
 * back. AppendSharedLook keeps the bytes describing flags, textures, matrices and materials in
 * mLook until a setter clears them.
 */
#include "library/client/resource/Meshex.h"

#include <atomic>
#include <cstdlib>

#include "library/client/resource/DxLog.h"
#include "library/client/resource/SkinMeshStrategy.h"
#include "library/common/PerformanceMonitor.h"
#include "library/xparser/SkinMesh.h"

namespace tavlin {

int TextureSlotOfName(const std::string& name) {
    if (name.size() < 2) return 0;
    // "ab07.dds" gives 7 and "ab3.dds" gives 3, as atoi stops at the dot. For a name of exactly
    // two characters substr returns an empty string, hence 0.
    return std::atoi(name.substr(2, 2).c_str());
}

Meshex::Meshex(XP::SkinMesh* record) : SkinnedLeaf(record) {
    mRenderFlags = {{MeshRenderFlag::Transparent, 0}, {MeshRenderFlag::TwoSided, 1}};
    SetTextureMap();
}

void Meshex::SetTextureMap() {
    TV_PROFILE_NAMED("tavlin::Meshex::SetTextureMap");
    mMaterialSlots.clear();
    for (const dx::D3DXMATERIAL& material : mRecord->mMaterials) {
        if (material.pTextureFilename) {
            mMaterialSlots.emplace_back(TextureSlotOfName(material.pTextureFilename));
        } else {
            // Keeps one entry per material, so that the index stays the material number, and tells
            // a material without a file apart from one in slot 0.
            mMaterialSlots.emplace_back(std::nullopt);
        }
    }
}

std::unique_ptr<MeshNode> Meshex::Clone() const {
    TV_PROFILE_NAMED("tavlin::Meshex::Clone");
    // The constructor derives the material slots again from the cloned record. Slot textures and
    // matrices are not copied, so the clone starts without any.
    auto clone = std::make_unique<Meshex>(CloneRecord());
    ShareSkinningData(*clone);
    for (const auto& [flag, value] : mRenderFlags) clone->mRenderFlags[flag] = value;
    return clone;
}

void Meshex::MapBone(XP::Bone* bone) {
    TV_PROFILE_NAMED("tavlin::Meshex::MapBone");
    SkinnedLeaf::MapBone(bone);
}

namespace {
std::atomic<uint64_t> gLookBuilds{0};
}  // namespace

uint64_t Meshex::LookBuilds() {
    return gLookBuilds;
}

void Meshex::SetRenderFlag(int flag, int value) {
    mRenderFlags[flag] = value;
    mLook.clear();
}

void Meshex::SetTexture(int slot, std::shared_ptr<TextureNode> texture) {
    mLook.clear();
    const auto known = mSlotIndex.find(slot);
    // A known slot keeps its matrix; only a new one takes the matrix of its texture, or identity
    // without a texture.
    if (known != mSlotIndex.end()) {
        mSlotTextures[known->second] = std::move(texture);
        return;
    }
    // Read before the pushes below, the size is the new position: setting slot 5 and then slot 2
    // gives positions 0 and 1.
    mSlotIndex[slot] = mSlotTextures.size();
    dx::D3DXMATRIX matrix;
    if (texture) {
        matrix = texture->matrix;
    } else {
        dx::D3DXMatrixIdentity(&matrix);
    }
    mSlotMatrices.push_back(matrix);
    mSlotTextures.push_back(std::move(texture));
}

void Meshex::SetTextureMatrix(int slot, const dx::D3DXMATRIX* matrix) {
    const auto known = mSlotIndex.find(slot);
    if (known == mSlotIndex.end() || !matrix) return;
    mSlotMatrices[known->second] = *matrix;
    mLook.clear();
}

std::shared_ptr<TextureNode> Meshex::GetTexture(int slot) const {
    const auto known = mSlotIndex.find(slot);
    return known == mSlotIndex.end() ? nullptr : mSlotTextures[known->second];
}

int Meshex::GetRenderFlag(int flag) const {
    const auto found = mRenderFlags.find(flag);
    return found == mRenderFlags.end() ? 0 : found->second;
}

std::optional<size_t> Meshex::SlotPosition(unsigned material) const {
    if (material >= mMaterialSlots.size() || !mMaterialSlots[material]) return std::nullopt;
    const auto known = mSlotIndex.find(*mMaterialSlots[material]);
    if (known == mSlotIndex.end()) return std::nullopt;
    return known->second;
}

TextureRef Meshex::GetMaterialTexture(unsigned material) const {
    const std::optional<size_t> position = SlotPosition(material);
    // A slot may hold a null texture; GetMaterialTextureMatrix still answers for it.
    if (!position || !mSlotTextures[*position]) return {};
    return mSlotTextures[*position]->texture;
}

const dx::D3DXMATRIX* Meshex::GetMaterialTextureMatrix(unsigned material) const {
    const std::optional<size_t> position = SlotPosition(material);
    // Points into the vector: a SetTexture that adds a slot may move the matrices and leave the
    // pointer dangling.
    return position ? &mSlotMatrices[*position] : nullptr;
}

const dx::D3DXMATERIAL* Meshex::GetMaterial(unsigned material) const {
    return material < mRecord->mMaterials.size() ? &mRecord->mMaterials[material] : nullptr;
}

// The mesh itself is named by its model's file.
bool Meshex::AppendSharedLook(std::string& look) const {
    if (!GetSkinningData()) return false;
    if (mLook.empty()) {  // never empty once made: the flags' count leads
        ++gLookBuilds;
        AppendLookBytes(mLook, mRenderFlags.size());
        for (const auto& [flag, value] : mRenderFlags) {
            AppendLookBytes(mLook, flag);
            AppendLookBytes(mLook, value);
        }
        AppendLookBytes(mLook, mSlotIndex.size());
        // The map goes by slot number, so leaves whose slots were set in a different order still
        // give equal bytes.
        for (const auto& [slot, position] : mSlotIndex) {
            AppendLookBytes(mLook, slot);
            AppendLookBytes(mLook, mSlotTextures[position] ? mSlotTextures[position]->serial : uint64_t{0});
            AppendLookBytes(mLook, mSlotMatrices[position]);
        }
        for (const dx::D3DXMATERIAL& material : mRecord->mMaterials) AppendLookBytes(mLook, material.MatD3D);
    }
    look += mLook;
    return true;
}

void Meshex::Render(SkinMeshStrategy* strategy) {
    if (!strategy) return;
    const d3d::ComPtr<d3d::IDirect3DDevice9> device = strategy->GetDevice();
    if (!device) return;
    SetRenderState(device);
    strategy->DrawMesh(this);
    RestoreRenderState(device);
}

void Meshex::SetRenderState(const d3d::ComPtr<d3d::IDirect3DDevice9>& device) {
    using namespace d3d;
    if (GetRenderFlag(MeshRenderFlag::Transparent) != 0) {
        device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
        // Without depth writes a blended leaf does not hide what is drawn behind it later.
        device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
        TV_DX_CALL(device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE));
        TV_DX_CALL(device->SetRenderState(D3DRS_SEPARATEALPHABLENDENABLE, TRUE));
        // A factor of all ones keeps the destination alpha whole: source alpha 0.5 over 0.25 gives
        // 0.5 * 0.5 + 0.25 = 0.5, while the colours mix half and half.
        TV_DX_CALL(device->SetRenderState(D3DRS_BLENDFACTOR, 0xFFFFFFFF));
        TV_DX_CALL(device->SetRenderState(D3DRS_SRCBLENDALPHA, D3DBLEND_SRCALPHA));
        TV_DX_CALL(device->SetRenderState(D3DRS_DESTBLENDALPHA, D3DBLEND_BLENDFACTOR));
    }
    device->SetRenderState(D3DRS_CULLMODE, GetRenderFlag(MeshRenderFlag::TwoSided) != 0 ? D3DCULL_NONE : D3DCULL_CCW);
    TV_DX_CALL(device->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP));
    TV_DX_CALL(device->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP));
}

void Meshex::RestoreRenderState(const d3d::ComPtr<d3d::IDirect3DDevice9>& device) {
    using namespace d3d;
    // Fixed values, not the states found before Render: a caller that relies on others must set
    // them again after the draw.
    device->SetRenderState(D3DRS_SEPARATEALPHABLENDENABLE, FALSE);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    device->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
    TV_DX_CALL(device->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP));
    TV_DX_CALL(device->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP));
}

}  // namespace tavlin

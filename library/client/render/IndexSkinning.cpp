/*
 * Converts a mesh for indexed palette skinning, draws it, and picks the skinning strategy that
 * suits the device. Conversion stores the blended mesh and its bone combination table in the
 * mesh's SkinningData; drawing loads the matrices of one group at a time and then draws that
 * group. Drawing leaves vertex blending switched on, so AfterDraw has to follow before unskinned
 * geometry is drawn.
 */
#include <algorithm>

#include "library/client/render/SkinningStrategies.h"
#include "library/client/resource/DxLog.h"
#include "library/client/resource/MeshNode.h"
#include "library/client/resource/SkinningData.h"
#include "library/common/PerformanceMonitor.h"

namespace tavlin {

namespace {

constexpr d3d::DWORD kMaxFaceInfluences = 12;
constexpr d3d::DWORD kMaxPaletteSize = 256;

}  // namespace

void IndexSkinning::DoGenSkinMesh(MeshNode* mesh) {
    TV_PROFILE_NAMED("tavlin::IndexSkinning::DoGenSkinMesh");
    using namespace d3d;
    using namespace dx;
    const ComPtr<ID3DXMesh> origMesh = mesh->GetOrgMesh();
    // The data is attached before anything can fail, so a mesh that could not be converted still
    // has a SkinningData, whose empty members make DrawMesh return early.
    auto* skinningData = new SkinningData;
    mesh->SetSkinningData(skinningData);
    if (!origMesh) {
        TV_LOG_ERROR("origMesh->GetIndexBuffer() --  failed");
        return;
    }
    const ComPtr<ID3DXSkinInfo> skinInfo = mesh->GetSkinInfo();
    DWORD maxFaceInfluences = 0;
    if (!skinInfo || FAILED(skinInfo->GetMaxFaceInfluences(origMesh.Get(), &maxFaceInfluences))) {
        TV_LOG_ERROR("skinInfo->GetMaxFaceInfluences() -- failed");
        return;
    }
    D3DCAPS9 caps;
    mDevice->GetDeviceCaps(&caps);
    maxFaceInfluences = std::min(maxFaceInfluences, kMaxFaceInfluences);
    DWORD Flags = D3DXMESHOPT_VERTEXCACHE;
    // Compares the matrices the device can index with those one face may need. With a maximum
    // index of 8 and 12 influences, 9 < 12 takes this branch; with 255 and 60 bones the other
    // branch gives min(128, 60) = 60 entries.
    if (caps.MaxVertexBlendMatrixIndex + 1 < maxFaceInfluences) {
        skinningData->numPalettenEntries = std::min(skinInfo->GetNumBones(), kMaxPaletteSize);
        Flags |= D3DXMESH_SYSTEMMEM;
    } else {
        skinningData->numPalettenEntries =
            std::min((caps.MaxVertexBlendMatrixIndex + 1) / 2, skinInfo->GetNumBones());
        Flags |= D3DXMESH_MANAGED;
    }
    const HRESULT hr = skinInfo->ConvertToIndexedBlendedMesh(
        origMesh.Get(), Flags, skinningData->numPalettenEntries, mesh->GetAdjacency(), nullptr, nullptr, nullptr,
        &skinningData->numInfl, &skinningData->numAttributeGroups, &skinningData->boneCombinationBuf,
        &skinningData->skinMesh);
    if (FAILED(hr)) {
        TV_LOG_DX_FAIL(hr, "skinInfo->ConvertToIndexedBlendedMesh(origMesh, Flags, skinningData->numPalettenEntries, "
                           "mesh->GetAdjacency(), NULL, NULL, NULL, &skinningData->numInfl, "
                           "&skinningData->numAttributeGroups, &skinningData->boneCombinationBuf, "
                           "&skinningData->skinMesh)");
        TV_LOG_ERROR("是咪有模型未绑骨啊");
    }
}

void IndexSkinning::DrawMesh(MeshNode* mesh) {
    using namespace d3d;
    SkinningData* skinningData = mesh->GetSkinningData();
    if (!skinningData || !skinningData->boneCombinationBuf || !skinningData->skinMesh) return;
    if (skinningData->numInfl == 1) {
        TV_DX_CALL(mDevice->SetRenderState(D3DRS_VERTEXBLEND, D3DVBF_0WEIGHTS));
    } else {
        // The last weight is implied, so 4 influences need the value 3. One influence cannot use
        // this formula: it would give 0, which turns blending off.
        TV_DX_CALL(mDevice->SetRenderState(D3DRS_VERTEXBLEND, skinningData->numInfl-1));
    }
    if (skinningData->numInfl != 0) TV_DX_CALL(mDevice->SetRenderState(D3DRS_INDEXEDVERTEXBLENDENABLE, TRUE));
    const dx::D3DXBONECOMBINATION* combinations = skinningData->BoneCombinations();
    dx::D3DXMATRIX matTemp;
    for (DWORD iAttrib = 0; iAttrib < skinningData->numAttributeGroups; ++iAttrib) {
        for (DWORD iPaletteEntry = 0; iPaletteEntry < skinningData->numPalettenEntries; ++iPaletteEntry) {
            const DWORD bone = combinations[iAttrib].BoneId[iPaletteEntry];
            // Unused slots, and bones without a transform, leave the slot's matrix as it was.
            if (bone != dx::kUnusedBone && BoneTransform(mesh, bone, matTemp)) {
                TV_DX_CALL(mDevice->SetTransform( D3DTS_WORLDMATRIX( iPaletteEntry ), &matTemp ));
            }
        }
        SetAttribute(mesh, combinations[iAttrib].AttribId, false);
        // Subsets of the converted mesh are numbered by group, while AttribId names the attribute
        // the group draws with; several groups may share one.
        TV_DX_CALL(skinningData->skinMesh->DrawSubset(iAttrib));
    }
}

void IndexSkinning::AfterDraw() {
    using namespace d3d;
    TV_DX_CALL(mDevice->SetRenderState(D3DRS_INDEXEDVERTEXBLENDENABLE, FALSE));
    TV_DX_CALL(mDevice->SetRenderState(D3DRS_VERTEXBLEND, 0));
    TV_DX_CALL(mDevice->SetTextureStageState( 0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE));
}

SkinMeshStrategy* SkinMeshStrategySelector::Get() {
    if (!mStrategy && mDevice) {
        d3d::D3DCAPS9 caps;
        mDevice->GetDeviceCaps(&caps);
        // A maximum index of 9 gives 5 and selects indexed skinning; 8 gives 4 and selects the
        // other. Without a device nothing is created, so a later call tries again.
        const uint32_t palette = (caps.MaxVertexBlendMatrixIndex + 1u) / 2u;
        if (palette > 4) {
            mStrategy = std::make_unique<IndexSkinning>(mDevice);
        } else {
            mStrategy = std::make_unique<NonIndexSkinning>(mDevice);
        }
    }
    return mStrategy.get();
}

}  // namespace tavlin

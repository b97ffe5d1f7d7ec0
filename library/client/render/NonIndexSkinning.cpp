/*
 * Skins meshes without a matrix palette: each group of faces is drawn with its own few world
 * matrices blended by vertex weights. Conversion fills the mesh's SkinningData and finds the first
 * group that needs more matrices than the device blends. Drawing then makes a hardware pass and,
 * if there is such a group, a software pass over the rest. AfterDraw turns blending off again.
 */
#include "library/client/render/SkinningStrategies.h"
#include "library/client/resource/DxLog.h"
#include "library/client/resource/MeshNode.h"
#include "library/client/resource/SkinningData.h"

namespace tavlin {

namespace {

// The highest used bone slot of a group (below numInfl), 0 when none is used: the group needs that
// many blend matrices plus one.
d3d::DWORD HighestSlot(const dx::D3DXBONECOMBINATION& group, uint32_t numInfl) {
    d3d::DWORD highest = 0;
    for (d3d::DWORD i = 0; i < numInfl; ++i) {
        if (group.BoneId[i] != dx::kUnusedBone) highest = i;
    }
    return highest;
}

// Counts the slots that name a bone: bones 5 and 9 followed by two unused slots give 2.
d3d::DWORD UsedSlots(const dx::D3DXBONECOMBINATION& group, uint32_t numInfl) {
    d3d::DWORD used = 0;
    for (d3d::DWORD i = 0; i < numInfl; ++i) {
        if (group.BoneId[i] != dx::kUnusedBone) ++used;
    }
    return used;
}

}  // namespace

void NonIndexSkinning::DoGenSkinMesh(MeshNode* mesh) {
    using namespace d3d;
    using namespace dx;
    const ComPtr<ID3DXMesh> origMesh = mesh->GetOrgMesh();
    auto* data = new SkinningData;
    mesh->SetSkinningData(data);
    const ComPtr<ID3DXSkinInfo> mSkinInfo = mesh->GetSkinInfo();
    if (!origMesh || !mSkinInfo ||
        FAILED(mSkinInfo->ConvertToBlendedMesh(origMesh.Get(), D3DXMESHOPT_VERTEXCACHE | D3DXMESH_MANAGED,
                                               mesh->GetAdjacency(), nullptr, nullptr, nullptr, &data->numInfl,
                                               &data->numAttributeGroups, &data->boneCombinationBuf,
                                               &data->skinMesh))) {
        TV_LOG_ERROR("mSkinInfo->ConvertToIndexedBlendedMesh() -- failed");
        // DrawMesh tests this buffer, so clearing it keeps a failed conversion from being drawn.
        data->boneCombinationBuf.Reset();
        return;
    }
    D3DCAPS9 caps;
    mDevice->GetDeviceCaps(&caps);
    const D3DXBONECOMBINATION* groups = data->BoneCombinations();
    data->firstSoftwareGroup = 0;
    // Stops at the first group over the limit. With 2 blend matrices and groups using 1, 2, 3 and
    // 2 slots the result is 2; a result equal to numAttributeGroups means no software pass.
    while (data->firstSoftwareGroup < data->numAttributeGroups &&
           UsedSlots(groups[data->firstSoftwareGroup], data->numInfl) <= caps.MaxVertexBlendMatrices) {
        ++data->firstSoftwareGroup;
    }
    if (data->firstSoftwareGroup < data->numAttributeGroups) {
        ComPtr<ID3DXMesh> software;
        // Software vertex processing needs buffers created for it. The clone replaces the whole
        // mesh, so the hardware pass draws from it too; if cloning fails, the converted mesh stays
        // in use.
        if (FAILED(data->skinMesh->CloneMeshFVF(data->skinMesh->GetOptions() | D3DXMESH_SOFTWAREPROCESSING,
                                                data->skinMesh->GetFVF(), mDevice.Get(), &software))) {
            TV_LOG_ERROR("skinMesh->CloneMeshFVF() --- failed");
        } else {
            data->skinMesh = software;
        }
    }
}

void NonIndexSkinning::DrawGroup(MeshNode* mesh, SkinningData& data, uint32_t iAttrib, uint32_t& lastAttribute) {
    using namespace d3d;
    const dx::D3DXBONECOMBINATION& group = data.BoneCombinations()[iAttrib];
    // The highest slot equals the number of explicit weights, as the last weight is implied: slots
    // 0 and 1 give 1, which blends two matrices. A group with only slot 0 gives 0, which disables
    // blending and leaves world matrix 0 alone in effect.
    const DWORD NumBlend = HighestSlot(group, data.numInfl);
    dx::D3DXMATRIX matTemp;
    for (DWORD i = 0; i < data.numInfl; ++i) {
        if (group.BoneId[i] != dx::kUnusedBone && BoneTransform(mesh, group.BoneId[i], matTemp)) {
            TV_DX_CALL(mDevice->SetTransform( D3DTS_WORLDMATRIX(i), &matTemp ));
        }
    }
    TV_DX_CALL(mDevice->SetRenderState(D3DRS_VERTEXBLEND, NumBlend));
    // kUnusedBone marks that no attribute has been set in this pass. Neighbouring groups with the
    // same attribute skip the repeated setup.
    if (lastAttribute == dx::kUnusedBone || group.AttribId != lastAttribute) {
        SetAttribute(mesh, group.AttribId, false);
        lastAttribute = group.AttribId;
    }
    TV_DX_CALL(data.skinMesh->DrawSubset(iAttrib));
}

void NonIndexSkinning::DrawMesh(MeshNode* mesh) {
    using namespace d3d;
    SkinningData* data = mesh->GetSkinningData();
    if (!data || !data->boneCombinationBuf || !data->skinMesh) return;
    const dx::D3DXBONECOMBINATION* groups = data->BoneCombinations();
    // A group fits the hardware when the device blends as many matrices as it needs.
    auto fits = [&](uint32_t group) {
        D3DCAPS9 caps;
        mDevice->GetDeviceCaps(&caps);
        return caps.MaxVertexBlendMatrices >= HighestSlot(groups[group], data->numInfl) + 1;
    };
    uint32_t lastAttribute = dx::kUnusedBone;
    // With a limit of 2 and groups needing 1, 2, 3 and 2 matrices, this pass draws groups 0, 1 and
    // 3 and leaves group 2 to the software pass.
    for (uint32_t group = 0; group < data->numAttributeGroups; ++group) {
        if (fits(group)) DrawGroup(mesh, *data, group, lastAttribute);
    }
    if (data->firstSoftwareGroup >= data->numAttributeGroups) return;
    // Forgets the hardware pass's attribute, so the first software group sets its own.
    lastAttribute = dx::kUnusedBone;
    TV_DX_CALL(mDevice->SetSoftwareVertexProcessing(TRUE));
    for (uint32_t group = data->firstSoftwareGroup; group < data->numAttributeGroups; ++group) {
        if (!fits(group)) DrawGroup(mesh, *data, group, lastAttribute);
    }
    TV_DX_CALL(mDevice->SetSoftwareVertexProcessing( FALSE ));
}

void NonIndexSkinning::AfterDraw() {
    using namespace d3d;
    TV_DX_CALL(mDevice->SetRenderState(D3DRS_VERTEXBLEND, 0));
}

}  // namespace tavlin

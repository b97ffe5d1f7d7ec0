/*
 * Deforms a skinned mesh on the processor and draws the result. DoGenSkinMesh has to run first: it
 * hangs a SkinningData on the node, holding a clone of the source mesh, the clone's attribute
 * table and one matrix per bone. DrawMesh then refills the matrices, writes skinned vertices into
 * the clone and draws that. The two methods meet only through this SkinningData, and its empty
 * members tell DrawMesh to stop early.
 */
#include "library/client/render/SkinningStrategies.h"
#include "library/client/resource/DxLog.h"
#include "library/client/resource/MeshNode.h"
#include "library/client/resource/SkinningData.h"
#include "platform/dx/Math.h"

namespace tavlin {

void SoftwareSkinning::DoGenSkinMesh(MeshNode* mesh) {
    using namespace d3d;
    using namespace dx;
    const ComPtr<ID3DXMesh> origMesh = mesh->GetOrgMesh();
    // Attached before the early returns, so a node with no source mesh, or with a failed clone,
    // still has a SkinningData whose null skinMesh DrawMesh can test.
    auto* skinningData = new SkinningData;
    mesh->SetSkinningData(skinningData);
    if (!origMesh) return;
    HRESULT hr = origMesh->CloneMeshFVF(D3DXMESH_MANAGED, origMesh->GetFVF(), mDevice.Get(), &skinningData->skinMesh);
    if (FAILED(hr)) {
        TV_LOG_DX_FAIL(hr, "origMesh->CloneMeshFVF(D3DXMESH_MANAGED, origMesh->GetFVF(), mDevice, "
                           "&skinningData->skinMesh)");
        return;
    }
    // The first call fetches only the count, which sizes the table for the second call.
    TV_DX_CALL(skinningData->skinMesh->GetAttributeTable(NULL, &skinningData->numAttributeGroups));
    skinningData->mAttributeTable.assign(skinningData->numAttributeGroups, D3DXATTRIBUTERANGE{});
    if (!skinningData->mAttributeTable.empty()) {
        TV_DX_CALL(skinningData->skinMesh->GetAttributeTable(&skinningData->mAttributeTable[0], NULL));
    }
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    const ComPtr<ID3DXSkinInfo> skinInfo = mesh->GetSkinInfo();
    skinningData->mTransform.assign(skinInfo ? skinInfo->GetNumBones() : 0, identity);
}

void SoftwareSkinning::DrawMesh(MeshNode* mesh) {
    using namespace d3d;
    const ComPtr<dx::ID3DXSkinInfo> skinInfo = mesh->GetSkinInfo();
    SkinningData* skinningData = mesh->GetSkinningData();
    // A node whose conversion failed has no copy or no transform table: nothing to draw.
    if (!skinInfo || !skinningData || !skinningData->skinMesh || skinningData->mTransform.empty()) return;
    const ComPtr<dx::ID3DXMesh> origMesh = mesh->GetOrgMesh();
    if (!origMesh) return;
    for (DWORD bone = 0; bone < skinInfo->GetNumBones() && bone < skinningData->mTransform.size(); ++bone) {
        BoneTransform(mesh, bone, skinningData->mTransform[bone]);
    }
    void* src = nullptr;
    void* dest = nullptr;
    if (FAILED(origMesh->LockVertexBuffer(D3DLOCK_READONLY, &src))) return;
    if (FAILED(skinningData->skinMesh->LockVertexBuffer(0, &dest))) {
        origMesh->UnlockVertexBuffer();
        return;
    }
    // Skinning starts from the source vertices on each draw, so deformations do not add up from
    // frame to frame.
    TV_DX_CALL(mesh->GetSkinInfo()->UpdateSkinnedMesh(&skinningData->mTransform[0], 0, src, dest));
    TV_DX_CALL(mesh->GetOrgMesh()->UnlockVertexBuffer());
    TV_DX_CALL(skinningData->skinMesh->UnlockVertexBuffer());
    for (const dx::D3DXATTRIBUTERANGE& range : skinningData->mAttributeTable) {
        const DWORD attribId = range.AttribId;
        SetAttribute(mesh, attribId, true);
        TV_DX_CALL(skinningData->skinMesh->DrawSubset(attribId));
    }
}

}  // namespace tavlin

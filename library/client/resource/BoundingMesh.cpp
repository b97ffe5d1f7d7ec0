/*
 * Measures a skinned mesh by skinning it into a private copy and handing each vertex position to a
 * visitor, and draws it as wireframe when a debug option asks for it. The constructor makes the
 * copy, and VisitVertices overwrites it with the current bone pose on each call. The debug option
 * is one value shared by all bounding meshes.
 */
#include "library/client/resource/BoundingMesh.h"

#include <cstring>
#include <optional>

#include "library/client/resource/CheckBoundPred.h"
#include "library/client/resource/SkinMeshStrategy.h"
#include "library/common/ConfigInstance.h"
#include "library/common/IniConfig.h"
#include "library/common/PerformanceMonitor.h"
#include "library/xparser/SkinMesh.h"
#include "platform/dx/Math.h"

namespace tavlin {

namespace {

// Empty means not read yet, which differs from a stored false.
std::optional<bool>& DrawOption() {
    static std::optional<bool> drawBounding;
    return drawBounding;
}

bool DrawBounding() {
    std::optional<bool>& option = DrawOption();
    if (!option) {
        const IniConfig* store = gSysCfg;
        // Without a config store the answer is false, and that is kept too until ForgetDrawOption.
        option = store && store->GetBool("DebugOption", "DRAW_BOUNDING", false);
    }
    return *option;
}

}  // namespace

void BoundingMesh::ForgetDrawOption() {
    DrawOption().reset();
}

BoundingMesh::BoundingMesh(XP::SkinMesh* record) : SkinnedLeaf(record) {
    if (!mMesh) return;
    d3d::IDirect3DDevice9* device = nullptr;
    mMesh->GetDevice(&device);
    {
        TV_PROFILE_NAMED("CloneMeshFVF");
        // The copy uses the source's own vertex format because skinning writes vertices of the
        // same layout into it. If cloning fails, mPoseMesh stays null and VisitVertices returns
        // false.
        mMesh->CloneMeshFVF(0, mMesh->GetFVF(), device, &mPoseMesh);
    }
    if (mPoseMesh) mPoseMesh->GetAttributeTable(nullptr, &mAttributeRangeCount);
}

std::unique_ptr<MeshNode> BoundingMesh::Clone() const {
    // The clone runs the constructor and so gets its own pose mesh; only the skinning data is
    // shared.
    auto clone = std::make_unique<BoundingMesh>(CloneRecord());
    ShareSkinningData(*clone);
    return clone;
}

bool BoundingMesh::VisitVertices(CheckBoundPred& visitor) {
    if (!mSkinInfo || !mMesh || !mPoseMesh) return false;
    const d3d::DWORD count = mSkinInfo->GetNumBones();
    mSkinningMatrices.resize(count);
    for (d3d::DWORD i = 0; i < count; ++i) {
        const dx::D3DXMATRIX* offset = GetBoneOffsetMatrix(i);
        const dx::D3DXMATRIX* slot = GetBoneSlot(i);
        if (offset && slot) {
            // Order matters: the offset matrix first brings a vertex into the bone's space, then
            // the bone's transform places it.
            dx::D3DXMatrixMultiply(&mSkinningMatrices[i], offset, slot);
        } else {
            // Written out for a bone without a matrix, because the vector keeps values from the
            // previous visit.
            dx::D3DXMatrixIdentity(&mSkinningMatrices[i]);
        }
    }
    void* source = nullptr;
    if (d3d::FAILED(mMesh->LockVertexBuffer(d3d::D3DLOCK_READONLY, &source))) return false;
    void* pose = nullptr;
    if (d3d::FAILED(mPoseMesh->LockVertexBuffer(0, &pose))) {
        // The source is already locked here and must be released before leaving.
        mMesh->UnlockVertexBuffer();
        return false;
    }
    mSkinInfo->UpdateSkinnedMesh(mSkinningMatrices.data(), nullptr, source, pose);
    mMesh->UnlockVertexBuffer();
    mPoseMesh->UnlockVertexBuffer();
    void* posed = nullptr;
    if (d3d::FAILED(mPoseMesh->LockVertexBuffer(d3d::D3DLOCK_READONLY, &posed))) return false;
    const size_t stride = mPoseMesh->GetNumBytesPerVertex() / 4 * 4;
    {
        TV_PROFILE_NAMED("Max");
        const auto* bytes = static_cast<const uint8_t*>(posed);
        for (d3d::DWORD v = 0; v < mPoseMesh->GetNumVertices(); ++v) {
            dx::D3DXVECTOR3 point;
            // Vertices of this format begin with their position, so the first three floats are
            // enough.
            std::memcpy(&point, bytes + v * stride, sizeof(point));
            visitor(&point);
        }
    }
    {
        TV_PROFILE_NAMED("unlock2");
        mPoseMesh->UnlockVertexBuffer();
    }
    return true;
}

bool BoundingMesh::AppendSharedLook(std::string&) const {
    // The string is left alone in both cases; only the result changes with the option.
    return !DrawBounding();
}

void BoundingMesh::Render(SkinMeshStrategy* strategy) {
    if (!DrawBounding() || !strategy) return;
    const d3d::ComPtr<d3d::IDirect3DDevice9> device = strategy->GetDevice();
    if (!device) return;
    device->SetRenderState(d3d::D3DRS_FILLMODE, d3d::D3DFILL_WIREFRAME);
    strategy->DrawMesh(this);
    // The fill mode stays set on the device, so without this later meshes would be drawn as
    // wireframe too.
    device->SetRenderState(d3d::D3DRS_FILLMODE, d3d::D3DFILL_SOLID);
}

}  // namespace tavlin

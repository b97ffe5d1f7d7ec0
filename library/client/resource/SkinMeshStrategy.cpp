/*
 * Walks the leaves of skinned models to convert, draw or measure them, leaving the work on one
 * leaf to the derived strategy or to the leaf itself. GenSkinMesh runs first, since VisitVertices
 * reads the mesh that the conversion leaves in the leaf's SkinningData. Drawing goes through one
 * batch routine that hands this strategy to each leaf's Render; BoneTransform and SetAttribute are
 * the helpers for a derived leaf drawing. Transforms, textures and render states are set on the
 * shared device and stay there until something sets them again.
 */
#include "library/client/resource/SkinMeshStrategy.h"

#include <cstring>

#include "library/client/resource/CheckBoundPred.h"
#include "library/client/resource/DxLog.h"
#include "library/client/resource/MeshNode.h"
#include "library/client/resource/Model3d.h"
#include "library/client/resource/SkinningData.h"
#include "library/common/PerformanceMonitor.h"
#include "platform/dx/Math.h"

namespace tavlin {

namespace {

// A function-local static is built on first use, so a getter can be registered during static
// initialisation of another source file.
std::function<SkinMeshStrategy*()>& Getter() {
    static std::function<SkinMeshStrategy*()> getter;
    return getter;
}

// Calls the visit for every leaf of the model's root container.
template <class Visit>
void ForEachLeaf(Model3d* model, Visit visit) {
    // A null model or one without a mesh counts as having no leaves, so the visit is not called.
    if (!model || !model->GetMesh()) return;
    std::unique_ptr<MeshIterator> leaves = model->GetMesh()->CreateIterator();
    for (MeshNode* leaf = leaves->First(); leaf; leaf = leaves->Next()) visit(leaf);
}

}  // namespace

SkinMeshStrategy* GetEngineSkinMeshStrategy() {
    return Getter() ? Getter()() : nullptr;
}

void SetSkinMeshStrategyGetter(std::function<SkinMeshStrategy*()> getter) {
    Getter() = std::move(getter);
}

void SkinMeshStrategy::SetTransform(const dx::D3DXMATRIX& view, const dx::D3DXMATRIX& projection) {
    using namespace d3d;
    TV_DX_CALL(mDevice->SetTransform(D3DTS_VIEW, &view));
    TV_DX_CALL(mDevice->SetTransform(D3DTS_PROJECTION, &projection));
}

void SkinMeshStrategy::SetTextureUV(dx::D3DXMATRIX textureUVmat) {
    using namespace d3d;
    TV_DX_CALL(mDevice->SetTransform(D3DTS_TEXTURE0 , &textureUVmat));
    TV_DX_CALL(mDevice->SetTextureStageState( 0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2 ));
}

// D3DX matrices act on row vectors, so offset x current applies the offset first and the bone's
// current transform second. On false, out is left as it was.
bool SkinMeshStrategy::BoneTransform(const MeshNode* node, d3d::DWORD bone, dx::D3DXMATRIX& out) {
    const dx::D3DXMATRIX* offset = node->GetBoneOffsetMatrix(bone);
    const dx::D3DXMATRIX* current = node->GetBoneSlot(bone);
    if (!offset || !current) return false;
    dx::D3DXMatrixMultiply(&out, offset, current);
    return true;
}

void SkinMeshStrategy::SetAttribute(MeshNode* node, d3d::DWORD attribute, bool unbindMissing) {
    using namespace d3d;
    // The local reference keeps the texture alive while its raw pointer is in use below.
    const TextureRef held = node->GetMaterialTexture(attribute);
    IDirect3DTexture9* const texture = held.Get();
    if (texture || unbindMissing) TV_DX_CALL(mDevice->SetTexture(0, texture));
    if (const dx::D3DXMATRIX* uv = node->GetMaterialTextureMatrix(attribute)) SetTextureUV(*uv);
    if (const dx::D3DXMATERIAL* material = node->GetMaterial(attribute)) {
        TV_DX_CALL(mDevice->SetMaterial(&material->MatD3D));
    }
}

void SkinMeshStrategy::VisitVertices(MeshNode* node, CheckBoundPred& visitor) {
    SkinningData* data = node ? node->GetSkinningData() : nullptr;
    if (!data || !data->skinMesh) return;
    d3d::IDirect3DDevice9* device = nullptr;
    data->skinMesh->GetDevice(&device);
    // The clone holds positions only, which gives a known vertex layout whatever other data the
    // skin mesh carries. The points are the stored ones; no bone matrix is applied.
    d3d::ComPtr<dx::ID3DXMesh> positions;
    if (d3d::FAILED(data->skinMesh->CloneMeshFVF(0, d3d::D3DFVF_XYZ, device, &positions))) return;
    void* vertices = nullptr;
    if (d3d::FAILED(positions->LockVertexBuffer(d3d::D3DLOCK_READONLY, &vertices))) return;
    const auto* bytes = static_cast<const uint8_t*>(vertices);
    for (d3d::DWORD v = 0; v < positions->GetNumVertices(); ++v) {
        dx::D3DXVECTOR3 point;
        // With D3DFVF_XYZ a vertex is three floats, 12 bytes, so vertex 5 is copied from byte 60.
        std::memcpy(&point, bytes + v * sizeof(point), sizeof(point));
        visitor(&point);
    }
    positions->UnlockVertexBuffer();
}

void SkinMeshStrategy::GenSkinMesh(Model3d* model) {
    TV_PROFILE_NAMED("tavlin::SkinMeshStrategy::GenSkinMesh");
    ForEachLeaf(model, [&](MeshNode* leaf) { DoGenSkinMesh(leaf); });
    model->SetSkinnedBy(this);
}

void SkinMeshStrategy::DrawMesh(const std::vector<Model3d*>& models) {
    using namespace d3d;
    BeforeDraw();
    // Transparent leaves wait until the opaque leaves of all models are in the depth buffer. With
    // model A holding opaque a1 and transparent a2, and model B holding opaque b1, the order is
    // a1, b1, a2.
    std::vector<MeshNode*> transparent;
    for (Model3d* model : models) {
        ForEachLeaf(model, [&](MeshNode* leaf) {
            if (leaf->GetRenderFlag(MeshRenderFlag::Transparent) == 0) {
                leaf->Render(this);
            } else {
                transparent.push_back(leaf);
            }
        });
    }
    // A transparent leaf that wrote depth would hide leaves drawn later behind it; they are not
    // sorted by distance. Writing is switched on again before AfterDraw, because the next batch's
    // opaque leaves depend on it.
    TV_DX_CALL(mDevice->SetRenderState( D3DRS_ZWRITEENABLE , FALSE));
    for (MeshNode* leaf : transparent) leaf->Render(this);
    TV_DX_CALL(mDevice->SetRenderState( D3DRS_ZWRITEENABLE , TRUE));
    AfterDraw();
}

void SkinMeshStrategy::DrawModel(Model3d* model) {
    DrawMesh(std::vector<Model3d*>{model});
}

void SkinMeshStrategy::CalcModelBound(Model3d* model, CheckBoundPred& visitor) {
    TV_PROFILE_NAMED("tavlin::SkinMeshStrategy::CalcModelBound");
    // Goes through the leaf rather than straight to this class's VisitVertices, so the leaf's kind
    // decides which points it hands over.
    ForEachLeaf(model, [&](MeshNode* leaf) { leaf->VisitVertices(visitor); });
}

}  // namespace tavlin

/*
 * Parses raw bytes as an X file and puts the result through drawing, skinning, mesh conversion and
 * animation. One small device serves both the parser and the drawing. Meshes come first, each
 * drawn as read and, if it has skin data, again after skinning. The root bones are then joined
 * under one local root so that the animation sets can find and pose them, and they are detached
 * again before the content is released.
 */
#include <cstddef>
#include <cstdint>
#include <vector>

#include "library/xparser/AnimationSet.h"
#include "library/xparser/Bone.h"
#include "library/xparser/SkinMesh.h"
#include "library/xparser/XContent.h"
#include "library/xparser/XParser.h"
#include "platform/d3d/Device.h"
#include "platform/dx/Math.h"

namespace {

// A small real device: what the files hold is drawn, so that their geometry reaches the rasteriser.
d3d::IDirect3DDevice9* Device() {
    // Created on the first call and kept for the life of the process, so render states and
    // transforms carry over from one input to the next.
    static d3d::IDirect3DDevice9* device = [] {
        d3d::D3DPRESENT_PARAMETERS parameters;
        parameters.BackBufferWidth = 32;
        parameters.BackBufferHeight = 32;
        parameters.BackBufferFormat = d3d::D3DFMT_A8R8G8B8;
        parameters.Windowed = d3d::TRUE;
        parameters.SwapEffect = d3d::D3DSWAPEFFECT_COPY;
        parameters.EnableAutoDepthStencil = d3d::TRUE;
        parameters.AutoDepthStencilFormat = d3d::D3DFMT_D16;
        d3d::IDirect3DDevice9* created = nullptr;
        d3d::Direct3DCreate9(d3d::D3D_SDK_VERSION)
            ->CreateDevice(d3d::D3DADAPTER_DEFAULT, d3d::D3DDEVTYPE_HAL, nullptr,
                           d3d::D3DCREATE_MIXED_VERTEXPROCESSING, &parameters, &created);
        return created;
    }();
    return device;
}

// Every subset filled, as wire frames and as points, seen straight and in perspective.
void Draw(dx::ID3DXMesh* mesh, const std::vector<dx::D3DXATTRIBUTERANGE>& table) {
    if (!mesh) return;
    d3d::IDirect3DDevice9* device = Device();
    dx::D3DXMATRIX identity, view, projection;
    dx::D3DXMatrixIdentity(&identity);
    const dx::D3DXVECTOR3 eye(0, 0, -3), at(0, 0, 0), up(0, 1, 0);
    dx::D3DXMatrixLookAtLH(&view, &eye, &at, &up);
    dx::D3DXMatrixPerspectiveFovLH(&projection, 0.8f, 1.0f, 0.1f, 100.0f);
    // Without culling, triangles of either winding reach the rasteriser.
    device->SetRenderState(d3d::D3DRS_CULLMODE, d3d::D3DCULL_NONE);
    device->SetRenderState(d3d::D3DRS_LIGHTING, d3d::TRUE);
    for (bool perspective : {false, true}) {
        // With both matrices at identity the view and projection leave positions unchanged; the
        // second pass looks at the origin from three units away and brings in the perspective
        // divide.
        device->SetTransform(d3d::D3DTS_VIEW, perspective ? &view : &identity);
        device->SetTransform(d3d::D3DTS_PROJECTION, perspective ? &projection : &identity);
        // Two views times three fill modes make six passes, so a table of 4 ranges leads to 24
        // DrawSubset calls.
        for (d3d::DWORD fill : {d3d::D3DFILL_SOLID, d3d::D3DFILL_WIREFRAME, d3d::D3DFILL_POINT}) {
            device->SetRenderState(d3d::D3DRS_FILLMODE, fill);
            for (const dx::D3DXATTRIBUTERANGE& range : table) mesh->DrawSubset(range.AttribId);
        }
    }
    // The device is shared, so the fill mode does not stay at points for whoever uses it next.
    device->SetRenderState(d3d::D3DRS_FILLMODE, d3d::D3DFILL_SOLID);
}

void Exercise(XP::SkinMesh& mesh) {
    Draw(mesh.mMesh.Get(), mesh.mAttributeTable);
    dx::ID3DXSkinInfo* skin = mesh.mSkinInfo.Get();
    if (!skin) return;
    // UpdateSkinnedMesh reads one matrix per bone, so the count comes from the skin info itself.
    std::vector<dx::D3DXMATRIX> bones(skin->GetNumBones());
    for (dx::D3DXMATRIX& m : bones) dx::D3DXMatrixIdentity(&m);
    void* in = nullptr;
    void* out = nullptr;
    // Skinning works on raw vertex pointers, so both buffers stay locked during the update and are
    // unlocked before the result is drawn.
    mesh.mMesh->LockVertexBuffer(0, &in);
    mesh.mSkinningWorkMesh->LockVertexBuffer(0, &out);
    skin->UpdateSkinnedMesh(bones.data(), nullptr, in, out);
    mesh.mSkinningWorkMesh->UnlockVertexBuffer();
    mesh.mMesh->UnlockVertexBuffer();
    Draw(mesh.mSkinningWorkMesh.Get(), mesh.mAttributeTable);
    // The first round makes a plain blended mesh, the second an indexed one with a palette of 12
    // matrices.
    for (int indexed = 0; indexed < 2; ++indexed) {
        dx::DWORD influences = 0;
        dx::DWORD groups = 0;
        dx::ID3DXBuffer* table = nullptr;
        dx::ID3DXMesh* blended = nullptr;
        const std::vector<uint32_t>& adjacency = mesh.mAdjacency;
        std::vector<uint32_t> adjacencyOut(adjacency.size());
        const dx::HRESULT hr =
            indexed ? skin->ConvertToIndexedBlendedMesh(mesh.mMesh.Get(), dx::D3DXMESH_MANAGED, 12, adjacency.data(),
                                                        adjacencyOut.data(), nullptr, nullptr, &influences, &groups,
                                                        &table, &blended)
                    : skin->ConvertToBlendedMesh(mesh.mMesh.Get(), dx::D3DXMESH_MANAGED, adjacency.data(),
                                                 adjacencyOut.data(), nullptr, nullptr, &influences, &groups, &table,
                                                 &blended);
        // Both pointers start as null and are filled by a successful conversion, so they are
        // released only then.
        if (d3d::SUCCEEDED(hr)) {
            table->Release();
            blended->Release();
        }
    }
}

}  // namespace

// Parses any bytes as an X file, then draws, skins, converts and poses whatever came out of it.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    XP::XContent content;
    XP::XParser().ParseMemory(data, size, &content, Device());
    for (XP::SkinMesh* mesh : content.mSkinMeshes) Exercise(*mesh);
    // This root only borrows the bones; it gives MapBone a single place to search from.
    XP::RootBone root;
    for (XP::Bone* bone : content.mRootBones) root.AddChild(bone);
    dx::D3DXMATRIX identity;
    dx::D3DXMatrixIdentity(&identity);
    for (XP::AnimationSet* set : content.mAnimationSets) {
        set->MapBone(&root);
        // Covers the start, the middle, the end and one step past it: a length of 100 gives 0, 1,
        // 50, 50, 100 and 101. For very short sets, 50 already lies beyond the end.
        for (uint32_t time : {0u, 1u, 50u, set->mLength / 2, set->mLength, set->mLength + 1}) {
            set->SetTime(time, 1.0f);
            set->SetTime(time, 0.5f);
        }
    }
    // Runs after the sets, so the hierarchy is computed from the last pose they left.
    for (XP::Bone* bone : content.mRootBones) bone->UpdateHierarchy(identity);
    // The child list is emptied before the release so that the root, destroyed later, holds no
    // pointers to bones of released content.
    root.mChildren.clear();
    content.Release();
    return 0;
}

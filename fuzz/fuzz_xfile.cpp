#include <cstddef>
#include <cstdint>
#include <vector>

#include "library/xparser/AnimationSet.h"
#include "library/xparser/Bone.h"
#include "library/xparser/SkinMesh.h"
#include "library/xparser/XContent.h"
#include "library/xparser/XParser.h"
#include "platform/dx/Texture.h"

// The fuzz build leaves out the image decoders: no texture file is ever opened.
d3d::HRESULT dx::D3DXCreateTextureFromFileA(d3d::IDirect3DDevice9*, const char*, d3d::IDirect3DTexture9** texture) {
    *texture = nullptr;
    return d3d::D3DXERR_INVALIDDATA;
}

namespace {

void Exercise(XP::SkinMesh& mesh) {
    dx::ID3DXSkinInfo* skin = mesh.mSkinInfo.Get();
    if (!skin) return;
    std::vector<dx::D3DXMATRIX> bones(skin->GetNumBones());
    for (dx::D3DXMATRIX& m : bones) dx::D3DXMatrixIdentity(&m);
    void* in = nullptr;
    void* out = nullptr;
    mesh.mMesh->LockVertexBuffer(0, &in);
    mesh.mSkinningWorkMesh->LockVertexBuffer(0, &out);
    skin->UpdateSkinnedMesh(bones.data(), nullptr, in, out);
    mesh.mSkinningWorkMesh->UnlockVertexBuffer();
    mesh.mMesh->UnlockVertexBuffer();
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
        if (d3d::SUCCEEDED(hr)) {
            table->Release();
            blended->Release();
        }
    }
}

}  // namespace

// Parses any bytes as an X file, then skins, converts and poses whatever came out of it.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static char device;
    XP::XContent content;
    XP::XParser().ParseMemory(data, size, &content, reinterpret_cast<d3d::IDirect3DDevice9*>(&device));
    for (XP::SkinMesh* mesh : content.mSkinMeshes) Exercise(*mesh);
    XP::RootBone root;
    for (XP::Bone* bone : content.mRootBones) root.AddChild(bone);
    dx::D3DXMATRIX identity;
    dx::D3DXMatrixIdentity(&identity);
    for (XP::AnimationSet* set : content.mAnimationSets) {
        set->MapBone(&root);
        for (uint32_t time : {0u, 1u, 50u, set->mLength / 2, set->mLength, set->mLength + 1}) {
            set->SetTime(time, 1.0f);
            set->SetTime(time, 0.5f);
        }
    }
    for (XP::Bone* bone : content.mRootBones) bone->UpdateHierarchy(identity);
    root.mChildren.clear();
    content.Release();
    return 0;
}

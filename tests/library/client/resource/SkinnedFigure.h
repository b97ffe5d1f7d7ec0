#pragma once

#include <cmath>
#include <string>
#include <vector>

#include "library/client/resource/MeshNode.h"
#include "library/client/resource/Model3d.h"
#include "library/client/resource/SkinMeshStrategy.h"
#include "library/xparser/Bone.h"
#include "library/xparser/BonePool.h"
#include "tests/library/client/resource/DrawableTestSupport.h"

namespace tavlin::test {

// A chain of bones one unit apart (Bone0 at the origin) and a mesh model of the given skinned records,
// converted by the strategy and bound to the chain. Pose bends every bone but the first about z.
class SkinnedFigure {
public:
    SkinnedFigure(SkinMeshStrategy& strategy, int boneCount, const std::vector<XP::SkinMesh*>& records)
        : mBoneCount(boneCount) {
        XP::Bone* parent = nullptr;
        for (int b = 0; b < boneCount; ++b) {
            XP::Bone* bone = XP::BonePool::Instance().Acquire();
            bone->ResetFresh();
            bone->mChildren.clear();
            bone->mName = "Bone" + std::to_string(b);
            if (b > 0) dx::D3DXMatrixTranslation(&bone->mLocalTransform, 0, 1, 0);
            bone->mBindTransform = bone->mLocalTransform;
            if (parent) {
                parent->mChildren.push_back(bone);
            } else {
                skeleton->GetContent().mRootBones.push_back(bone);
            }
            mBones.push_back(bone);
            parent = bone;
        }
        skeleton->CreateRootBone();
        for (XP::SkinMesh* record : records) meshes->GetContent().mSkinMeshes.push_back(record);
        meshes->GenContainer("figure");
        meshes->CreateRootBone();
        strategy.GenSkinMesh(meshes);
        meshes->MapBone(skeleton);
        Pose(0.0f);
    }
    ~SkinnedFigure() {
        meshes->Release();
        skeleton->Release();
    }
    SkinnedFigure(const SkinnedFigure&) = delete;
    SkinnedFigure& operator=(const SkinnedFigure&) = delete;

    MeshNode* Leaf(unsigned index) const { return meshes->GetMesh()->GetChild(0)->GetChild(index); }

    // Every bone after the first turns by the angle (radians) about z at its joint.
    void Pose(float angle) {
        for (int b = 1; b < mBoneCount; ++b) {
            dx::D3DXMATRIX rotation, translation;
            dx::D3DXMatrixRotationZ(&rotation, angle);
            dx::D3DXMatrixTranslation(&translation, 0, 1, 0);
            dx::D3DXMatrixMultiply(&mBones[static_cast<size_t>(b)]->mLocalTransform, &rotation, &translation);
        }
        skeleton->UpdateHierarchy(nullptr);
    }

    // Clears the target and draws the figure through the strategy, lit from the camera, seen from -z.
    void Draw(d3d::IDirect3DDevice9* device, SkinMeshStrategy& strategy, float aspect) {
        device->Clear(0, nullptr, d3d::D3DCLEAR_TARGET | d3d::D3DCLEAR_ZBUFFER, 0xFF202830, 1.0f, 0);
        device->BeginScene();
        DrawInScene(device, strategy, aspect);
        device->EndScene();
    }

    // The drawing of Draw inside a scene the caller began, over what the target holds.
    void DrawInScene(d3d::IDirect3DDevice9* device, SkinMeshStrategy& strategy, float aspect) {
        using namespace d3d;
        dx::D3DXMATRIX identity, view, projection;
        dx::D3DXMatrixIdentity(&identity);
        device->SetTransform(D3DTS_WORLD, &identity);
        const float middle = 0.5f * static_cast<float>(mBoneCount);
        const dx::D3DXVECTOR3 eye(0, middle, -1.0f - 1.4f * static_cast<float>(mBoneCount));
        const dx::D3DXVECTOR3 at(0, middle, 0), up(0, 1, 0);
        dx::D3DXMatrixLookAtLH(&view, &eye, &at, &up);
        dx::D3DXMatrixPerspectiveFovLH(&projection, dx::D3DX_PI / 4, aspect, 0.1f, 200.0f);
        strategy.SetTransform(view, projection);
        D3DLIGHT9 light;
        light.Diffuse = {1, 1, 1, 1};
        light.Direction = {0.3f, -0.4f, 1.0f};
        device->SetLight(0, &light);
        device->LightEnable(0, TRUE);
        device->SetRenderState(D3DRS_LIGHTING, TRUE);
        device->SetRenderState(D3DRS_AMBIENT, 0xFF404040);
        // Alpha from the material as well as the texture, so that a transparent leaf shows what is behind.
        device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
        strategy.DrawModel(meshes);
    }

    Model3d* skeleton = new Model3d;
    Model3d* meshes = new Model3d;

private:
    int mBoneCount;
    std::vector<XP::Bone*> mBones;
};

}  // namespace tavlin::test

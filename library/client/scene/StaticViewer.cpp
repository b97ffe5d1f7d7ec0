#include "library/client/scene/StaticViewer.h"

#include "library/client/scene/RoleSprite.h"
#include "library/client/scene/SceneSprite.h"
#include "library/client/scene/ViewerMethod.h"
#include "library/common/ClientOptions.h"
#include "library/common/ConfigInstance.h"
#include "library/common/IniConfig.h"
#include "library/common/Logger.h"
#include "library/xparser/Bone.h"
#include "platform/dx/Math.h"

namespace tavlin {

StaticViewer::StaticViewer() { TV_LOG_DEBUG("mViewRaito = " << mViewRaito); }

void StaticViewer::OnBeforeRender(SceneSprite* scene) {
    CheckSprite(scene);
    if (!mInited) {
        Init(scene);
        mInited = true;
    } else {
        Update(scene);
    }
}

void StaticViewer::Init(SceneSprite* scene) {
    if (mViewSize.x == 0.0f && mViewSize.y == 0.0f) mViewSize = ViewerMethod::GetTargetSize(scene);
    BuildProjection(mViewSize, mDistance, mViewRaito, mProjection);
    dx::D3DXMatrixLookAtLH(&mViewMat, &mEye, &mAt, &mUp);
}

void StaticViewer::Update(SceneSprite*) { dx::D3DXMatrixLookAtLH(&mViewMat, &mEye, &mAt, &mUp); }

void StaticViewer::CheckSprite(SceneSprite* scene) { ViewerVisitor::CheckSprite(this, scene); }

AnimationViewer::AnimationViewer()
    : mFovRatio(gSysCfg->GetFloat(gClientConst.DEBUG_SEC, "AnimationViewermFovRatio", 1.1f)) {}

void AnimationViewer::OnBeforeRender(SceneSprite* scene) {
    StaticViewer::OnBeforeRender(scene);
    if (!UpdateCamera(scene)) Update(scene);
}

bool AnimationViewer::UpdateCamera(SceneSprite* scene) {
    RoleSprite* role = scene->GetFirstRoleSprite();
    if (!role) {
        TV_LOG_ERROR("rs is null");
        return false;
    }
    XP::Bone* eyeBone = role->FindAnimationBone("Bone_Camera_01_Eye");
    if (!eyeBone) return false;
    XP::Bone* atBone = eyeBone->FindBone("Bone_Camera_01_At");
    XP::Bone* upBone = eyeBone->FindBone("Bone_Camera_01_Up");
    if (!atBone || !upBone) return false;
    BuildProjection(mViewSize, mDistance, mFovRatio, mProjection);
    const dx::D3DXVECTOR3 eye = ViewerMethod::Translation(eyeBone->mCombinedTransform);
    const dx::D3DXVECTOR3 at = ViewerMethod::Translation(atBone->mCombinedTransform);
    const dx::D3DXVECTOR3 towardUp = ViewerMethod::Translation(upBone->mCombinedTransform) - eye;
    dx::D3DXVECTOR3 up;
    dx::D3DXVec3Normalize(&up, &towardUp);
    dx::D3DXMatrixLookAtLH(&mViewMat, &eye, &at, &up);
    return true;
}

HeadSnapShotViewer::HeadSnapShotViewer()
    : mHeadOffset(gSysCfg->GetVector3(gClientConst.DEBUG_SEC, "HeadSnapShotOffSet", dx::D3DXVECTOR3{0, 0, 0})) {}

void HeadSnapShotViewer::Init(SceneSprite* scene) {
    StaticViewer::Init(scene);
    Update(scene);
}

void HeadSnapShotViewer::Update(SceneSprite* scene) {
    RoleSprite* role = scene->GetFirstRoleSprite();
    if (!role) {
        TV_LOG_ERROR("roleSprite is null");
        return;
    }
    dx::D3DXVECTOR3 head = ViewerMethod::GetHeadBone(role);
    head.z = 0.0f;
    const dx::D3DXVECTOR3 at = head + mHeadOffset;
    const dx::D3DXVECTOR3 eye = at + (mEye - mAt);
    dx::D3DXMatrixLookAtLH(&mViewMat, &eye, &at, &mUp);
}

}  // namespace tavlin

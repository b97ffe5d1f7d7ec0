/*
 * Builds the view and projection matrices of a scene just before it is drawn, from a fixed camera,
 * from animated camera bones or from a framing worked out from the figure's bound. Each pass goes
 * through OnBeforeRender: CheckSprite, then Init on the first pass after a Reset, or Update on
 * later ones. The static Update renews the view alone, so a new mViewRaito or mDistance needs a
 * Reset before the static projection shows it. The subclasses override these steps and share the
 * camera fields.
 */
#include "library/client/scene/StaticViewer.h"

#include <algorithm>

#include "library/client/scene/BoundFinders.h"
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

// CheckSprite comes before the mInited test so that an override may call Reset and have Init
// rebuild both matrices in the same pass; GifViewer::Frame relies on this.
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
    // A size of 0 by 0 means not set. The target's size is then kept in mViewSize, and a non-zero
    // one is not measured again after a Reset.
    if (mViewSize.x == 0.0f && mViewSize.y == 0.0f) mViewSize = ViewerMethod::GetTargetSize(scene);
    BuildProjection(mViewSize, mDistance, mViewRaito, mProjection);
    dx::D3DXMatrixLookAtLH(&mViewMat, &mEye, &mAt, &mUp);
}

void StaticViewer::Update(SceneSprite*) { dx::D3DXMatrixLookAtLH(&mViewMat, &mEye, &mAt, &mUp); }

void StaticViewer::CheckSprite(SceneSprite* scene) { ViewerVisitor::CheckSprite(this, scene); }

AnimationViewer::AnimationViewer()
    : mFovRatio(gSysCfg->GetFloat(gClientConst.DEBUG_SEC, "AnimationViewermFovRatio", 1.1f)) {}

// The base step runs first and builds the static matrices; UpdateCamera then writes over them when
// the animation has its camera bones.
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
    // The up bone marks a point, not a direction: an eye at (0, 10, 0) and an up bone at (0, 12,
    // 0) give (0, 2, 0), normalised to (0, 1, 0).
    const dx::D3DXVECTOR3 towardUp = ViewerMethod::Translation(upBone->mCombinedTransform) - eye;
    dx::D3DXVECTOR3 up;
    dx::D3DXVec3Normalize(&up, &towardUp);
    dx::D3DXMatrixLookAtLH(&mViewMat, &eye, &at, &up);
    return true;
}

void GifViewer::Reset() {
    StaticViewer::Reset();
    mFramedRole = nullptr;
}

// Frames a role once, when it has finished loading. Clearing mFramedRole while it loads makes the
// same role get framed anew afterwards.
void GifViewer::CheckSprite(SceneSprite* scene) {
    RoleSprite* role = scene->GetFirstRoleSprite();
    if (!role || role->IsLoading()) {
        mFramedRole = nullptr;
        return;
    }
    if (role == mFramedRole) return;
    mFramedRole = role;
    Frame(scene, role);
}

void GifViewer::Frame(SceneSprite* scene, RoleSprite* role) {
    const bool unknown = mViewSize.x == 0.0f && mViewSize.y == 0.0f;
    const dx::D3DXVECTOR2 size = ViewerMethod::UsableSize(unknown ? ViewerMethod::GetTargetSize(scene) : mViewSize);
    d3d::RECT area = mFigureArea;
    if (area.right <= area.left || area.bottom <= area.top) {
        area = {0, 0, static_cast<int32_t>(size.x), static_cast<int32_t>(size.y)};
    }
    // The base camera, and the figure's bound as it shows there.
    const dx::D3DXVECTOR3 toEye = mEye - mAt;
    mAt = gClientConst.BASE_AT;
    mEye = mAt + toEye;
    mViewRaito = gClientConst.VIEW_RATIO > 0.0f ? gClientConst.VIEW_RATIO : 1.0f;
    // The base Reset is named outright: GifViewer::Reset would also clear mFramedRole, and the
    // framing would run again on every pass. It stands before the early returns because the base
    // camera set above needs Init too.
    StaticViewer::Reset();
    dx::D3DXMATRIX projection;
    dx::D3DXMATRIX view;
    dx::D3DXMATRIX world;
    BuildProjection(size, mDistance, mViewRaito, projection);
    dx::D3DXMatrixLookAtLH(&view, &mEye, &mAt, &mUp);
    dx::D3DXMatrixIdentity(&world);
    FindMinMaxProjectionPoint bound;
    bound.Setup(ViewerMethod::RectToViewport({0, 0, static_cast<int32_t>(size.x), static_cast<int32_t>(size.y)}),
                projection, view, world);
    ViewerMethod::VisitRoleBound(role, bound);
    if (bound.min.x > bound.max.x || bound.min.y > bound.max.y) return;  // no bounding mesh
    const dx::D3DXVECTOR3 low = bound.GetMin();
    const dx::D3DXVECTOR3 high = bound.GetMax();
    if (low.x >= area.left && low.y >= area.top && high.x <= area.right && high.y <= area.bottom) return;
    // Step back until the bound fits, then move the bound's centre onto the area's.
    const float scale = std::max({1.0f, (high.x - low.x) / static_cast<float>(area.right - area.left),
                                  (high.y - low.y) / static_cast<float>(area.bottom - area.top)});
    mViewRaito *= scale;
    // The centre's offset from the view's middle shrinks by the same scale. With a view 400 wide,
    // an area from 0 to 200 and a bound from 100 to 500, a scale of 2 moves the centre from 300 to
    // 200 + 100 / 2 = 250, so the camera shifts right by 150 pixels' worth of world units.
    const float shownX = size.x * 0.5f + ((low.x + high.x) * 0.5f - size.x * 0.5f) / scale;
    const float shownY = size.y * 0.5f + ((low.y + high.y) * 0.5f - size.y * 0.5f) / scale;
    // Screen y grows downwards and world y upwards, hence the swapped order in the second term.
    // Eye and target move together, which keeps the view direction.
    const dx::D3DXVECTOR3 shift{(shownX - (area.left + area.right) * 0.5f) * mViewRaito,
                                ((area.top + area.bottom) * 0.5f - shownY) * mViewRaito, 0.0f};
    mAt += shift;
    mEye += shift;
}

HeadSnapShotViewer::HeadSnapShotViewer()
    : mHeadOffset(gSysCfg->GetVector3(gClientConst.DEBUG_SEC, "HeadSnapShotOffSet", dx::D3DXVECTOR3{0, 0, 0})) {}

// The base Init comes first: it fills mViewSize, which FrameHead reads, and builds the projection
// used when FrameHead declines.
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
    if (FrameHead(role, head)) return;
    const dx::D3DXVECTOR3 at = head + mHeadOffset;
    const dx::D3DXVECTOR3 eye = at + (mEye - mAt);
    dx::D3DXMatrixLookAtLH(&mViewMat, &eye, &at, &mUp);
}

namespace {

// The highest point of a figure's bound, in the figure's space.
class FindTop : public CheckBoundPred {
public:
    void operator()(const dx::D3DXVECTOR3* point) override {
        if (point) top = std::max(top, point->y);
    }
    // Starts so low that a figure without bound points fails FrameHead's test against the head's
    // centre.
    float top = -1e30f;
};

constexpr float kHeadMargin = 1.15f;  // the head and a little air round it

}  // namespace

bool HeadSnapShotViewer::FrameHead(RoleSprite* role, const dx::D3DXVECTOR3& centre) {
    const d3d::RECT& area = mHeadArea;
    if (area.right <= area.left || area.bottom <= area.top || role->IsLoading()) return false;
    // The head reaches from its bone (the neck's end) to the figure's top, hat and hair included;
    // without the bone, as far below its centre as the top lies above it.
    FindTop bound;
    ViewerMethod::VisitRoleBound(role, bound);
    if (!(bound.top > centre.y)) return false;
    XP::Bone* base = role->FindBone("Bip01_Head");
    float floor = base ? ViewerMethod::Translation(base->mCombinedTransform).y : 2.0f * centre.y - bound.top;
    // A bone at or above the centre is no use as the lower end, so the mirrored value is taken: a
    // top of 180 and a centre of 165 give a floor of 150.
    if (floor >= centre.y) floor = 2.0f * centre.y - bound.top;
    const dx::D3DXVECTOR2 size = ViewerMethod::UsableSize(mViewSize);
    // World units per pixel at the look-at distance: the head's height fills the area's.
    const float ratio = (bound.top - floor) * kHeadMargin / static_cast<float>(area.bottom - area.top);
    // A head from 150 to 180 in an area 100 pixels high gives a ratio of 30 * 1.15 / 100 = 0.345,
    // so the head takes about 87 of the 100 pixels.
    BuildProjection(size, ViewerMethod::UsableDistance(mDistance), ratio, mProjection);
    dx::D3DXVECTOR3 at = dx::D3DXVECTOR3{centre.x, (floor + bound.top) * 0.5f, 0.0f} + mHeadOffset;
    // The target moves the opposite way to the head on screen: for a view 400 wide and an area
    // from 0 to 200 it goes 100 pixels right, and the head shows 100 pixels left of the middle.
    at.x += (size.x * 0.5f - (area.left + area.right) * 0.5f) * ratio;
    at.y += ((area.top + area.bottom) * 0.5f - size.y * 0.5f) * ratio;
    const dx::D3DXVECTOR3 eye = at + (mEye - mAt);
    dx::D3DXMatrixLookAtLH(&mViewMat, &eye, &at, &mUp);
    return true;
}

}  // namespace tavlin

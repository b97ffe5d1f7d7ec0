/*
 * Keeps a camera aimed at the centre of the scene's first role. Before each render the viewer is
 * initialised if needed, the role's bound is visited to refresh the centre, and the view matrix is
 * rebuilt from that centre, the distance and the angle. The projection is built only in Init, so
 * changes to its inputs take effect after Reset.
 */
#include "library/client/scene/ScoutViewer.h"

#include <cmath>

#include "library/client/scene/BoundFinders.h"
#include "library/client/scene/SceneSprite.h"
#include "library/client/scene/ViewerMethod.h"
#include "library/common/Logger.h"
#include "platform/dx/Math.h"

namespace tavlin {

void ScoutViewer::OnBeforeRender(SceneSprite* scene) {
    RoleSprite* role = scene->GetFirstRoleSprite();
    if (!role) {
        TV_LOG_ERROR("roleSpr is null");
        return;
    }
    if (!mInited) {
        Init(scene);
        mInited = true;
    }
    FindCenter(role);
    UpdateView();
}

void ScoutViewer::Init(SceneSprite* scene) {
    if (mViewSize.x == 0.0f && mViewSize.y == 0.0f) mViewSize = ViewerMethod::GetTargetSize(scene);
    BuildProjection(mViewSize, mDistance, mViewRaito, mProjection);
    if (RoleSprite* role = scene->GetFirstRoleSprite()) {
        FindCenter(role);
    } else {
        TV_LOG_ERROR("roleSpr is null");
    }
}

void ScoutViewer::FindCenter(RoleSprite* role) {
    FindCenterBound finder;
    ViewerMethod::VisitRoleBound(role, finder);
    mCenter = finder.GetCenter();
}

void ScoutViewer::UpdateView() {
    // The eye circles the centre in the YZ plane: angle 0 puts it at (0, 0, -mDistance) from the
    // centre, a quarter turn at (0, mDistance, 0).
    const dx::D3DXVECTOR3 eye = mCenter + dx::D3DXVECTOR3{0, mDistance * std::sin(mAngle), -mDistance * std::cos(mAngle)};
    dx::D3DXMatrixLookAtLH(&mViewMat, &eye, &mCenter, &mUp);
}

}  // namespace tavlin

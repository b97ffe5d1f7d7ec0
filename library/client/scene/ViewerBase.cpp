/*
 * Keeps one scene's camera: its eye, look-at point and view and projection matrices, all started
 * from the client options. For each frame BeforeRender runs the derived viewer's hook and then
 * passes both matrices to the shared render engine.
 */
#include "library/client/scene/ViewerBase.h"

#include <cmath>

#include "library/client/render/RenderEngine.h"
#include "library/client/scene/ViewerMethod.h"
#include "library/common/ClientOptions.h"
#include "library/common/PerformanceMonitor.h"
#include "platform/dx/Math.h"

namespace tavlin {

namespace {

RenderEngine* sRenderEngine = nullptr;

constexpr float kDegree = 0.017453292f;

}  // namespace

ViewerBase::ViewerBase()
    : mEye(gClientConst.BASE_AT),
      mAt(gClientConst.BASE_AT),
      mAngle(gClientConst.ALPHA_ANGLE * kDegree),
      mDistance(gClientConst.VIEW_POINT_DISTANCE),
      mViewRaito(gClientConst.VIEW_RATIO) {
    // The eye lies on a circle round the look-at point: angle 0 puts it straight in front at z =
    // mAt.z - mDistance, and a larger angle raises it and brings it nearer in z.
    mEye.y = mAt.y + mDistance * std::sin(mAngle);
    mEye.z = mAt.z - mDistance * std::cos(mAngle);
    dx::D3DXMatrixLookAtLH(&mViewMat, &mEye, &mAt, &mUp);
    dx::D3DXMatrixIdentity(&mProjection);
    GetRenderEngineOnce(sRenderEngine);
}

void ViewerBase::BeforeRender(SceneSprite* scene) {
    TV_PROFILE();
    // The hook goes first so that matrices it changes reach the engine in the same frame.
    OnBeforeRender(scene);
    if (GetRenderEngineOnce(sRenderEngine)) sRenderEngine->SetTransform(&mViewMat, &mProjection);
}

void ViewerBase::AfterRender(SceneSprite* scene) {
    TV_PROFILE();
    OnAfterRender(scene);
}

void ViewerBase::BuildProjection(const dx::D3DXVECTOR2& size, float distance, float scale, dx::D3DXMATRIX& out) {
    const dx::D3DXVECTOR2 used = ViewerMethod::UsableSize(size);
    const float d = ViewerMethod::UsableDistance(distance);
    const float s = scale > 0.0f ? scale : 1.0f;
    const float width = used.x * s;
    const float height = used.y * s;
    // Vertical field of view from half the height over the distance: height 600 at distance 500
    // gives 2 * atan(0.6), about 61.9 degrees.
    dx::D3DXMatrixPerspectiveFovLH(&out, 2.0f * std::atan(height / (2.0f * d)), width / height,
                                   gClientConst.Z_NEAR_VIEW, gClientConst.Z_FAR_VIEW);
}

}  // namespace tavlin

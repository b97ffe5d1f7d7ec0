/*
 * Fits a layered desktop window tightly round a figure and its picture effects before a frame is
 * drawn. OnBeforeRender measures the role in full-screen pixels, widens that rectangle by the
 * pictures, and builds an off-centre projection showing just the result. It then shifts the window
 * by as much as the rectangle's top left corner moved since the last loaded frame, so the figure
 * stays put on the desktop while its outline changes. mWndPos, mBoundMin and mLastBoundMin carry
 * this from frame to frame.
 */
#include <algorithm>
#include <cmath>
#include <iterator>
#include <optional>

#include "library/client/render/PiercedWrapper.h"
#include "library/client/scene/BoundFinders.h"
#include "library/client/scene/PicAnimSprite.h"
#include "library/client/scene/RoleSprite.h"
#include "library/client/scene/SceneSprite.h"
#include "library/client/scene/ScoutViewer.h"
#include "library/client/scene/ViewerMethod.h"
#include "library/common/ClientOptions.h"
#include "library/common/ConfigInstance.h"
#include "library/common/Helper.h"
#include "library/common/IniConfig.h"
#include "library/common/Logger.h"
#include "platform/dx/Math.h"

namespace tavlin {

namespace {

// Bound jumps larger than this do not move the window; read once.
float ErrorDelta() {
    static const float delta = gSysCfg->GetFloat(gClientConst.CONST_SEC, "ErrorDelta", 128.0f);
    return delta;
}

dx::D3DXVECTOR2 XY(const dx::D3DXVECTOR3& v) { return {v.x, v.y}; }

}  // namespace

PiercedViewer::PiercedViewer()
    : mBoundMin(mAt.x, mAt.y), mLastBoundMin(mAt.x, mAt.y), mScreenSize(Helper::GetScreenSize()) {
    mViewSize = {static_cast<float>(gClientConst.PIERCED_WND_WIDTH), static_cast<float>(gClientConst.PIERCED_WND_HEIGHT)};
}

// Measures against a frustum as large as the whole screen and centred on it, so the bound comes
// out in screen pixels whatever size the window has. On false the finder has not been set up.
bool PiercedViewer::GetRoleSpriteBound(SceneSprite* scene, FindMinMaxProjectionPoint& finder) {
    RoleSprite* role = scene->GetFirstRoleSprite();
    if (!role) {
        TV_LOG_ERROR("roleSpr is null");
        return false;
    }
    const float w = static_cast<float>(mScreenSize.cx);
    const float h = static_cast<float>(mScreenSize.cy);
    dx::D3DXMATRIX projection;
    ViewerMethod::BuildOffCenterProjection(-w * 0.5f, w * 0.5f, -h * 0.5f, h * 0.5f, mDistance, projection);
    dx::D3DXMATRIX world;
    dx::D3DXMatrixIdentity(&world);
    finder.Setup(ViewerMethod::RectToViewport({0, 0, mScreenSize.cx, mScreenSize.cy}), projection, mViewMat, world);
    ViewerMethod::VisitRoleBound(role, finder);
    return true;
}

// A width below 2 counts as no usable bound, and both sides fall back to the view size. Otherwise
// a side is capped at twice the view size or rounded up to a whole pixel: with a view width of
// 300, 700 becomes 600 and 250.2 becomes 251. Both the fallback and the cap also call Reset.
dx::D3DXVECTOR2 PiercedViewer::ClampSize(dx::D3DXVECTOR2 size) {
    if (size.x < 2.0f) {
        size = mViewSize;
        Reset();
    }
    for (auto [side, limit] : {std::pair{&size.y, mViewSize.y}, std::pair{&size.x, mViewSize.x}}) {
        if (*side > 2.0f * limit) {
            *side = 2.0f * limit;
            Reset();
        } else {
            *side = std::ceil(*side);
        }
    }
    return size;
}

// With a screen 1920 wide and a window 300 wide, x = 1700 becomes 1620 and x = -5 becomes 0.
dx::D3DXVECTOR2 PiercedViewer::KeepOnScreen(dx::D3DXVECTOR2 position, const dx::D3DXVECTOR2& size) const {
    position.x = position.x < 0 ? 0 : std::min(position.x, static_cast<float>(mScreenSize.cx) - size.x);
    position.y = position.y < 0 ? 0 : std::min(position.y, static_cast<float>(mScreenSize.cy) - size.y);
    return position;
}

void PiercedViewer::OnBeforeRender(SceneSprite* scene) {
    RoleSprite* role = scene->GetFirstRoleSprite();
    if (!role) {
        TV_LOG_ERROR("roleSpr is null");
        return;
    }
    FindMinMaxProjectionPoint roleBound;
    GetRoleSpriteBound(scene, roleBound);
    dx::D3DXVECTOR2 low = XY(roleBound.GetMin());
    dx::D3DXVECTOR2 high = XY(roleBound.GetMax());
    // Has to precede the picture loop, which hands the scene's role bound to the finders.
    if (!mInited) {
        scene->SetRoleBound(low, high);
        mInited = true;
    }

    // The picture effects, mass first, widen the window.
    PicAnimSprite* const sprites[] = {scene->GetMass(), scene->GetEffect()};
    // An empty slot marks a sprite without a model. The finders outlive the first loop because the
    // picture rectangles are relative to low, which is final only once both pictures have been
    // merged.
    std::optional<FindPictBound> finders[std::size(sprites)];
    for (size_t i = 0; i < std::size(sprites); ++i) {
        PicAnimSprite* sprite = sprites[i];
        if (!sprite || !sprite->GetModel()) continue;
        FindPictBound& finder = finders[i].emplace(sprite->mParams.GetInt("Head") != 0, scene->GetRoleBound());
        ViewerMethod::VisitPictureBound(sprite, finder);
        const dx::D3DXVECTOR2 pictureLow = XY(finder.GetMin());
        const dx::D3DXVECTOR2 pictureHigh = XY(finder.GetMax());
        low = {std::min(low.x, pictureLow.x), std::min(low.y, pictureLow.y)};
        high = {std::max(high.x, pictureHigh.x), std::max(high.y, pictureHigh.y)};
    }
    const dx::D3DXVECTOR2 size = ClampSize(high - low);
    for (size_t i = 0; i < std::size(sprites); ++i) {
        if (!finders[i]) continue;
        const dx::D3DXVECTOR3& pictureLow = finders[i]->min;
        const dx::D3DXVECTOR3& pictureHigh = finders[i]->max;
        // From screen pixels to window pixels: with low.x = 400, a picture from 420 to 500 gets
        // left 20 and right 100. The cast drops fractions.
        sprites[i]->mRect = {static_cast<int32_t>(pictureLow.x - low.x), static_cast<int32_t>(pictureLow.y - low.y),
                             static_cast<int32_t>(pictureHigh.x - low.x), static_cast<int32_t>(pictureHigh.y - low.y)};
    }

    const float hx = static_cast<float>(mScreenSize.cx / 2);
    const float hy = static_cast<float>(mScreenSize.cy / 2);
    // Moves the origin to the screen centre and flips y, as pixels grow downwards and the view
    // plane upwards. On a 1920 x 1080 screen, x from 900 to 1100 gives -60 to 140, and y from 300
    // to 800 gives bottom -260 and top 240.
    ViewerMethod::BuildOffCenterProjection(low.x - hx, high.x - hx, hy - high.y, hy - low.y, mDistance, mProjection);
    // Relies on the matrices GetRoleSpriteBound left in roleBound; the result is in screen pixels
    // until low is subtracted.
    const dx::D3DXVECTOR3 at = roleBound.Project(mAt);
    const dx::D3DXVECTOR2 atInWindow{at.x - low.x, at.y - low.y};

    auto* target = dynamic_cast<PiercedWrapper*>(scene->GetRenderWrapper());
    if (!target) {
        if (!mLoggedTarget) TV_LOG_ERROR("the scene's render target is not a layered desktop target");
        mLoggedTarget = true;
        return;
    }
    // While loading, the target has the plain view size and neither bound corner is updated, so a
    // provisional outline cannot shift the window.
    const bool loading = role->IsLoading();
    if (loading) {
        target->SetSize({static_cast<int32_t>(mViewSize.x), static_cast<int32_t>(mViewSize.y)});
    } else {
        target->SetSize({static_cast<int32_t>(size.x), static_cast<int32_t>(size.y)});
        mBoundMin = low;
    }

    const dx::D3DXVECTOR2 scenePosition{scene->GetPositionX(), scene->GetPositionY()};
    if (mWndPos.x != scenePosition.x || mWndPos.y != scenePosition.y) {
        mWndPos = scenePosition;  // moved by someone else, a drag for instance
    } else {
        // If the outline's left edge goes from 400 to 390, the window goes 10 to the left and the
        // figure keeps its place. A jump beyond ErrorDelta on either axis drops the shift on both.
        dx::D3DXVECTOR2 delta = mBoundMin - mLastBoundMin;
        if (std::fabs(delta.x) > ErrorDelta() || std::fabs(delta.y) > ErrorDelta()) delta = {0, 0};
        mWndPos = mWndPos + delta;
    }
    // Recorded even when the jump was dropped, so the next shift is measured from the new bound
    // and the jump is not made up later.
    if (!loading) mLastBoundMin = mBoundMin;
    mWndPos = KeepOnScreen(mWndPos, size);

    target->mUpdateTopLeft = {static_cast<int32_t>(std::lround(mWndPos.x)), static_cast<int32_t>(std::lround(mWndPos.y))};
    // Writes the position back so that the comparison at the next frame can tell a move made
    // elsewhere from this one.
    scene->SetPosition(mWndPos.x, mWndPos.y);
    scene->SetHeadPoint(mWndPos + atInWindow);
}

}  // namespace tavlin

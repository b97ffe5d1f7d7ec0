#pragma once

#include "library/client/scene/ViewerBase.h"
#include "platform/d3d/Types.h"

namespace tavlin {

class FindMinMaxProjectionPoint;
class PicAnimSprite;
class RoleSprite;

// Orbits the centre of the first role's bound.
class ScoutViewer : public ViewerBase {
public:
    void Reset() override { mInited = false; }
    virtual void UpdateView();

    dx::D3DXVECTOR3 mCenter{0, 0, 0};
    bool mInited = false;

protected:
    void OnBeforeRender(SceneSprite* scene) override;
    void Init(SceneSprite* scene);

private:
    void FindCenter(RoleSprite* role);
};

// The desktop figure's camera: a fixed view whose projection is cut to the figure's screen bound
// (and its picture effects); sizes and places the scene's layered target so the figure stays still
// on the screen while its bound changes.
class PiercedViewer : public ScoutViewer {
public:
    PiercedViewer();
    // The figure's bound in screen pixels, as if the whole screen were the viewport.
    virtual bool GetRoleSpriteBound(SceneSprite* scene, FindMinMaxProjectionPoint& finder);

    dx::D3DXVECTOR2 mWndPos{0, 0};
    dx::D3DXVECTOR2 mBoundMin;
    dx::D3DXVECTOR2 mLastBoundMin;
    d3d::SIZE mScreenSize;

protected:
    void OnBeforeRender(SceneSprite* scene) override;

private:
    // The window size for the bound, clamped to the view size limits (a clamp resets the viewer).
    dx::D3DXVECTOR2 ClampSize(dx::D3DXVECTOR2 size);
    dx::D3DXVECTOR2 KeepOnScreen(dx::D3DXVECTOR2 position, const dx::D3DXVECTOR2& size) const;

    bool mLoggedTarget = false;
};

}  // namespace tavlin

#pragma once

#include "library/client/scene/ViewerBase.h"
#include "platform/d3d/Types.h"

namespace tavlin {

class RoleSprite;

// A fixed camera at the base look-at point, raised for the default body cards.
class StaticViewer : public ViewerBase {
public:
    StaticViewer();
    void Reset() override { mInited = false; }
    virtual void Init(SceneSprite* scene);
    virtual void Update(SceneSprite* scene);
    virtual void CheckSprite(SceneSprite* scene);

    bool mInited = false;

protected:
    void OnBeforeRender(SceneSprite* scene) override;
};

// A camera driven by the camera bones of the first role's playing animation; the static camera
// when the animation has none.
class AnimationViewer : public StaticViewer {
public:
    AnimationViewer();
    bool UpdateCamera(SceneSprite* scene);

    float mFovRatio;

protected:
    void OnBeforeRender(SceneSprite* scene) override;
};

// The animation camera without the body-card check. A figure that the base camera would cut is
// framed whole inside the figure area: the camera steps back and centres on the figure's bound.
class GifViewer : public AnimationViewer {
public:
    void Reset() override;
    void CheckSprite(SceneSprite* scene) override;

    // Where the figure may stand, in view pixels; empty for the whole view.
    d3d::RECT mFigureArea{0, 0, 0, 0};

private:
    void Frame(SceneSprite* scene, RoleSprite* role);

    const RoleSprite* mFramedRole = nullptr;  // compared only, never followed
};

// A fixed direction aimed at the first role's head. With mHeadArea set, the whole head (from its
// bone to the figure's top, hat and hair included) fills the middle of that area.
class HeadSnapShotViewer : public StaticViewer {
public:
    HeadSnapShotViewer();
    void Init(SceneSprite* scene) override;
    void Update(SceneSprite* scene) override;

    dx::D3DXVECTOR3 mHeadOffset;
    // Where the head is to show, in view pixels; empty for the head's centre in the view's middle.
    d3d::RECT mHeadArea{0, 0, 0, 0};

private:
    bool FrameHead(RoleSprite* role, const dx::D3DXVECTOR3& centre);
};

}  // namespace tavlin

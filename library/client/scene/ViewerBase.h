#pragma once

#include "platform/dx/Matrix.h"
#include "platform/dx/Vector.h"

namespace tavlin {

class SceneSprite;

// The viewer kinds the engine's factory makes.
struct ViewerType {
    enum Enum { Pierced = 0, Scout = 1, Static = 2, Gif = 3, HeadSnapShot = 4, Animation = 5 };
};

// The camera of one scene: before the scene is drawn it computes the view and projection matrices
// and hands them to the engine. Owned by the scene sprite that holds it.
class ViewerBase {
public:
    ViewerBase();
    virtual ~ViewerBase() = default;
    ViewerBase(const ViewerBase&) = delete;
    ViewerBase& operator=(const ViewerBase&) = delete;

    void BeforeRender(SceneSprite* scene);
    void AfterRender(SceneSprite* scene);
    // The next frame runs the kind's first-frame set-up again.
    virtual void Reset() {}
    // W × H = size × scale seen at the distance; a zero size or distance takes the defaults.
    virtual void BuildProjection(const dx::D3DXVECTOR2& size, float distance, float scale, dx::D3DXMATRIX& out);

    const dx::D3DXMATRIX& GetViewMat() const { return mViewMat; }
    const dx::D3DXMATRIX& GetProjection() const { return mProjection; }

    dx::D3DXMATRIX mViewMat;
    dx::D3DXMATRIX mProjection;
    dx::D3DXVECTOR3 mEye;
    dx::D3DXVECTOR3 mAt;
    dx::D3DXVECTOR3 mUp{0, 1, 0};
    float mAngle;
    float mDistance;
    float mViewRaito;
    dx::D3DXVECTOR2 mViewSize{0, 0};

protected:
    virtual void OnBeforeRender(SceneSprite*) {}
    virtual void OnAfterRender(SceneSprite*) {}
};

}  // namespace tavlin

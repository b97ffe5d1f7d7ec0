#pragma once

#include "library/client/scene/ViewerBase.h"

namespace tavlin {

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

}  // namespace tavlin

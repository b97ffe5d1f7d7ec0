#pragma once

#include "library/client/resource/RoleSpriteModel.h"

namespace tavlin {

class LoadingSprite;
class RoleSprite;

// The role model a figure sprite holds: while items other than "A_" items load, it shows the
// loading picture instead of the figure.
class ModelProxy : public RoleSpriteModel {
public:
    ModelProxy(RoleSprite* sprite, FigureResources& resources);
    ~ModelProxy() override;

    void Render() override;
    bool IsLoading() const override;

    LoadingSprite* GetLoadingSprite() const { return mLoading; }

private:
    LoadingSprite* mLoading;
};

}  // namespace tavlin

#pragma once

#include <utility>

#include "library/client/resource/RoleSpriteModel.h"

namespace tavlin {

class LoadingSprite;
class RoleSprite;

// The role model a figure sprite holds: while items other than "A_" items load, it shows the
// loading picture instead of the figure.
class ModelProxy : public RoleSpriteModel {
public:
    // `loading`: a loading picture of the sprite to take over (one a former model gave up), else a new one.
    ModelProxy(RoleSprite* sprite, FigureResources& resources, LoadingSprite* loading = nullptr);
    ~ModelProxy() override;

    void Render() override;
    bool IsLoading() const override;

    LoadingSprite* GetLoadingSprite() const { return mLoading; }
    // Hands the loading picture to the sprite's next model, which shows it at once.
    LoadingSprite* ReleaseLoadingSprite() { return std::exchange(mLoading, nullptr); }

private:
    LoadingSprite* mLoading;
};

}  // namespace tavlin

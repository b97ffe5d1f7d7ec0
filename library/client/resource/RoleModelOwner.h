#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/dx/Matrix.h"

namespace tavlin {

class Model3d;

// What a figure's model and its animation driver need of the sprite that owns them. The role sprite
// implements it. Main thread only.
class RoleModelOwner {
public:
    virtual ~RoleModelOwner() = default;

    virtual int32_t GetBodyType() const = 0;
    virtual const dx::D3DXMATRIX* GetWorldMatrix() const = 0;
    // Draws the mesh models with the sprite's 3D render strategy.
    virtual void RenderMeshes(const std::vector<Model3d*>& meshes) = 0;
    // Tells the sprite's listeners; the argument is a pointer to a name text or null. False when a
    // listener deleted the sprite (and with it the model).
    virtual bool NotifyListener(int32_t code, void* argument) = 0;
};

// The poses an animation object asks of a figure. Times are animation ticks.
class AnimationTarget {
public:
    virtual ~AnimationTarget() = default;

    // The item's animation length in ticks; 0 when the figure lacks it.
    virtual uint32_t GetAnimationLength(const std::string& itemName) const = 0;
    virtual void ApplyAnimation(uint32_t time, const std::string& itemName, float weight) = 0;
};

}  // namespace tavlin

#pragma once

#include <string>

#include "library/client/scene/ParticleSystem.h"

namespace tavlin {

// Emits at one bone of the scene's first figure.
class RoleSpriteBoneFireGenetor : public ParticleFireGenetor {
public:
    explicit RoleSpriteBoneFireGenetor(std::string boneName) : mBoneName(std::move(boneName)) {}
    // The bone's position and orientation; false (logged) without a figure, bone or out value.
    bool GetFirePostion(SceneSprite* scene, dx::D3DXVECTOR3* position, dx::D3DXQUATERNION* rotation) override;

    std::string mBoneName;
};

}  // namespace tavlin

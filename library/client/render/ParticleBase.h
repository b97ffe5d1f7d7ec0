#pragma once

#include "platform/dx/Vector.h"

namespace tavlin {

// One particle: where it is, how it looks and how long it lives.
struct ParticleBase {
    virtual ~ParticleBase() = default;
    // Back to zero, with the identity rotation; 0.
    virtual int Reset();

    dx::D3DXVECTOR3 position{};
    dx::D3DXVECTOR3 vector1{};
    dx::D3DXVECTOR3 vector2{};
    dx::D3DXQUATERNION rotation{0.0f, 0.0f, 0.0f, 1.0f};
    dx::D3DXCOLOR color;
    float size = 0.0f;  // half-width of the ribbon at this particle
    float spare = 0.0f;
    float age = 0.0f;       // seconds since it was made
    float lifetime = 0.0f;  // age beyond which it is recycled
};

}  // namespace tavlin

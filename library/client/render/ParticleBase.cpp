/*
 * Puts a particle back to its starting values so that nothing carries over on reuse.
 */
#include "library/client/render/ParticleBase.h"

namespace tavlin {

int ParticleBase::Reset() {
    position = {};
    vector1 = {};
    vector2 = {};
    rotation = {0.0f, 0.0f, 0.0f, 1.0f};
    color = {};
    size = 0.0f;
    spare = 0.0f;
    age = 0.0f;
    lifetime = 0.0f;
    return 0;
}

}  // namespace tavlin

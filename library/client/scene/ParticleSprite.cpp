/*
 * Drives a list of particle systems from the sprite tree. Update and render first look for the
 * scene at the root and do nothing without one; otherwise they pass the call to each system, which
 * skips the work itself while stopped. The list holds one reference per system and gives it up in
 * ReleaseSystems, which the destructor also calls.
 */
#include "library/client/scene/ParticleSprite.h"

#include <algorithm>

#include "library/client/scene/ParticleSystem.h"
#include "library/client/scene/SceneSprite.h"
#include "library/client/scene/SpriteManager.h"
#include "library/common/Helper.h"
#include "library/common/Logger.h"

namespace tavlin {

ParticleSprite::ParticleSprite(Sprite* parent) : Sprite(parent) {
    mZorder = 0.2f;
    mAttached = true;
}

ParticleSprite::~ParticleSprite() {
    ReleaseSystems();
}

RenderStrategy* ParticleSprite::GetRenderStrategy() {
    SpriteManager* manager = Helper::GetSpriteManager();
    return manager ? &manager->mRenderParticleStrategy : nullptr;
}

// Starts every system with that name, as names may repeat, and returns true even when none
// matches.
bool ParticleSprite::StartSystems(const std::string& name) {
    for (ParticleSystemBase* system : mSystems)
        if (system->GetName() == name) system->Start();
    return true;
}

bool ParticleSprite::StopSystems(const std::string& name) {
    for (ParticleSystemBase* system : mSystems)
        if (system->GetName() == name) system->Stop();
    return true;
}

void ParticleSprite::ReleaseSystems() {
    for (ParticleSystemBase* system : mSystems) system->Release();
    mSystems.clear();
}

SceneSprite* ParticleSprite::FindScene() {
    auto* scene = dynamic_cast<SceneSprite*>(GetRoot());
    if (!scene) TV_LOG_ERROR("ss is null ");
    return scene;
}

void ParticleSprite::DoUpdate(uint32_t elapsed) {
    SceneSprite* scene = FindScene();
    if (!scene) return;
    // The systems count in seconds: 16 ms becomes 0.016.
    const float dt = static_cast<float>(elapsed) / 1000.0f;
    for (ParticleSystemBase* system : mSystems) system->Update(dt, scene);
}

bool ParticleSprite::AppendLook(std::string&) {
    // A stopped system does not count even if it still holds particles, because they neither move
    // nor get drawn.
    return std::none_of(mSystems.begin(), mSystems.end(), [](const ParticleSystemBase* system) {
        return system->IsActive() && !system->Particles().empty();
    });
}

void ParticleSprite::DoRender() {
    if (!FindScene()) return;
    for (ParticleSystemBase* system : mSystems) system->Render();
}

}  // namespace tavlin

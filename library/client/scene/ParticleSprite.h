#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "library/client/scene/Sprite.h"

namespace tavlin {

class ParticleSystemBase;
class SceneSprite;

// Carries a scene's particle systems: owns them, updates the started ones every frame and starts
// and stops them by name.
class ParticleSprite : public Sprite {
public:
    explicit ParticleSprite(Sprite* parent);
    ~ParticleSprite() override;

    // Takes over the caller's reference.
    void AddSystem(ParticleSystemBase* system) { mSystems.push_back(system); }
    bool StartSystems(const std::string& name);
    bool StopSystems(const std::string& name);
    // Drops the reference to every system and empties the list.
    void ReleaseSystems();
    void DoUpdate(uint32_t elapsed) override;
    // Still while no started system has live particles.
    bool AppendLook(std::string& look) override;
    bool AppendSharedLook(std::string& look) override { return AppendLook(look); }
    // The manager's particle strategy: the passes draw nothing for the systems.
    RenderStrategy* GetRenderStrategy() override;
    void DoRender();
    const std::vector<ParticleSystemBase*>& GetSystems() const { return mSystems; }

private:
    // The scene sprite at the top of the tree; null (logged) when the top is not one.
    SceneSprite* FindScene();

    std::vector<ParticleSystemBase*> mSystems;
};

}  // namespace tavlin

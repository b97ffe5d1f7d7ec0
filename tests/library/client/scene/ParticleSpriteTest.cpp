/*
 * Drives a ParticleSprite with counting systems to fix when it updates them and when they are
 * deleted. AddSystem gets raw pointers and the sprite releases the systems, either in
 * ReleaseSystems or in its destructor. The test's own pointers may therefore be read only while
 * the systems live.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "library/client/scene/ParticleSprite.h"
#include "library/client/scene/ParticleSystem.h"
#include "library/client/scene/Scene.h"
#include "library/client/scene/SceneSprite.h"
#include "tests/library/client/scene/SceneTestSupport.h"

namespace tavlin::test {
namespace {

// Notes its updates and its deletion.
class CountingSystem : public ParticleSystemBase {
public:
    CountingSystem(std::string name, int* deleted) : mDeleted(deleted) { SetName(std::move(name)); }
    // Counts in the fixture, because the system itself can no longer be asked.
    ~CountingSystem() override { ++*mDeleted; }
    void Emit(const dx::D3DXVECTOR3&, const dx::D3DXQUATERNION&) override {}
    void DoRender() override {}
    void DoUpdate(float dt, SceneSprite* scene) override {
        dts.push_back(dt);
        lastScene = scene;
    }
    std::vector<float> dts;
    SceneSprite* lastScene = nullptr;

private:
    int* mDeleted;
};

class ParticleSpriteTest : public ::testing::Test {
protected:
    // Four systems as a scene has them: two hand, two foot.
    void AddSystems(ParticleSprite& sprite) {
        // Each name is there twice, so a start by name has to reach more than the first match.
        for (const char* name : {"HandDance", "HandDance", "FootDance", "FootDance"}) {
            systems.push_back(new CountingSystem(name, &deleted));
            sprite.AddSystem(systems.back());
        }
    }

    SceneApplication app;
    Scene scene{0};
    std::vector<CountingSystem*> systems;
    int deleted = 0;
};

TEST_F(ParticleSpriteTest, SystemsStartAndStopByNameAndUpdateWithTheScene) {
    SceneSprite sceneSprite(&scene);
    {
        ParticleSprite sprite(&sceneSprite);
        EXPECT_FLOAT_EQ(sprite.mZorder, 0.2f);
        EXPECT_TRUE(sprite.IsAttached());
        AddSystems(sprite);
        EXPECT_TRUE(sprite.StartSystems("HandDance"));
        // A name that no system has still answers true.
        EXPECT_TRUE(sprite.StartSystems("Nothing"));
        sprite.DoUpdate(250);
        std::vector<size_t> updates;
        for (CountingSystem* system : systems) updates.push_back(system->dts.size());
        EXPECT_EQ(updates, (std::vector<size_t>{1, 1, 0, 0}));
        // DoUpdate takes milliseconds and hands on seconds: 250 becomes 0.25.
        EXPECT_FLOAT_EQ(systems[0]->dts[0], 0.25f);
        EXPECT_EQ(systems[1]->lastScene, &sceneSprite);

        sprite.StopSystems("HandDance");
        sprite.DoUpdate(250);
        // Still the one update from before the stop.
        EXPECT_EQ(systems[0]->dts.size(), 1u);
    }
    EXPECT_EQ(deleted, 4);
}

TEST_F(ParticleSpriteTest, WithoutASceneAtTheTopNothingIsUpdated) {
    // A plain Sprite and not a SceneSprite, so even the started system at index 2 gets no update.
    Sprite top(nullptr);
    ParticleSprite sprite(&top);
    AddSystems(sprite);
    sprite.StartSystems("FootDance");
    sprite.DoUpdate(40);
    EXPECT_TRUE(systems[2]->dts.empty());
}

TEST_F(ParticleSpriteTest, ReleasedSystemsAreNotReleasedAgainOnDestruction) {
    {
        ParticleSprite sprite(nullptr);
        AddSystems(sprite);
        sprite.ReleaseSystems();
        EXPECT_EQ(deleted, 4);
    }
    // Still 4; a second release by the destructor would touch deleted systems.
    EXPECT_EQ(deleted, 4);
}

}  // namespace
}  // namespace tavlin::test

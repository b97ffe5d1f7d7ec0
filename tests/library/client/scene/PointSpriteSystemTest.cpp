/*
 * Checks which device calls the particle drawing code makes. A DeviceHook stands in for the device
 * and logs calls as text, so a test starts the log just before the drawing and compares it
 * afterwards. The particle render strategy must leave the log empty, while CPSystem must produce
 * one exact sequence of state changes and a single draw. One test makes no hook, to cover the case
 * without a device.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cstdlib>
#include <string>
#include <vector>

#include "library/client/scene/ParticleSprite.h"
#include "library/client/scene/PointSpriteSystem.h"
#include "library/client/scene/RenderStrategies.h"
#include "library/client/scene/Sprite.h"
#include "tests/library/client/resource/DrawableTestSupport.h"
#include "tests/library/client/scene/SceneTestSupport.h"
#include "tests/library/common/LogCapture.h"

namespace tavlin::test {
namespace {

TEST(RenderParticleStrategyTest, PassesDrawNothingAndTouchNoState) {
    DeviceHook hook;
    RenderParticleStrategy strategy;
    Sprite sprite(nullptr);
    DeviceHook::StartCallLog();
    strategy.MultiSampleRender(&sprite);
    strategy.NormalSampleRender(&sprite);
    EXPECT_TRUE(DeviceHook::CallLog().empty());
}

TEST(RenderParticleStrategyTest, ParticleSpritesShareTheManagersStrategy) {
    SceneApplication app;
    ParticleSprite first(nullptr), second(nullptr);
    EXPECT_EQ(first.GetRenderStrategy(), &app.manager->mRenderParticleStrategy);
    EXPECT_EQ(second.GetRenderStrategy(), first.GetRenderStrategy());
}

TEST(CPSystemTest, DrawsAThirdOfItsPointsAsPointSprites) {
    DeviceHook hook;
    LogCapture log;
    // A fixed seed makes the random particles repeatable from run to run.
    std::srand(7);
    CPSystem system;
    for (const CPSystem::Particle& particle : system.GetParticles()) {
        for (float coordinate : {particle.position.x, particle.position.y, particle.position.z}) {
            EXPECT_GE(coordinate, -100.0f);
            EXPECT_LT(coordinate, 100.0f);
        }
        EXPECT_GE(particle.scalar, 8.0f);
        EXPECT_LT(particle.scalar, 16.0f);
        EXPECT_EQ(particle.colour.a, 1.0f);
    }
    DeviceHook::StartCallLog();
    system.Render();
    // Direct3D takes float render states as the bits of the float in an integer, so 12.0f is
    // logged as 1094713344 and not as 12.
    auto state = [](d3d::D3DRENDERSTATETYPE type, float value) {
        return "SetRenderState(" + std::to_string(type) + ", " + std::to_string(std::bit_cast<uint32_t>(value)) + ")";
    };
    auto flag = [](d3d::D3DRENDERSTATETYPE type, int value) {
        return "SetRenderState(" + std::to_string(type) + ", " + std::to_string(value) + ")";
    };
    // The order counts as well as the values. The lock covers 1600 bytes at a stride of 16, which
    // is 100 points, and the draw takes 100 / 3 = 33 of them. The two point sprite switches go
    // back to 0 at the end so that later drawing does not inherit them.
    const std::vector<std::string> expected{
        "SetTexture(0, 0)",
        "Lock(0, 1600, 8192)",  // discarding
        "SetStreamSource(0, 1, 0, 16)",
        "SetFVF(66)",
        flag(d3d::D3DRS_LIGHTING, 0),
        flag(d3d::D3DRS_POINTSPRITEENABLE, 1),
        flag(d3d::D3DRS_POINTSCALEENABLE, 1),
        state(d3d::D3DRS_POINTSIZE, 12.0f),
        state(d3d::D3DRS_POINTSIZE_MIN, 1.0f),
        state(d3d::D3DRS_POINTSCALE_A, 0.0f),
        state(d3d::D3DRS_POINTSCALE_B, 0.0f),
        state(d3d::D3DRS_POINTSCALE_C, 1.0f),
        "DrawPrimitive(1, 0, 33)",
        flag(d3d::D3DRS_POINTSPRITEENABLE, 0),
        flag(d3d::D3DRS_POINTSCALEENABLE, 0),
    };
    EXPECT_EQ(DeviceHook::CallLog(), expected);
    EXPECT_FALSE(log.Has(LogLevel::Error, ""));
}

TEST(CPSystemTest, WithoutADeviceNothingIsDrawn) {
    CPSystem system;
    // No DeviceHook exists here, so Init reports a failure. Render must then simply return.
    EXPECT_NE(system.Init(), d3d::S_OK);
    system.Render();
}

}  // namespace
}  // namespace tavlin::test

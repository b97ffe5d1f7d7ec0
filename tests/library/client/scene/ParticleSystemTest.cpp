/*
 * Steps a DanceParticleSystem by hand, with a generator that answers scripted bone positions, and
 * checks when pairs of particles appear, shrink, freeze and leave the list. Each Update of the
 * fixture queues one position and uses it up, so time and movement are set by the test alone. The
 * last test renders two pairs and reads the draw call from the device's script.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <memory>
#include <string>

#include "library/client/scene/ParticleSystem.h"
#include "platform/d3d/Script.h"
#include "tests/library/client/render/RenderTestSupport.h"

namespace tavlin::test {
namespace {

// Answers the queued positions (identity rotation); false once they run out.
class ScriptedGenetor : public ParticleFireGenetor {
public:
    explicit ScriptedGenetor(std::deque<dx::D3DXVECTOR3>* positions) : mPositions(positions) {}
    bool GetFirePostion(SceneSprite*, dx::D3DXVECTOR3* position, dx::D3DXQUATERNION* rotation) override {
        if (mPositions->empty()) return false;
        *position = mPositions->front();
        mPositions->pop_front();
        *rotation = {0.0f, 0.0f, 0.0f, 1.0f};
        return true;
    }

private:
    std::deque<dx::D3DXVECTOR3>* mPositions;
};

// The system is given back through Release and not with a plain delete.
struct SystemDeleter {
    void operator()(DanceParticleSystem* system) const { system->Release(); }
};

class DanceParticleSystemTest : public ::testing::Test {
protected:
    // The settings are in place before SetUp makes the system.
    explicit DanceParticleSystemTest(const std::string& ini = "") : mIni(ini) {}
    void SetUp() override {
        mSystem.reset(new DanceParticleSystem(std::make_unique<ScriptedGenetor>(&mPositions)));
        mSystem->Start();
    }
    void Update(float dt, dx::D3DXVECTOR3 at) {
        mPositions.push_back(at);
        // The scripted generator ignores the scene, so null will do.
        mSystem->Update(dt, nullptr);
    }
    const std::vector<ParticleBase*>& Live() const { return mSystem->Particles(); }

    SystemIni mIni;
    std::deque<dx::D3DXVECTOR3> mPositions;
    std::unique_ptr<DanceParticleSystem, SystemDeleter> mSystem;
};

TEST_F(DanceParticleSystemTest, PairNarrowsFadesAndIsRecycled) {
    const dx::D3DXVECTOR3 bone(100.0f, 0.0f, 0.0f);
    Update(0.0f, bone);  // moved from the origin: emits at once
    ASSERT_EQ(Live().size(), 2u);
    const auto* first = static_cast<const DanceParticle*>(Live()[0]);
    const auto* second = static_cast<const DanceParticle*>(Live()[1]);
    EXPECT_EQ(first->side, -1);
    EXPECT_EQ(second->side, 1);
    // The gap is 10 at first, 5 after 0.25 s and 0 after 0.5 s, so the two sides close at 20 units
    // a second.
    EXPECT_FLOAT_EQ(second->position.y - first->position.y, 10.0f);
    EXPECT_FLOAT_EQ(first->position.x, 100.0f);

    Update(0.25f, bone);
    EXPECT_FLOAT_EQ(second->position.y - first->position.y, 5.0f);
    Update(0.25f, bone);
    EXPECT_FLOAT_EQ(second->position.y - first->position.y, 0.0f);
    for (int i = 0; i < 3; ++i) Update(0.25f, bone);  // age 1.25: alpha -0.25, still listed
    EXPECT_EQ(Live().size(), 2u);
    EXPECT_FLOAT_EQ(first->size, 0.0f);
    // The sixth step of 0.25 s takes the pair off the list. The bone has stood still since the
    // first update, so no new pair replaces it, and first and second are not read again.
    Update(0.25f, bone);
    EXPECT_TRUE(Live().empty());
}

TEST_F(DanceParticleSystemTest, EmitsOnlyFasterThanTheThreshold) {
    struct Case {
        float step;
        size_t live;
    };
    // 1.9 units in 0.1 s are 19 a second and emit nothing, while 2.1 are 21 and emit one pair, so
    // the threshold lies between the two.
    for (const Case& c : {Case{1.9f, 0u}, Case{2.1f, 2u}}) {
        mSystem.reset(new DanceParticleSystem(std::make_unique<ScriptedGenetor>(&mPositions)));
        mSystem->Start();
        Update(0.1f, {0.0f, 0.0f, 0.0f});
        Update(0.1f, {c.step, 0.0f, 0.0f});  // c.step * 10 units a second
        EXPECT_EQ(Live().size(), c.live) << c.step;
    }
}

TEST_F(DanceParticleSystemTest, StoppedSystemFreezes) {
    Update(0.1f, {50.0f, 0.0f, 0.0f});
    const float age = Live()[0]->age;
    mSystem->Stop();
    // The same 50 units in 0.1 s that emitted before the stop; now they add no pair and the age
    // stands still.
    Update(0.1f, {100.0f, 0.0f, 0.0f});
    EXPECT_EQ(Live().size(), 2u);
    EXPECT_EQ(Live()[0]->age, age);
}

class LongLivedParticlesTest : public DanceParticleSystemTest {
protected:
    // Without fading and with a terminal age of 1000, no particle dies in the 80 s that the test
    // runs.
    LongLivedParticlesTest()
        : DanceParticleSystemTest("[DanceParticleSystem]\nmColorDelta=0,0,0,0\nmTerminalAge=1000\n") {}
};

TEST_F(LongLivedParticlesTest, LiveParticlesAreCapped) {
    // Each step is 100 units in 0.1 s, far above the threshold, so 800 updates would leave 1600
    // particles without the cap.
    for (int i = 0; i < 800; ++i) Update(0.1f, {100.0f * static_cast<float>(i + 1), 0.0f, 0.0f});
    EXPECT_EQ(Live().size(), DanceParticleSystem::kMaxParticles);
}

TEST(DanceParticleRenderTest, ActiveSystemDrawsItsRibbon) {
    ScriptGuard script;
    SystemIni ini;
    RenderApplication app;
    ASSERT_TRUE(app.engine->CreateDevice());
    std::deque<dx::D3DXVECTOR3> positions;
    std::unique_ptr<DanceParticleSystem, SystemDeleter> system(
        new DanceParticleSystem(std::make_unique<ScriptedGenetor>(&positions)));
    system->Start();
    // Two quick moves of 50 units give two pairs, the four corners of one ribbon piece.
    for (float x : {50.0f, 100.0f}) {
        positions.push_back({x, 0.0f, 0.0f});
        system->Update(0.1f, nullptr);
    }
    // Logging starts only now, which keeps the calls of the setup out of the log.
    d3d::Script().logCalls = true;
    system->Render();
    const auto& log = d3d::Script().callLog;
    // One call with a triangle list (4) of 4 vertices and 2 triangles, the quad between the two
    // pairs.
    EXPECT_EQ(std::count(log.begin(), log.end(), "DrawIndexedPrimitive(4, 0, 0, 4, 0, 2)"), 1);
}

}  // namespace
}  // namespace tavlin::test

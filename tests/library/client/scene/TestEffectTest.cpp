/*
 * Checks an effect that emits fading balls, by running the application's update task once per
 * frame. While emission is on, an update adds a ball; a ball turns inactive on its 26th update and
 * is then collected from the front of the list, oldest first.
 */
#include "library/client/scene/TestEffect.h"

#include <gtest/gtest.h>

#include "tests/library/common/TestApplication.h"

namespace tavlin::test {
namespace {

class TestEffectTest : public ::testing::Test {
protected:
    // One update pass of the frame.
    void Frames(int count) {
        for (int i = 0; i < count; ++i) app.updateTask.Execute(0, 0, 0, 0);
    }

    TestApplication app;
};

// One new ball per update and a life of 26 updates balance at about 26 balls; the bounds of 25 and
// 27 leave room for one either way.
TEST_F(TestEffectTest, EmittingAtAFixedMatrixSettlesAtAbout26Balls) {
    TestEffect effect;
    effect.StartEmit();
    for (int frame = 0; frame < 100; ++frame) {
        Frames(1);
        EXPECT_LE(effect.GetActiveBalls().size(), 27u) << frame;
    }
    EXPECT_GE(effect.GetActiveBalls().size(), 25u);
    EXPECT_TRUE(effect.GetActiveBalls().back()->IsActive());
    EXPECT_FALSE(effect.GetActiveBalls().front()->GetAlpha() > 0.05f);
}

// The ball fades without an effect around it, driven by the update task alone.
TEST_F(TestEffectTest, ABallFadesIn25UpdatesAndTurnsInactiveOnThe26th) {
    Ball ball;
    dx::D3DXMATRIX world;
    dx::D3DXMatrixIdentity(&world);
    ball.Start(world);
    Frames(25);
    EXPECT_TRUE(ball.IsActive());
    EXPECT_LE(ball.GetAlpha(), 0.0f);
    Frames(1);
    EXPECT_FALSE(ball.IsActive());
}

TEST_F(TestEffectTest, AnActiveBallBlocksTheCollectionOfYoungerOnes) {
    TestEffect effect;
    effect.StartEmit();
    Frames(5);
    effect.StopEmit();
    Ball& oldest = *effect.GetActiveBalls().front();
    dx::D3DXMATRIX world;
    dx::D3DXMatrixIdentity(&world);
    Frames(15);
    oldest.Start(world);  // fading again from the start
    // The younger balls have now had at least 15 + 12 = 27 updates and are inactive, but the
    // restarted oldest has had 12. Collection stops at it, so the list stays at 5 until 20 further
    // updates end its life too.
    Frames(12);
    EXPECT_TRUE(oldest.IsActive());
    EXPECT_EQ(effect.GetActiveBalls().size(), 5u);
    EXPECT_FALSE(effect.GetActiveBalls().back()->IsActive());
    Frames(20);
    EXPECT_TRUE(effect.GetActiveBalls().empty());
}

TEST_F(TestEffectTest, StoppedEmissionStillCollectsTheFadedBalls) {
    TestEffect effect;
    effect.StartEmit();
    Frames(10);
    effect.StopEmit();
    Frames(30);
    EXPECT_TRUE(effect.GetActiveBalls().empty());
}

}  // namespace
}  // namespace tavlin::test

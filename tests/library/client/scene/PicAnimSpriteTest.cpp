/*
 * Checks how picture sprites animate and what they report to a listener. A test attaches a sprite
 * to the fixture's scene, sets its parameter text, hands it a picture through the resource
 * callback and then advances it with Update. The results are read from the shared model's current
 * frame and from the event codes the listener collected. Taking the codes empties the listener, so
 * a test takes them once before the action it wants to look at alone.
 */
#include <gtest/gtest.h>

#include "library/client/render/RenderWrapper.h"
#include "library/client/resource/Model2d.h"
#include "library/client/resource/ResourceNode.h"
#include "library/client/scene/BgSprite.h"
#include "library/client/scene/PicAnimSprite.h"
#include "library/client/scene/SceneSprite.h"
#include "tests/library/client/scene/SceneTestSupport.h"

namespace tavlin::test {
namespace {

class PicAnimSpriteTest : public ::testing::Test {
protected:
    PicAnimSpriteTest() {
        scene = new SceneSprite(nullptr);
        scene->SetRenderWrapper(new FixedTarget());
        scene->Attach();
    }
    // The picture arrives through the resource callback.
    std::shared_ptr<RhwModel> Deliver(PicAnimSprite& sprite) {
        // The node lives only for this call, but the model is shared, so a test can go on reading
        // its frame count and current frame.
        auto model = std::make_shared<RhwModel>();
        ResourceNode node;
        node.SetModel2d(model);
        sprite.OnResourceLoaded(&node);
        return model;
    }

    SceneApplication app;
    SceneSprite* scene;
    RecordingSpriteListener listener;
};

TEST_F(PicAnimSpriteTest, LoadingSpritePlaysThirtyFramesEndlesslyCentred) {
    auto* loading = new LoadingSprite(scene);
    loading->Attach();
    loading->AttachListener(&listener);
    auto model = Deliver(*loading);
    EXPECT_EQ(listener.TakeCodes(), (std::vector<int32_t>{SpriteEvent::Loaded, SpriteEvent::AnimStart}));
    EXPECT_EQ(model->GetImageCount(), 30);
    EXPECT_EQ(loading->mBound, (d3d::RECT{0, 0, 128, 128}));
    // 165 ms leaves the old frame and 1 ms more turns it. At frame 30 the expected value is 30 %
    // 30 = 0, so 65 rounds pass the wrap twice.
    for (int frame = 1; frame <= 65; ++frame) {
        loading->Update(165);
        EXPECT_EQ(model->GetCurrentFrame(), (frame - 1) % 30) << frame;
        loading->Update(1);  // 166 ms a frame
        EXPECT_EQ(model->GetCurrentFrame(), frame % 30) << frame;
    }
    EXPECT_NE(loading->GetModel(), nullptr);  // endless
    // The rectangle keeps its size of 128 by 128 and moves to the centre (120, 90) of the target:
    // 120 - 64 = 56 and 90 - 64 = 26.
    d3d::RECT centred = {0, 0, 128, 128};
    loading->CenterRect(centred);
    EXPECT_EQ(centred, (d3d::RECT{56, 26, 184, 154}));
}

TEST_F(PicAnimSpriteTest, OneShotWithoutEndFrameDropsThePictureAtDepthZero) {
    auto* effect = new PicAnimSprite(scene);
    effect->Attach();
    effect->AttachListener(&listener);
    // The text has no zOrder, which reads as 0, so the delivery below replaces the depth of 0.5
    // set by hand.
    effect->mParams = PictureAniParam("imageCount=3,loop=1,fps=10");
    effect->mZorder = 0.5f;
    Deliver(*effect);
    EXPECT_FLOAT_EQ(effect->mZorder, 0);
    effect->Play();
    listener.TakeCodes();
    // At 10 frames a second a frame lasts 100 ms, yet 500 ms moves on by one picture. The third
    // update passes the last of the three pictures and ends the single loop.
    for (int step = 0; step < 3; ++step) effect->Update(500);  // one frame per update however long
    EXPECT_EQ(effect->GetModel(), nullptr);
    // The player has retired the ended animation before its end notice, so the stop finds nothing.
    EXPECT_EQ(listener.TakeCodes(), (std::vector<int32_t>{SpriteEvent::AnimItemEnd, SpriteEvent::AnimEnd, SpriteEvent::AnimEnd}));
}

// Frame rates from a record become a frame length from 1 ms to 10 s, whatever the number.
TEST_F(PicAnimSpriteTest, HostileFrameRatesGiveBoundedFrames) {
    struct Case {
        const char* text;
        // The length is 1000 / fps with the rate held between 0.1 and 1000. A rate of 1e-30
        // becomes 0.1, or about 10000 ms, while zero, negative and nan fall back to 10, or 100 ms.
        uint32_t shortest, longest;  // ms
    } cases[] = {{"fps=1e-30", 9999, 10000}, {"fps=0", 100, 100}, {"fps=-1", 100, 100},
                 {"fps=nan", 100, 100},      {"fps=1e30", 1, 1},       {"fps=1e300", 1, 1}};
    for (const Case& c : cases) {
        auto* effect = new PicAnimSprite(scene);
        effect->Attach();
        effect->mParams = PictureAniParam(std::string("imageCount=2,loop=0,") + c.text);
        auto model = Deliver(*effect);
        effect->Play();
        // The two updates add up to the longest length: for 1e-30 they are 9998 ms, which must not
        // turn the frame, and then 2 ms, which must.
        effect->Update(c.shortest - 1);
        EXPECT_EQ(model->GetCurrentFrame(), 0) << c.text;
        effect->Update(c.longest - c.shortest + 1);
        EXPECT_EQ(model->GetCurrentFrame(), 1) << c.text;
        effect->Detach();
        delete effect;
    }
}

TEST_F(PicAnimSpriteTest, ReplayingStopsTheOldAnimationFirst) {
    auto* effect = new PicAnimSprite(scene);
    effect->Attach();
    effect->AttachListener(&listener);
    // With loop=0 the animation is still running when Play is called again, so the second call has
    // something to stop.
    effect->mParams = PictureAniParam("imageCount=3,loop=0,fps=10,endFrame=1");
    Deliver(*effect);
    effect->Play();
    listener.TakeCodes();
    effect->Play();
    EXPECT_EQ(listener.TakeCodes(), (std::vector<int32_t>{SpriteEvent::AnimStop, SpriteEvent::AnimStart}));
}

TEST_F(PicAnimSpriteTest, EveryPictureSpriteReportsAFailedLoad) {
    BgSprite background(scene);
    TextureSprite texture(scene);
    PicAnimSprite effect(scene);
    for (ResourceSprite2d* sprite : {static_cast<ResourceSprite2d*>(&background),
                                     static_cast<ResourceSprite2d*>(&texture), static_cast<ResourceSprite2d*>(&effect)}) {
        sprite->AttachListener(&listener);
        sprite->OnLoadedFailed("picture");
        EXPECT_EQ(listener.TakeCodes(), std::vector<int32_t>{SpriteEvent::LoadFailed});
        // One listener serves three local sprites, so it is detached before the loop goes on to
        // the next one.
        sprite->DetachListener(&listener);
    }
}

}  // namespace
}  // namespace tavlin::test

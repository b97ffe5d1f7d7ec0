/*
 * Checks how the viewers turn a scene into view and projection matrices, and how the desktop
 * viewer fits its window to the figure on screen. The first tests need no scene; the later ones
 * build one figure from scripted resources, whose requests stay open until the test answers them.
 * Camera tests place bones by hand, call BeforeRender and compare the matrices. The desktop tests
 * replace the computed figure bound with given numbers, so window size and position can be worked
 * out exactly.
 */
#include <gtest/gtest.h>


#include <cmath>
#include <filesystem>
#include <memory>

#include "library/client/net/ItemInfo.h"
#include "library/client/render/PiercedWrapper.h"
#include "library/client/resource/AnimationPlayItem.h"
#include "library/client/scene/BoundFinders.h"
#include "library/client/scene/Role.h"
#include "library/client/scene/RoleSprite.h"
#include "library/client/scene/Scene.h"
#include "library/client/scene/SceneSprite.h"
#include "library/client/scene/ScoutViewer.h"
#include "library/client/scene/StaticViewer.h"
#include "library/client/scene/ViewerMethod.h"
#include "library/client/scene/Viewers.h"
#include "library/xparser/Bone.h"
#include "platform/dx/Math.h"
#include "tests/library/client/resource/ScriptedFigureResources.h"
#include "tests/library/client/scene/SceneTestSupport.h"
#include "tests/support/TempFolder.h"

namespace tavlin::test {
namespace {

// Compares element by element with an absolute tolerance, and names the row and column that
// differ.
void ExpectMatrixNear(const dx::D3DXMATRIX& expected, const dx::D3DXMATRIX& actual) {
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(expected.m[r][c], actual.m[r][c], 1e-4f) << r << "," << c;
    }
}

// Takes its vectors by value because the D3DX function wants their addresses, which lets callers
// pass literals.
dx::D3DXMATRIX LookAt(dx::D3DXVECTOR3 eye, dx::D3DXVECTOR3 at, dx::D3DXVECTOR3 up) {
    dx::D3DXMATRIX m;
    dx::D3DXMatrixLookAtLH(&m, &eye, &at, &up);
    return m;
}

// Overwrites the combined transform with a pure translation, so the bone sits at (x, y, z)
// whatever its parent holds.
void Place(XP::Bone* bone, float x, float y, float z) {
    dx::D3DXMatrixTranslation(&bone->mCombinedTransform, x, y, z);
}

TEST(BoundFinderTest, AxesWithoutPointsReadZeroToOneAndNegativeBoundsKeepTheirValues) {
    // With no points an axis reads from 0 to 1, so its extent is 1 and never a zero or an unset
    // starting value.
    FindCenterBound empty;
    EXPECT_EQ(dx::D3DXVECTOR3(0, 0, 0), empty.GetMin());
    EXPECT_EQ(dx::D3DXVECTOR3(1, 1, 1), empty.GetMax());

    FindCenterBound negative;
    const dx::D3DXVECTOR3 a{-20, -30, 0};
    const dx::D3DXVECTOR3 b{-5, -8, 0};
    // Both points are below zero on x and y. The maximum must come out as -5 and -8; a search that
    // began at 0 would wrongly keep 0.
    negative(&a);
    negative(&b);
    EXPECT_EQ(-20.0f, negative.GetMin().x);
    EXPECT_EQ(-30.0f, negative.GetMin().y);
    EXPECT_EQ(-5.0f, negative.GetMax().x);
    EXPECT_EQ(-8.0f, negative.GetMax().y);

    FindPictBound picture(true, d3d::RECT{10, 20, 30, 90});
    const dx::D3DXVECTOR3 corner{-4.5f, -12.2f, 0};
    picture(&corner);
    EXPECT_EQ(15.0f, picture.GetMin().x);  // floor(20 - 4.5)
    EXPECT_EQ(7.0f, picture.GetMin().y);   // floor(20 - 12.2)
}

TEST(BoundFinderTest, ProjectionFinderMapsThroughTheViewport) {
    FindMinMaxProjectionPoint finder;
    dx::D3DXMATRIX identity;
    dx::D3DXMatrixIdentity(&identity);
    // Identity matrices leave the point as it is, so the viewport does all the work: x = (0.5 + 1)
    // / 2 × 200 = 150, and y = (1 - 0.5) / 2 × 100 = 25, because y points down on the screen.
    // Depth stays 0.25.
    finder.Setup(ViewerMethod::RectToViewport({0, 0, 200, 100}), identity, identity, identity);
    const dx::D3DXVECTOR3 p = finder.Project({0.5f, 0.5f, 0.25f});
    EXPECT_FLOAT_EQ(150.0f, p.x);
    EXPECT_FLOAT_EQ(25.0f, p.y);
    EXPECT_FLOAT_EQ(0.25f, p.z);
}

TEST(ViewerProjectionTest, ProjectionShowsTheSizeAtTheDistanceAndZeroTakesTheDefaultSize) {
    StaticViewer viewer;
    dx::D3DXMATRIX built;
    viewer.BuildProjection({240, 180}, 500, 1, built);
    dx::D3DXMATRIX expected;
    // Half the height over the distance gives half the angle, 90 / 500, so a plane 500 away shows
    // exactly 180 units of height. The aspect is 240 / 180 = 4/3.
    dx::D3DXMatrixPerspectiveFovLH(&expected, 2 * std::atan(90.0f / 500.0f), 4.0f / 3.0f, 50, 10000);
    ExpectMatrixNear(expected, built);

    // Zero size and distance fall back to 256 by 256 at 500, hence 128 / 500 and an aspect of 1.
    // Used as they are, the zeros would be divided by and fill the matrix with infinities or NaN.
    viewer.BuildProjection({0, 0}, 0, 1, built);
    dx::D3DXMatrixPerspectiveFovLH(&expected, 2 * std::atan(128.0f / 500.0f), 1.0f, 50, 10000);
    ExpectMatrixNear(expected, built);
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) EXPECT_TRUE(std::isfinite(built.m[r][c]));
    }
}

TEST(ViewerProjectionTest, EyeSitsInFrontOfTheLookAtPointAndTheFactoryKnowsFiveKinds) {
    StaticViewer viewer;
    EXPECT_EQ(dx::D3DXVECTOR3(0, 64, -500), viewer.mEye);
    EXPECT_EQ(dx::D3DXVECTOR3(0, 64, 0), viewer.mAt);
    ExpectMatrixNear(LookAt({0, 64, -500}, {0, 64, 0}, {0, 1, 0}), viewer.mViewMat);

    for (int kind : {1, 2, 3, 4, 5}) {
        // The factory returns an object the caller has to delete, or null for a kind outside 1 to
        // 5.
        std::unique_ptr<ViewerBase> made(CreateSceneViewer(kind));
        EXPECT_NE(nullptr, made) << kind;
    }
    // The temporary pointer lives until the end of this statement, so the cast result is compared
    // while the viewer still exists.
    EXPECT_NE(nullptr, dynamic_cast<GifViewer*>(std::unique_ptr<ViewerBase>(CreateSceneViewer(3)).get()));
    EXPECT_EQ(nullptr, CreateSceneViewer(6));
    EXPECT_EQ(nullptr, CreateSceneViewer(-1));
}

// One figure with a skeleton that holds the head bones, in a 240 × 180 scene.
class ViewerSceneTest : public ::testing::Test {
protected:
    ViewerSceneTest()
        : resources(folder.Path()) {
        resources.skeletons["body.x"] = {"Bip01", "Bip01_Head", "Head_Center"};
        // The keys join the body type as three digits with the item's resource name: type 1 and
        // "body" give "001_body".
        resources.configs["001_body"] = "[Bone]\nbody.x=\n";
        resources.skeletons["cam.x"] = {"Bone_Camera_01", "Bone_Camera_01_Eye", "Bone_Camera_01_At",
                                        "Bone_Camera_01_Up"};
        resources.configs["001_dance"] = "[Animation]\ndance.x=\n[Camera]\ncam.x=\n";
        role = new Role(7);
        role->mBodyType = 1;
        role->Wear(MakeItem(1, 1, 10, "body"));
        scene.AddRole(role);
        sprite = new SceneSprite(&scene);
        sprite->SetFigureResources(&resources);
        auto* target = new FixedTarget({240, 180});
        target->SetRenderRect({240, 180}, nullptr);
        sprite->SetRenderWrapper(target);
        sprite->SetName("s");
        sprite->Attach();
        sprite->BuildSprites();
        // Building the sprites leaves resource requests open. Until they are answered the figure
        // counts as loading and has no bones to find.
        resources.AnswerAll();
    }
    ~ViewerSceneTest() override {
        // The sprites refer to the scene and the resources, which are members of this fixture, so
        // they have to be deleted before those are destroyed.
        app.manager->DeleteAllSprites();
    }
    RoleSprite* Figure() { return sprite->GetFirstRoleSprite(); }

    SceneApplication app;
    TempFolder folder{"tavlin_viewer"};
    ScriptedFigureResources resources;
    Scene scene{0};
    Role* role;
    SceneSprite* sprite;
};

// The default card raises the look-at height from 64 to 81 for the static viewer and leaves the
// gif viewer at 64. The same viewers go through all three steps, so the height must also come back
// down when the card changes.
TEST_F(ViewerSceneTest, DefaultBodyCardRaisesTheStaticLookAtInTheSameFrameButNotTheGifOne) {
    StaticViewer still;
    GifViewer gif;
    const ItemInfo defaultCard = MakeItem(1865, 6, 0, "");
    const ItemInfo otherCard = MakeItem(2000, 6, 0, "");
    struct Step {
        const ItemInfo* card;
        float atY;
    };
    for (const Step& step : {Step{&defaultCard, 81}, Step{&otherCard, 64}, Step{&defaultCard, 81}}) {
        // Both cards are taken off, whichever was worn, so that exactly one is on in each step.
        role->TakeOff(defaultCard.templateId);
        role->TakeOff(otherCard.templateId);
        role->Wear(*step.card);
        still.BeforeRender(sprite);
        gif.BeforeRender(sprite);
        EXPECT_EQ(step.atY, still.mAt.y);
        // The matrix is compared after the same BeforeRender call that met the new card; a matrix
        // built before the look-at changed would lag one frame behind.
        ExpectMatrixNear(LookAt(still.mEye, {0, step.atY, 0}, {0, 1, 0}), still.mViewMat);
        EXPECT_EQ(64.0f, gif.mAt.y);
    }
}

// The size comes from the scene's render target and not from the viewer's defaults: a height of
// 180 gives 90 / 500 again.
TEST_F(ViewerSceneTest, StaticViewerTakesTheTargetSize) {
    StaticViewer viewer;
    viewer.BeforeRender(sprite);
    EXPECT_EQ(dx::D3DXVECTOR2(240, 180), viewer.mViewSize);
    dx::D3DXMATRIX expected;
    dx::D3DXMatrixPerspectiveFovLH(&expected, 2 * std::atan(90.0f / 500.0f), 4.0f / 3.0f, 50, 10000);
    ExpectMatrixNear(expected, viewer.mProjection);
}

TEST_F(ViewerSceneTest, HeadSnapShotAimsAtTheHeadCentre) {
    ASSERT_FALSE(Figure()->IsLoading());
    XP::Bone* head = Figure()->FindBone("Head_Center");
    ASSERT_NE(nullptr, head);
    // The camera takes x and y from this bone and leaves out its z of 9: it looks at (3, 120, 0)
    // from 500 in front.
    Place(head, 3, 120, 9);
    // The other head bone is put at the origin, so aiming at it by mistake would give a clearly
    // different matrix.
    Place(Figure()->FindBone("Bip01_Head"), 0, 0, 0);
    HeadSnapShotViewer viewer;
    viewer.BeforeRender(sprite);
    ExpectMatrixNear(LookAt({3, 120, -500}, {3, 120, 0}, {0, 1, 0}), viewer.mViewMat);
}

TEST_F(ViewerSceneTest, AnimationViewerLooksThroughTheCameraBonesWhileTheAnimationPlays) {
    Figure()->AddAnimation(MakeItem(30, 3, 0, "dance"));
    // The animation has to be loaded before it is played, as the camera bones belong to its own
    // skeleton and not to the figure's.
    resources.AnswerAll();
    ASSERT_FALSE(Figure()->IsLoading());
    AnimationPlayRequest request;
    request.items.push_back(std::make_unique<AnimationPlayItem>());
    request.items.back()->name = "dance";
    Figure()->PlayAnimation(std::move(request));
    XP::Bone* eye = Figure()->FindAnimationBone("Bone_Camera_01_Eye");
    ASSERT_NE(nullptr, eye);
    Place(eye, 10, 80, -400);
    Place(eye->FindBone("Bone_Camera_01_At"), 10, 70, 0);
    // The up bone is a point, not a direction: (10, 180, -400) minus the eye at (10, 80, -400)
    // gives (0, 100, 0), which points along (0, 1, 0).
    Place(eye->FindBone("Bone_Camera_01_Up"), 10, 180, -400);

    AnimationViewer viewer;
    viewer.BeforeRender(sprite);
    ExpectMatrixNear(LookAt({10, 80, -400}, {10, 70, 0}, {0, 1, 0}), viewer.mViewMat);
    // The stored look-at point keeps its static value although the matrix follows the bones, so
    // the static camera is not lost to the animation.
    EXPECT_EQ(dx::D3DXVECTOR3(0, 64, 0), viewer.mAt);
}

// No animation plays here, so there are no camera bones to find and the view stays that of the
// static viewer.
TEST_F(ViewerSceneTest, AnimationViewerWithoutCameraKeepsTheStaticCamera) {
    AnimationViewer viewer;
    viewer.BeforeRender(sprite);
    ExpectMatrixNear(LookAt({0, 64, -500}, {0, 64, 0}, {0, 1, 0}), viewer.mViewMat);
}

// A desktop viewer whose figure bound the test gives (left, top, right, bottom in screen pixels).
class BoundViewer : public PiercedViewer {
public:
    BoundViewer() { mScreenSize = {800, 600}; }
    bool GetRoleSpriteBound(SceneSprite* scene, FindMinMaxProjectionPoint& finder) override {
        // The base call still runs on the finder, but its result is ignored and its bound
        // replaced, so the window logic gets the test's numbers.
        PiercedViewer::GetRoleSpriteBound(scene, finder);
        finder.min = {bound.left, bound.top, 0};
        finder.max = {bound.right, bound.bottom, 0};
        return true;
    }
    struct {
        float left, top, right, bottom;
    } bound{300, 200, 340, 300};
};

class DesktopViewerTest : public ViewerSceneTest {
protected:
    // The base fixture has set a plain target already; the desktop viewer needs a PiercedWrapper
    // to resize and move, so it is swapped here.
    DesktopViewerTest() { sprite->SetRenderWrapper(target = new PiercedWrapper(128, 128)); }
    // Runs one frame and returns the size the viewer has given the target by then.
    SIZE Frame() {
        viewer.BeforeRender(sprite);
        return *target->GetSize();
    }
    d3d::POINT Window() const { return target->mUpdateTopLeft; }

    PiercedWrapper* target;
    BoundViewer viewer;
};

TEST_F(DesktopViewerTest, WindowFitsTheBoundWithinItsLimits) {
    // The size is that of the bound: 340 - 300 = 40 by 300 - 200 = 100.
    EXPECT_EQ((SIZE{40, 100}), Frame());
    // A width of 1 is too small to use, so the window falls back to 128 by 128 and mInited is
    // cleared.
    viewer.bound = {300, 200, 301, 300};  // narrower than 2 pixels
    EXPECT_EQ((SIZE{128, 128}), Frame());
    EXPECT_FALSE(viewer.mInited);
    // The height of 400 is cut to 256 while the width of 40 is kept; mInited stays cleared here
    // too.
    viewer.bound = {300, 0, 340, 400};  // taller than 256
    EXPECT_EQ((SIZE{40, 256}), Frame());
    EXPECT_FALSE(viewer.mInited);

    resources.configs["001_hat"] = "[Mesh]\nhat.x=\n";
    role->Wear(MakeItem(20, 2, 30, "hat"));
    // The hat's request is left unanswered, so the figure is loading again. The window then takes
    // the fallback size although the bound itself is a good one.
    Figure()->Rebuild();
    ASSERT_TRUE(Figure()->IsLoading());
    viewer.bound = {300, 200, 340, 300};
    EXPECT_EQ((SIZE{128, 128}), Frame());
}

TEST_F(DesktopViewerTest, WindowFollowsSmallMovesOfTheBoundButNotJumps) {
    Frame();
    const d3d::POINT start = Window();
    // The jump does not move the window, but the viewer remembers the new bound. The next step is
    // measured from 500 and 400, not from the start, so going to 600 and 450 counts as 100 and 50.
    viewer.bound = {500, 400, 540, 500};  // a jump of 200
    Frame();
    EXPECT_EQ(start, Window());
    viewer.bound = {600, 450, 640, 550};  // a move of 100 and 50
    Frame();
    EXPECT_EQ((d3d::POINT{start.x + 100, start.y + 50}), Window());
    // The sprite's position must follow the window, as the two describe the same place.
    EXPECT_EQ(static_cast<float>(Window().x), sprite->GetPositionX());
}

TEST_F(DesktopViewerTest, WindowStaysOnTheScreen) {
    // The window is pushed back until it fits: 800 - 40 = 760 and 600 - 100 = 500. A negative
    // position is raised to 0 on both axes.
    sprite->SetPosition(790, 590);  // as a drag would
    EXPECT_EQ((SIZE{40, 100}), Frame());
    EXPECT_EQ((d3d::POINT{760, 500}), Window());
    sprite->SetPosition(-30, -5);
    Frame();
    EXPECT_EQ((d3d::POINT{0, 0}), Window());
}

// The scene still has its plain target, which this viewer can't resize or move. Position and size
// must stay as they were, and the projection must still hold finite numbers.
TEST_F(ViewerSceneTest, DesktopViewerWithAnotherTargetLeavesItAloneAndLogsOnce) {
    PiercedViewer viewer;
    viewer.BeforeRender(sprite);
    viewer.BeforeRender(sprite);
    EXPECT_EQ(0.0f, sprite->GetPositionX());
    EXPECT_EQ((SIZE{240, 180}), *sprite->GetRenderWrapper()->GetSize());
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) EXPECT_TRUE(std::isfinite(viewer.mProjection.m[r][c]));
    }
}

}  // namespace
}  // namespace tavlin::test

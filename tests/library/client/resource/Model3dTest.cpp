/*
 * Checks models built from meshes and bones: which bone a mesh follows, which leaves a bound
 * calculation or a draw reaches, when an animation counts as ended, and how one model's bones hang
 * from another's. The first fixture supplies a hooked device and a bounding leaf; the second
 * supplies a skeleton and a prop. Bones come from a shared pool and models are given up with
 * Release, so the tests end these objects by hand. Bones are translated along x only, so positions
 * can be checked by one number.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "library/client/resource/BoundingMesh.h"
#include "library/client/resource/CheckBoundPred.h"
#include "library/client/resource/Model3d.h"
#include "library/client/resource/SkinMeshStrategy.h"
#include "library/common/ConfigInstance.h"
#include "library/xparser/AnimationSet.h"
#include "library/xparser/Bone.h"
#include "library/xparser/BonePool.h"
#include "tests/library/client/resource/DrawableTestSupport.h"
#include "tests/support/TempFolder.h"

namespace tavlin::test {
namespace {

// Keeps every point it is given.
struct PointList : CheckBoundPred {
    void operator()(const dx::D3DXVECTOR3* point) override { points.push_back(*point); }
    std::vector<dx::D3DXVECTOR3> points;
};

// A bone from the pool, fresh, with the given local translation and children.
XP::Bone* MakeBone(const std::string& name, float x = 0, std::vector<XP::Bone*> children = {}) {
    XP::Bone* bone = XP::BonePool::Instance().Acquire();
    bone->ResetFresh();
    bone->mChildren = std::move(children);
    bone->mName = name;
    dx::D3DXMatrixTranslation(&bone->mLocalTransform, x, 0, 0);
    // Keeps the starting pose apart from the local transform, which a test may overwrite before it
    // asks for the pose back.
    bone->mBindTransform = bone->mLocalTransform;
    return bone;
}

class Model3dTest : public ::testing::Test {
protected:
    // A bounding leaf over a quad whose vertices 0 and 1 follow "Moved" and 2 and 3 "Nowhere".
    std::unique_ptr<BoundingMesh> Bounding() {
        return std::make_unique<BoundingMesh>(MakeRecord(hook.device.Get(), QuadVertices(), QuadFaces(), {0, 0}, {{}},
                                                         {"Moved", "Nowhere"}, {{1, 1, 0, 0}, {0, 0, 1, 1}}));
    }

    DeviceHook hook;
};

// The tree has Root at 0 and Moved at 5, so vertices 0 and 1 go from x 0 and 1 to 5 and 6. No bone
// is called Nowhere, so vertices 2 and 3 keep their own x, 1 and 0.
TEST_F(Model3dTest, UnboundSkinBoneSkinsWithTheIdentity) {
    auto leaf = Bounding();
    XP::Bone* tree = MakeBone("Root", 0, {MakeBone("Moved", 5)});
    // Brings the combined transforms up to date before the vertices are visited; with an identity
    // parent, Moved ends at 0 + 5.
    tree->UpdateHierarchy(dx::D3DXMATRIX(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1));
    leaf->MapBone(tree);
    PointList points;
    ASSERT_TRUE(leaf->VisitVertices(points));
    ASSERT_EQ(4u, points.points.size());
    const float expectedX[4] = {5, 6, 1, 0};
    for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(expectedX[i], points.points[i].x) << i;
    XP::BonePool::Instance().Release(tree);
}

TEST_F(Model3dTest, BoundingLeafDrawsOnlyWithTheDebugOption) {
    const TempFolder temp("tavlin_bounding");
    const std::filesystem::path home = temp.Dir();
    std::filesystem::create_directories(home / "common");
    ::setenv("TAVLIN_HOME", home.c_str(), 1);
    NotingStrategy strategy(hook.device);
    auto leaf = Bounding();
    EXPECT_EQ(0, leaf->GetRenderFlag(1));
    struct Case {
        const char* ini;
        std::vector<std::string> calls;
    };
    // A missing option and a 0 both suppress the draw. With 1, state 8 is set to 2 before the draw
    // and to 3 after it, so later draws do not inherit the 2.
    for (const Case& c : {Case{"", {}}, Case{"[DebugOption]\nDRAW_BOUNDING=0\n", {}},
                          Case{"[DebugOption]\nDRAW_BOUNDING=1\n",
                               {"SetRenderState(8, 2)", "DrawMesh", "SetRenderState(8, 3)"}}}) {
        SCOPED_TRACE(c.ini);
        std::ofstream(home / "common" / "system.ini") << c.ini;
        // Both the configuration instance and the option remembered by the mesh class must go, or
        // Render would still act on the previous case's file.
        ConfigInstance::DestroyInstance();
        BoundingMesh::ForgetDrawOption();
        // Restarting the log here keeps device calls from set-up and from the previous case out of
        // the comparison.
        DeviceHook::StartCallLog();
        leaf->Render(&strategy);
        EXPECT_EQ(c.calls, DeviceHook::CallLog());
    }
    // The last case left DRAW_BOUNDING=1 in memory; dropping it keeps that value from reaching
    // later tests.
    ConfigInstance::DestroyInstance();
    BoundingMesh::ForgetDrawOption();
    ::unsetenv("TAVLIN_HOME");
}

// A second GenBoundingContainer call adds nothing: there is still one child, and the bound visits
// the quad's 4 points, not 8.
TEST_F(Model3dTest, ModelBoundVisitsTheBoundingLeavesOnly) {
    Model3d* model = new Model3d;
    model->GetContent().mSkinMeshes.push_back(
        MakeRecord(hook.device.Get(), QuadVertices(), QuadFaces(), {0, 0}, {{}}, {"Moved"}, {{1, 1, 1, 1}}));
    model->GenBoundingContainer("bound.x");
    model->GenBoundingContainer("again.x");
    ASSERT_EQ(1u, model->GetMesh()->GetChildCount());
    NotingStrategy strategy(hook.device);
    PointList points;
    strategy.CalcModelBound(model, points);
    EXPECT_EQ(4u, points.points.size());
    model->Release();
}

// The end is inclusive: 999 of 1000 is still running, 1000 is over. An unknown name counts as
// ended with length 0, so a caller waiting for it is not held up.
TEST_F(Model3dTest, AnimationEndsAtItsLength) {
    Model3d* model = new Model3d;
    auto* set = new XP::AnimationSet("walk");
    set->mLength = 1000;
    model->GetContent().mAnimationSets.push_back(set);
    EXPECT_FALSE(model->IsAnimationEnded(999, "walk"));
    EXPECT_TRUE(model->IsAnimationEnded(1000, "walk"));
    EXPECT_TRUE(model->IsAnimationEnded(0, "run"));
    EXPECT_EQ(1000u, model->GetAnimationLength("walk"));
    EXPECT_EQ(0u, model->GetAnimationLength("run"));
    std::vector<std::string> names;
    model->GetAnimationNames(names);
    EXPECT_EQ(std::vector<std::string>{"walk"}, names);
    model->Release();
}

// The material names tx20.tga and the texture is set as ab20.tga. They share only the number 20,
// and the texture is found in slot 20.
TEST_F(Model3dTest, TextureByNameReachesSlotTwenty) {
    Model3d* model = new Model3d;
    model->GetContent().mSkinMeshes.push_back(
        MakeRecord(hook.device.Get(), QuadVertices(), QuadFaces(), {0, 0}, {TestMaterial{"tx20.tga"}}));
    model->GenContainer("body.x");
    auto texture = std::make_shared<TextureNode>("ab20.tga", nullptr);
    model->SetTextureByName("ab20.tga", texture);
    EXPECT_EQ(texture, model->GetTexture(20));
    model->SetTransparent(true);
    model->SetTwoSided(false);
    // The mesh tree is root, then container, then leaves, so the first leaf is two levels down.
    // Its flag 1 follows SetTransparent and its flag 2 follows SetTwoSided.
    MeshNode* leaf = model->GetMesh()->GetChild(0)->GetChild(0);
    EXPECT_EQ(1, leaf->GetRenderFlag(1));
    EXPECT_EQ(0, leaf->GetRenderFlag(2));
    model->Release();
}

// CreateRootBone is not called here, so the two trees stay separate and both hold a bone named
// Moved. The match in the second tree wins, and slot 0 points at that bone's combined transform.
TEST_F(Model3dTest, MeshesBindToTheLaterOfTwoTreesOfASkeletonWithoutRootBone) {
    Model3d* skeleton = new Model3d;
    skeleton->GetContent().mRootBones = {MakeBone("Moved", 1), MakeBone("Moved", 2)};
    skeleton->UpdateHierarchy(nullptr);
    Model3d* model = new Model3d;
    model->GetContent().mSkinMeshes.push_back(
        MakeRecord(hook.device.Get(), QuadVertices(), QuadFaces(), {0, 0}, {{}}, {"Moved"}, {{1, 1, 1, 1}}));
    model->GenContainer("body.x");
    model->MapBone(skeleton);
    MeshNode* leaf = model->GetMesh()->GetChild(0)->GetChild(0);
    EXPECT_EQ(&skeleton->GetContent().mRootBones[1]->mCombinedTransform, leaf->GetBoneSlot(0));
    // The leaf's slot holds an address inside a skeleton bone, so the model goes before the
    // skeleton.
    model->Release();
    skeleton->Release();
}

TEST_F(Model3dTest, FileWithoutMeshesAddsNoContainer) {
    Model3d* model = new Model3d;
    model->GenContainer("empty.x");
    EXPECT_EQ(0u, model->GetMesh()->GetChildCount());
    EXPECT_EQ("root", model->GetMesh()->GetName());
    model->Release();
}

// Builds a skeleton with Bip01 at 0 carrying Hand at 10, and a prop with one bone at 1. The tests
// release both models themselves, because the order of release is what two of them check.
class AttachedBonesTest : public ::testing::Test {
protected:
    AttachedBonesTest() {
        skeleton->GetContent().mRootBones.push_back(MakeBone("Bip01", 0, {MakeBone("Hand", 10)}));
        skeleton->CreateRootBone();
        prop->GetContent().mRootBones.push_back(MakeBone("PropRoot", 1));
        prop->CreateRootBone();
    }
    // Reads the bone from the prop's own content, so it finds the same bone whether or not the
    // prop is attached.
    XP::Bone* PropRoot() const { return prop->GetContent().mRootBones[0]; }

    Model3d* skeleton = new Model3d;
    Model3d* prop = new Model3d;
};

TEST_F(AttachedBonesTest, CarriedPropMovesWithItsBoneUntilDetached) {
    ASSERT_TRUE(skeleton->AttachBones("Hand", prop));
    EXPECT_FALSE(prop->UpdatesItself());
    EXPECT_EQ(PropRoot(), skeleton->GetRootBone()->FindBone("PropRoot"));
    skeleton->UpdateHierarchy(nullptr);
    // Hand at 10 plus the prop's own 1 gives 11.
    EXPECT_FLOAT_EQ(11.0f, PropRoot()->mCombinedTransform._41);
    // While carried, the prop ignores its own update. Had it run, the bone would have gone back to
    // 1, losing the hand's position.
    prop->UpdateHierarchy(nullptr);
    EXPECT_FLOAT_EQ(11.0f, PropRoot()->mCombinedTransform._41);

    ASSERT_TRUE(skeleton->DetachBones("Hand", prop));
    EXPECT_TRUE(prop->UpdatesItself());
    EXPECT_EQ(nullptr, skeleton->GetRootBone()->FindBone("PropRoot"));
    prop->UpdateHierarchy(nullptr);
    EXPECT_FLOAT_EQ(1.0f, PropRoot()->mCombinedTransform._41);
    EXPECT_FALSE(skeleton->AttachBones("NoSuchBone", prop));
    skeleton->Release();
    prop->Release();
}

TEST_F(AttachedBonesTest, SkeletonCarryingAPropIsDestroyedFirstCleanly) {
    ASSERT_TRUE(skeleton->AttachBones("Hand", prop));
    // Destroying the carrier has to undo the attachment as well, so the prop updates itself again
    // and keeps no tie to the released Hand.
    skeleton->Release();
    EXPECT_TRUE(prop->UpdatesItself());
    prop->UpdateHierarchy(nullptr);
    prop->Release();
}

TEST_F(AttachedBonesTest, PropDestroyedFirstLeavesTheSkeletonWhole) {
    ASSERT_TRUE(skeleton->AttachBones("Hand", prop));
    // The prop's bone must leave Hand's child list when the prop goes; otherwise the skeleton's
    // next update would walk into a released bone.
    prop->Release();
    skeleton->UpdateHierarchy(nullptr);
    EXPECT_TRUE(skeleton->FindBone("Hand")->mChildren.empty());
    skeleton->Release();
}

TEST_F(AttachedBonesTest, ResetPoseGoesBackToTheFilePose) {
    XP::Bone* hand = skeleton->FindBone("Hand");
    dx::D3DXMatrixTranslation(&hand->mLocalTransform, 3, 0, 0);
    // No update is run by the test, yet the combined x must be 10 too, so ResetPose also
    // recomputes the hierarchy. Bip01 stands at 0, which makes both values equal.
    skeleton->ResetPose();
    EXPECT_FLOAT_EQ(10.0f, hand->mLocalTransform._41);
    EXPECT_FLOAT_EQ(10.0f, hand->mCombinedTransform._41);
    skeleton->Release();
    prop->Release();
}

}  // namespace
}  // namespace tavlin::test

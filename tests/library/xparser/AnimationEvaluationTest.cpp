/*
 * Checks how animation keys turn into a bone's local transform. A set is bound to a skeleton by
 * bone name with MapBone, and SetTime then evaluates its tracks at a time and blends the result
 * into the bone by a weight. The cases cover times between and outside the keys, weights,
 * translation offsets between skeletons, missing bones and tracks stored separately for scale,
 * rotation and translation. Bones live in the tests themselves, so they are unlinked from their
 * root before it is destroyed.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "library/xparser/AnimationSet.h"
#include "library/xparser/Bone.h"

namespace XP {
namespace {

D3DXMATRIX Pose(float angle, float x, float y, float z, float scale = 1.0f) {
    D3DXMATRIX s, r, t, m;
    dx::D3DXMatrixScaling(&s, scale, scale, scale);
    dx::D3DXMatrixRotationY(&r, angle);
    dx::D3DXMatrixTranslation(&t, x, y, z);
    // Vectors are rows here, so the product applies scale first, then the turn about Y, then the
    // move. The translation therefore ends up unscaled in _41, _42 and _43.
    return s * r * t;
}

void ExpectNear(const D3DXMATRIX& actual, const D3DXMATRIX& expected) {
    // Walks the 16 floats of the matrix from its first entry. The tolerance absorbs the rounding
    // of splitting a matrix into parts and composing it again.
    for (int i = 0; i < 16; ++i) EXPECT_NEAR((&actual.m[0][0])[i], (&expected.m[0][0])[i], 1e-4f) << "entry " << i;
}

// A skeleton of one bone and a set with one matrix track of keys at 0, 100 and 200.
struct Rig {
    // The bone starts at its bind pose. The constructor does not call MapBone, so a test must bind
    // the set itself before SetTime can have an effect.
    Rig(const std::string& boneName, const D3DXMATRIX& bind, std::vector<D3DXMATRIX> keys) : set("Walk") {
        bone.mName = boneName;
        bone.mBindTransform = bone.mLocalTransform = bind;
        root.AddChild(&bone);
        // The track goes to the animation and the animation to the set as raw pointers; the tests
        // never delete them.
        auto* track = new AnimationMatrixKey;
        uint32_t time = 0;
        for (const D3DXMATRIX& key : keys) {
            track->mKeys.push_back({time, key});
            time += 100;
        }
        auto* animation = new BoneAnimation;
        animation->mBoneName = boneName;
        animation->SetTrack(track);
        set.mBoneAnimations.push_back(animation);
    }
    // The root holds a pointer to a bone that is a member of this rig, so the link is cut before
    // the members are destroyed.
    ~Rig() { root.mChildren.clear(); }

    Bone bone;
    RootBone root;
    AnimationSet set;
};

// With no turn, no move and a scale of 1, kKey0 is the identity matrix.
const D3DXMATRIX kKey0 = Pose(0.0f, 0, 0, 0);
const D3DXMATRIX kKey1 = Pose(1.0f, 4, 0, 0, 2.0f);
const D3DXMATRIX kKey2 = Pose(2.0f, 8, 2, 0);

TEST(AnimationEvaluationTest, MatrixTrackAtTimes) {
    Rig rig("Bip01", kKey0, {kKey0, kKey1, kKey2});
    rig.set.MapBone(&rig.root);
    struct Case {
        uint32_t time;
        D3DXMATRIX expected;
    };
    // 50 lies halfway between the keys at 0 and 100, and 5000 holds the last key instead of
    // wrapping round. Time 0 comes last so that the track also has to go back after a late time.
    const Case cases[] = {
        {50, InterpolateMatrix(kKey0, kKey1, 0.5f)}, {100, kKey1}, {200, kKey2}, {5000, kKey2}, {0, kKey0}};
    for (const Case& c : cases) {
        rig.set.SetTime(c.time, 1.0f);
        SCOPED_TRACE(c.time);
        ExpectNear(rig.bone.mLocalTransform, c.expected);
    }
    // Halfway between a pure turn and a turn with twice the scale: the scale and the angle halve too.
    const D3DXMATRIX half = InterpolateMatrix(kKey0, kKey1, 0.5f);
    ExpectNear(half, Pose(0.5f, 2, 0, 0, 1.5f));
}

TEST(AnimationEvaluationTest, ATimeBeforeTheFirstKeyUsesTheFirstKey) {
    AnimationTranslateKey track;
    track.mKeys = {{40, D3DXVECTOR3(1, 2, 3)}, {80, D3DXVECTOR3(5, 6, 7)}};
    // Time 0 is before the first key at 40, so its value is used unchanged. 60 is halfway from 40
    // to 80, so x becomes 1 + (5 - 1) / 2 = 3.
    track.Update(0);
    EXPECT_EQ(track.mCurrentValue, D3DXVECTOR3(1, 2, 3));
    track.Update(60);
    EXPECT_EQ(track.mCurrentValue, D3DXVECTOR3(3, 4, 5));
}

TEST(AnimationEvaluationTest, WeightsMoveTheBoneByTheirFraction) {
    const D3DXMATRIX start = Pose(0.4f, 1, 1, 1);
    struct Case {
        float weight;
        D3DXMATRIX expected;
    };
    // A weight of 0 leaves the bone alone, 0.25 moves it a quarter of the way and 1 replaces its
    // pose. 1.5 is out of range and is ignored rather than clamped to 1.
    const Case cases[] = {
        {0.0f, start}, {0.25f, InterpolateMatrix(start, kKey1, 0.25f)}, {1.0f, kKey1}, {1.5f, start}};
    for (const Case& c : cases) {
        // A fresh rig for each case, because SetTime changes the bone and the next case must begin
        // at start again.
        Rig rig("Bip01", start, {kKey1});
        rig.set.MapBone(&rig.root);
        rig.set.SetTime(0, c.weight);
        SCOPED_TRACE(c.weight);
        ExpectNear(rig.bone.mLocalTransform, c.expected);
    }
}

TEST(AnimationEvaluationTest, Bip01KeepsItsAnimatedTranslationAndOtherBonesAreOffset) {
    const D3DXMATRIX bind = Pose(0, 0, 10, 0);
    const std::vector<D3DXMATRIX> keys = {Pose(0, 0, 12, 0), Pose(0, 0, 15, 0)};
    struct Case {
        const char* bone;
        uint32_t time;
        float y;
    };
    // Bip01 and the camera bone take the key's height as it is. The spine is shifted by its bind
    // height minus that of the first key, 10 - 12 = -2, so 12 becomes 10 and 15 becomes 13.
    const Case cases[] = {{"Bip01", 0, 12}, {"Bip01", 100, 15}, {"Bone_Camera_01_Eye", 0, 12},
                          {"Bip01_Spine", 0, 10}, {"Bip01_Spine", 100, 13}, {"Bip01_Spine", 5000, 13}};
    for (const Case& c : cases) {
        Rig rig(c.bone, bind, keys);
        rig.set.MapBone(&rig.root);
        rig.set.SetTime(c.time, 1.0f);
        EXPECT_FLOAT_EQ(rig.bone.mLocalTransform._42, c.y) << c.bone << " at " << c.time;
    }
}

TEST(AnimationEvaluationTest, MapBoneBetweenTakesTheOffsetOfTheSecondSkeleton) {
    Rig rig("Bip01_Spine", Pose(0, 0, 10, 0), {Pose(0, 0, 10, 0)});
    Bone higher;
    higher.mName = "Bip01_Spine";
    higher.mBindTransform = Pose(0, 0, 12, 0);
    RootBone second;
    second.AddChild(&higher);
    // The first skeleton's bind and the key are both at 10, the second skeleton's bind is at 12.
    // The offset 10 - 12 = -2 puts the bone at 8.
    rig.set.mBoneAnimations[0]->MapBoneBetween(&rig.root, &second);
    rig.set.SetTime(0, 1.0f);
    EXPECT_FLOAT_EQ(rig.bone.mLocalTransform._42, 8.0f);
    second.mChildren.clear();
}

TEST(AnimationEvaluationTest, AnUnboundOrUnknownBoneIsLeftAlone) {
    Rig rig("Bip01", kKey0, {kKey1});
    rig.set.SetTime(100, 1.0f);  // not bound yet
    ExpectNear(rig.bone.mLocalTransform, kKey0);
    // The new name matches no bone, so MapBone finds nothing to bind and SetTime must again leave
    // the bone untouched.
    rig.set.mBoneAnimations[0]->mBoneName = "Bip01_Missing";
    rig.set.MapBone(&rig.root);
    rig.set.SetTime(100, 1.0f);
    ExpectNear(rig.bone.mLocalTransform, kKey0);
}

TEST(AnimationEvaluationTest, BlendingTwoSetsLeavesTheBoneHalfway) {
    Rig rig("Bip01", kKey0, {kKey0});
    AnimationSet other("Run");
    auto* track = new AnimationMatrixKey;
    track->mKeys.push_back({0, kKey2});
    auto* animation = new BoneAnimation;
    animation->mBoneName = "Bip01";
    animation->SetTrack(track);
    other.mBoneAnimations.push_back(animation);
    rig.set.MapBone(&rig.root);
    other.MapBone(&rig.root);
    // The order matters: the set with weight 1 replaces the pose, then the other pulls it halfway
    // over. The other way round, the full weight would wipe out the half.
    rig.set.SetTime(0, 1.0f);
    other.SetTime(0, 0.5f);
    ExpectNear(rig.bone.mLocalTransform, InterpolateMatrix(kKey0, kKey2, 0.5f));
}

TEST(AnimationEvaluationTest, SeparateTracksComposeScaleRotationTranslation) {
    Bone bone;
    bone.mName = "Bip01_Head";
    RootBone root;
    root.AddChild(&bone);
    auto* animation = new BoneAnimation;
    animation->mBoneName = "Bip01_Head";
    auto* scale = new AnimationScaleKey;
    // The single scale key holds at all times, while rotation and translation run from 0 to 100.
    // At time 50 the scale is still 2 but the angle is 0.5 and x is 2.
    scale->mKeys = {{0, D3DXVECTOR3(2, 2, 2)}};
    auto* rotation = new AnimationRotationalKey;
    D3DXQUATERNION turn;
    const D3DXVECTOR3 axis(0, 1, 0);
    dx::D3DXQuaternionRotationAxis(&turn, &axis, 1.0f);
    rotation->mKeys = {{0, D3DXQUATERNION(0, 0, 0, 1)}, {100, turn}};
    auto* translation = new AnimationTranslateKey;
    translation->mKeys = {{0, D3DXVECTOR3(0, 0, 0)}, {100, D3DXVECTOR3(4, 0, 0)}};
    animation->SetTrack(scale);
    animation->SetTrack(rotation);
    animation->SetTrack(translation);
    AnimationSet set("Nod");
    set.mBoneAnimations.push_back(animation);
    set.MapBone(&root);
    set.SetTime(100, 1.0f);
    ExpectNear(bone.mLocalTransform, Pose(1.0f, 4, 0, 0, 2.0f));
    set.SetTime(50, 1.0f);
    ExpectNear(bone.mLocalTransform, Pose(0.5f, 2, 0, 0, 2.0f));

    // A clone points to the same tracks and raises their reference count, so changing a key
    // through one set would show in the other.
    std::unique_ptr<AnimationSet> copy(set.Clone());
    EXPECT_EQ(copy->mBoneAnimations[0]->mRotationTrack, rotation);
    EXPECT_EQ(rotation->mRefCount, 2);
    root.mChildren.clear();
}

}  // namespace
}  // namespace XP

#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "library/xparser/AnimationKey.h"

namespace XP {

class Bone;

// Drives one bone, found by name, through up to four tracks (a matrix track replaces the other three).
class BoneAnimation {
public:
    BoneAnimation() = default;
    ~BoneAnimation();  // releases its tracks
    BoneAnimation(const BoneAnimation&) = delete;
    BoneAnimation& operator=(const BoneAnimation&) = delete;

    // A copy that shares the tracks and is bound to the same bone.
    BoneAnimation* Clone() const;
    void SetTime(uint32_t time, float weight);
    void MapBone(Bone* root);
    void MapBoneBetween(Bone* firstRoot, Bone* secondRoot);
    // Puts a track in its field in place of an earlier one, taking over the caller's reference.
    void SetTrack(AnimationScaleKey* track);
    void SetTrack(AnimationRotationalKey* track);
    void SetTrack(AnimationTranslateKey* track);
    void SetTrack(AnimationMatrixKey* track);

    std::string mBoneName;
    Bone* mBone = nullptr;
    AnimationScaleKey* mScaleTrack = nullptr;
    AnimationRotationalKey* mRotationTrack = nullptr;
    AnimationTranslateKey* mTranslationTrack = nullptr;
    AnimationMatrixKey* mMatrixTrack = nullptr;
};

class AnimationSet {
public:
    explicit AnimationSet(std::string name) : mName(std::move(name)) {}
    ~AnimationSet();  // deletes the bone animations
    AnimationSet(const AnimationSet&) = delete;
    AnimationSet& operator=(const AnimationSet&) = delete;

    AnimationSet* Clone() const;
    // Weights of 0 and above 1 pose nothing.
    void SetTime(uint32_t time, float weight);
    void MapBone(Bone* root);

    std::string mName;
    uint32_t mLength = 0;  // the largest key time
    std::vector<BoneAnimation*> mBoneAnimations;
};

}  // namespace XP

/*
 * Poses bones from animation sets. MapBone first ties each BoneAnimation to a bone by name;
 * SetTime then updates its tracks and applies them to that bone. Sets own their bone animations,
 * while tracks are reference counted and shared between clones. Sharing includes a track's current
 * value and translation offset, so mapping one clone also changes the offset the others use.
 */
#include "library/xparser/AnimationSet.h"

#include "library/xparser/Bone.h"

namespace XP {

namespace {

template <typename Track>
void Replace(Track*& field, Track* track) {
    // The old track loses the field's reference; the new one gets none added, because the caller
    // hands its own over.
    if (field) field->Release();
    field = track;
}

template <typename Track>
Track* Share(Track* track) {
    // The copy's field needs its own reference, since each destructor releases one.
    if (track) track->AddRef();
    return track;
}

}  // namespace

BoneAnimation::~BoneAnimation() {
    // Replacing with null releases the track, if there is one, and clears the field.
    Replace(mScaleTrack, static_cast<AnimationScaleKey*>(nullptr));
    Replace(mRotationTrack, static_cast<AnimationRotationalKey*>(nullptr));
    Replace(mTranslationTrack, static_cast<AnimationTranslateKey*>(nullptr));
    Replace(mMatrixTrack, static_cast<AnimationMatrixKey*>(nullptr));
}

void BoneAnimation::SetTrack(AnimationScaleKey* track) { Replace(mScaleTrack, track); }
void BoneAnimation::SetTrack(AnimationRotationalKey* track) { Replace(mRotationTrack, track); }
void BoneAnimation::SetTrack(AnimationTranslateKey* track) { Replace(mTranslationTrack, track); }
void BoneAnimation::SetTrack(AnimationMatrixKey* track) { Replace(mMatrixTrack, track); }

BoneAnimation* BoneAnimation::Clone() const {
    auto* copy = new BoneAnimation;
    copy->mBoneName = mBoneName;
    copy->mBone = mBone;
    copy->mScaleTrack = Share(mScaleTrack);
    copy->mRotationTrack = Share(mRotationTrack);
    copy->mTranslationTrack = Share(mTranslationTrack);
    copy->mMatrixTrack = Share(mMatrixTrack);
    return copy;
}

void BoneAnimation::SetTime(uint32_t time, float weight) {
    if (!mBone) return;
    if (mMatrixTrack) {
        // Update directly before Apply matters with shared tracks: another clone may have left its
        // own sample in mCurrentValue.
        mMatrixTrack->Update(time);
        mMatrixTrack->Apply(mBone, weight);
        return;
    }
    // The three tracks multiply onto the local transform, so it must start from identity or the
    // poses of successive calls would pile up. The calls below run in the order scale, rotation,
    // translation.
    dx::D3DXMatrixIdentity(&mBone->mLocalTransform);
    if (mScaleTrack) {
        mScaleTrack->Update(time);
        mScaleTrack->Apply(mBone, weight);
    }
    if (mRotationTrack) {
        mRotationTrack->Update(time);
        mRotationTrack->Apply(mBone, weight);
    }
    if (mTranslationTrack) {
        mTranslationTrack->Update(time);
        mTranslationTrack->Apply(mBone, weight);
    }
}

void BoneAnimation::MapBone(Bone* root) {
    Bone* bone = root ? root->FindBone(mBoneName) : nullptr;
    // When the name is not found, an earlier binding stays in place.
    if (!bone) return;
    mBone = bone;
    if (mMatrixTrack) {
        // ResetOffset reads mCurrentValue, so the track is first set to its value at time 0.
        mMatrixTrack->Update(0);
        mMatrixTrack->ResetOffset(bone);
    }
}

// Binds to the bone of the first skeleton and uses the second only for the bind position the
// offset is measured from. If the second has no such bone, the offset falls back to the one
// MapBone uses.
void BoneAnimation::MapBoneBetween(Bone* firstRoot, Bone* secondRoot) {
    Bone* first = firstRoot ? firstRoot->FindBone(mBoneName) : nullptr;
    if (!first) return;
    mBone = first;
    if (!mMatrixTrack) return;
    mMatrixTrack->Update(0);
    Bone* second = secondRoot ? secondRoot->FindBone(mBoneName) : nullptr;
    if (second) {
        mMatrixTrack->SetOffset(first, second);
    } else {
        mMatrixTrack->ResetOffset(first);
    }
}

AnimationSet::~AnimationSet() {
    for (BoneAnimation* animation : mBoneAnimations) delete animation;
}

AnimationSet* AnimationSet::Clone() const {
    auto* copy = new AnimationSet(mName);
    copy->mLength = mLength;
    // The bone animations are copied one by one because each set deletes its own.
    for (const BoneAnimation* animation : mBoneAnimations) copy->mBoneAnimations.push_back(animation->Clone());
    return copy;
}

void AnimationSet::SetTime(uint32_t time, float weight) {
    if (weight == 0.0f || weight > 1.0f) return;
    // Weight 1 replaces the pose and smaller weights blend with what earlier calls left, so the
    // order in which sets are applied matters.
    for (BoneAnimation* animation : mBoneAnimations) animation->SetTime(time, weight);
}

void AnimationSet::MapBone(Bone* root) {
    for (BoneAnimation* animation : mBoneAnimations) animation->MapBone(root);
}

}  // namespace XP

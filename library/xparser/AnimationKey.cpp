/*
 * Samples key tracks at a time and applies the result to a bone's local transform. Sample stores
 * the interpolated value in mCurrentValue, and Apply reads it from there, so Update has to come
 * before Apply. A matrix track writes the whole local transform. The scale, rotation and
 * translation tracks each multiply onto it, so they have to be applied in that order to a
 * transform that was reset first.
 */
#include "library/xparser/AnimationKey.h"

#include <cmath>
#include <string>

#include "library/xparser/Bone.h"

namespace XP {

namespace {

// (time - earlier) / (later - earlier), both differences as unsigned 32-bit numbers.
float Fraction(uint32_t time, uint32_t earlier, uint32_t later) {
    // For time 150 between keys at 100 and 300 this is 50 / 200 = 0.25. Two keys with the same
    // time have span 0 and give 0, the earlier value, instead of a division by zero.
    const uint32_t span = later - earlier;
    return span == 0 ? 0.0f : static_cast<float>(static_cast<double>(time - earlier) / span);
}

// The length of each of the first three rows is the scale of that axis. The rows are divided by it
// because the quaternion conversion expects a pure rotation.
void Decompose(const D3DXMATRIX& m, D3DXVECTOR3* scale, D3DXQUATERNION* rotation, D3DXVECTOR3* translation) {
    D3DXMATRIX normalised = m;
    float* s[3] = {&scale->x, &scale->y, &scale->z};
    for (int row = 0; row < 3; ++row) {
        const float length = std::sqrt(m.m[row][0] * m.m[row][0] + m.m[row][1] * m.m[row][1] + m.m[row][2] * m.m[row][2]);
        *s[row] = length;
        // A row of length 0 stays as it is, which avoids dividing by zero.
        if (length > 0.0f) {
            for (int col = 0; col < 3; ++col) normalised.m[row][col] = m.m[row][col] / length;
        }
    }
    dx::D3DXQuaternionRotationMatrix(rotation, &normalised);
    *translation = D3DXVECTOR3(m._41, m._42, m._43);
}

D3DXVECTOR3 Lerp(const D3DXVECTOR3& a, const D3DXVECTOR3& b, float f) { return a + (b - a) * f; }

}  // namespace

// The parts are interpolated separately because mixing two rotation matrices element by element
// would shrink and skew the result.
D3DXMATRIX InterpolateMatrix(const D3DXMATRIX& a, const D3DXMATRIX& b, float f) {
    D3DXVECTOR3 sa, sb, ta, tb;
    D3DXQUATERNION qa, qb, q;
    Decompose(a, &sa, &qa, &ta);
    Decompose(b, &sb, &qb, &tb);
    const D3DXVECTOR3 s = Lerp(sa, sb, f);
    const D3DXVECTOR3 t = Lerp(ta, tb, f);
    dx::D3DXQuaternionSlerp(&q, &qa, &qb, f);
    D3DXMATRIX scaling, rotation, translation, result;
    dx::D3DXMatrixScaling(&scaling, s.x, s.y, s.z);
    dx::D3DXMatrixRotationQuaternion(&rotation, &q);
    dx::D3DXMatrixTranslation(&translation, t.x, t.y, t.z);
    // D3DX matrices act on row vectors, so the leftmost factor works first: scale, then rotation,
    // then translation.
    dx::D3DXMatrixMultiply(&result, &scaling, &rotation);
    dx::D3DXMatrixMultiply(&result, &result, &translation);
    return result;
}

void AnimationMatrixKey::Sample(uint32_t time, const TimedKey& earlier, const TimedKey& later) {
    // On a key's exact time the matrix is taken unchanged. Taking it apart and rebuilding it would
    // lose what scale, rotation and translation cannot express, such as shear.
    if (time == earlier.time) {
        mCurrentValue = earlier.value;
        return;
    }
    mCurrentValue = InterpolateMatrix(earlier.value, later.value, Fraction(time, earlier.time, later.time));
}

void AnimationMatrixKey::Apply(Bone* bone, float weight) {
    // The offset is taken from a copy, so that a track without keys does not drift.
    D3DXMATRIX value = mCurrentValue;
    value._41 -= mTranslationOffset.x;
    value._42 -= mTranslationOffset.y;
    value._43 -= mTranslationOffset.z;
    // Below full weight the value is blended with the pose already in mLocalTransform, so the
    // result depends on what was applied before.
    bone->mLocalTransform = weight >= 1.0f ? value : InterpolateMatrix(bone->mLocalTransform, value, weight);
}

// Chooses the offset so that the current value lands on the bone's bind position. With current x 5
// and bind x 2 the offset is 3, and a later sample of 6 is applied as 3. mCurrentValue has to be
// up to date before the call.
void AnimationMatrixKey::ResetOffset(Bone* bone) {
    // These two bones keep the translation of their keys.
    if (bone->mName == "Bip01" || bone->mName == "Bone_Camera_01_Eye") {
        mTranslationOffset = D3DXVECTOR3(0, 0, 0);
        return;
    }
    mTranslationOffset = D3DXVECTOR3(mCurrentValue._41 - bone->mBindTransform._41,
                                     mCurrentValue._42 - bone->mBindTransform._42,
                                     mCurrentValue._43 - bone->mBindTransform._43);
}

// Shifts samples by the difference of the two bind positions: with second x 10 and first x 4 the
// offset is 6, so a sample of 11 is applied as 5.
void AnimationMatrixKey::SetOffset(Bone* first, Bone* second) {
    mTranslationOffset = D3DXVECTOR3(second->mBindTransform._41 - first->mBindTransform._41,
                                     second->mBindTransform._42 - first->mBindTransform._42,
                                     second->mBindTransform._43 - first->mBindTransform._43);
}

void AnimationRotationalKey::Sample(uint32_t time, const TimedKey& earlier, const TimedKey& later) {
    dx::D3DXQuaternionSlerp(&mCurrentValue, &earlier.value, &later.value, Fraction(time, earlier.time, later.time));
}

void AnimationScaleKey::Sample(uint32_t time, const TimedKey& earlier, const TimedKey& later) {
    mCurrentValue = Lerp(earlier.value, later.value, Fraction(time, earlier.time, later.time));
}

void AnimationTranslateKey::Sample(uint32_t time, const TimedKey& earlier, const TimedKey& later) {
    mCurrentValue = Lerp(earlier.value, later.value, Fraction(time, earlier.time, later.time));
}

void AnimationRotationalKey::Apply(Bone* bone, float weight) {
    // mBlendRotation lives in the bone and carries the blend from one call to the next, since the
    // local transform is reset in between.
    bone->mBlendRotation = weight >= 1.0f ? mCurrentValue
                                          : bone->mBlendRotation + (mCurrentValue - bone->mBlendRotation) * weight;
    D3DXMATRIX rotation;
    dx::D3DXMatrixRotationQuaternion(&rotation, &bone->mBlendRotation);
    dx::D3DXMatrixMultiply(&bone->mLocalTransform, &bone->mLocalTransform, &rotation);
}

void AnimationScaleKey::Apply(Bone* bone, float weight) {
    // With a stored scale of 1, a sample of 3 and weight 0.5 the new blend is 2, which the next
    // partial weight starts from.
    bone->mBlendScale = weight >= 1.0f ? mCurrentValue : Lerp(bone->mBlendScale, mCurrentValue, weight);
    D3DXMATRIX scaling;
    dx::D3DXMatrixScaling(&scaling, bone->mBlendScale.x, bone->mBlendScale.y, bone->mBlendScale.z);
    dx::D3DXMatrixMultiply(&bone->mLocalTransform, &bone->mLocalTransform, &scaling);
}

void AnimationTranslateKey::Apply(Bone* bone, float weight) {
    bone->mBlendTranslation = weight >= 1.0f ? mCurrentValue : Lerp(bone->mBlendTranslation, mCurrentValue, weight);
    D3DXMATRIX translation;
    const D3DXVECTOR3& t = bone->mBlendTranslation;
    dx::D3DXMatrixTranslation(&translation, t.x, t.y, t.z);
    // Multiplied on the right, the translation acts after scale and rotation and is not altered by
    // them.
    dx::D3DXMatrixMultiply(&bone->mLocalTransform, &bone->mLocalTransform, &translation);
}

}  // namespace XP

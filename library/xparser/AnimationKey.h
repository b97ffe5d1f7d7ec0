#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "library/xparser/MathTypes.h"

namespace XP {

class Bone;

// A key track: timed values (ascending times in milliseconds) and the value found by the last Update.
// Shared between copies of a set by reference count.
template <typename T>
class AnimationKey {
public:
    struct TimedKey {
        uint32_t time = 0;
        T value{};
    };

    explicit AnimationKey(int32_t keyType) : mKeyType(keyType) {}
    virtual ~AnimationKey() = default;
    AnimationKey(const AnimationKey&) = delete;
    AnimationKey& operator=(const AnimationKey&) = delete;

    virtual void Apply(Bone*, float) {}
    virtual void ResetOffset(Bone*) {}
    virtual void SetValue(const T& value) { mCurrentValue = value; }
    virtual void Sample(uint32_t, const TimedKey&, const TimedKey&) {}

    // Holds the last key past the end and the first key before the start.
    void Update(uint32_t time) {
        if (mKeys.empty()) return;
        const auto found = std::lower_bound(mKeys.begin(), mKeys.end(), time,
                                            [](const TimedKey& key, uint32_t t) { return key.time < t; });
        if (found == mKeys.end()) {
            SetValue(mKeys.back().value);
            return;
        }
        if (found->time != time && found == mKeys.begin()) {
            SetValue(found->value);
            return;
        }
        const auto earlier = found->time == time ? found : found - 1;
        const auto later = earlier + 1;
        if (later == mKeys.end()) {
            SetValue(earlier->value);
        } else {
            Sample(time, *earlier, *later);
        }
    }

    void AddRef() { ++mRefCount; }
    // Deletes the track with its last reference.
    void Release() {
        if (--mRefCount == 0) delete this;
    }

    std::vector<TimedKey> mKeys;
    T mCurrentValue{};
    int32_t mKeyType;
    int32_t mRefCount = 1;
};

enum KeyType : int32_t { kRotationKey = 0, kScaleKey = 1, kTranslationKey = 2, kMatrixKey = 3 };

// Scale x rotation x translation of the decompositions of a and b, interpolated by f (slerp for rotation).
D3DXMATRIX InterpolateMatrix(const D3DXMATRIX& a, const D3DXMATRIX& b, float f);

class AnimationMatrixKey : public AnimationKey<D3DXMATRIX> {
public:
    AnimationMatrixKey() : AnimationKey(kMatrixKey) {}
    void Apply(Bone* bone, float weight) override;
    void ResetOffset(Bone* bone) override;
    void Sample(uint32_t time, const TimedKey& earlier, const TimedKey& later) override;
    virtual void SetOffset(Bone* first, Bone* second);

    D3DXVECTOR3 mTranslationOffset{0, 0, 0};
};

// The rotation, scale and translation tracks interpolate between keys (slerp and linear).
class AnimationRotationalKey : public AnimationKey<D3DXQUATERNION> {
public:
    AnimationRotationalKey() : AnimationKey(kRotationKey) {}
    void Apply(Bone* bone, float weight) override;
    void Sample(uint32_t time, const TimedKey& earlier, const TimedKey& later) override;
};

class AnimationScaleKey : public AnimationKey<D3DXVECTOR3> {
public:
    AnimationScaleKey() : AnimationKey(kScaleKey) {}
    void Apply(Bone* bone, float weight) override;
    void Sample(uint32_t time, const TimedKey& earlier, const TimedKey& later) override;
};

class AnimationTranslateKey : public AnimationKey<D3DXVECTOR3> {
public:
    AnimationTranslateKey() : AnimationKey(kTranslationKey) {}
    void Apply(Bone* bone, float weight) override;
    void Sample(uint32_t time, const TimedKey& earlier, const TimedKey& later) override;
};

}  // namespace XP

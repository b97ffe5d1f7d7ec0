#pragma once

#include <cstdint>

namespace tavlin {

class MovementWndBase;
class MovementWndStateBuilder;

// One step of a floating window's movement: a fade, a rise or a wait. The window's per-frame task
// feeds the builder's current step the elapsed milliseconds; the step changes the window through
// MovementWndBase and calls Next when it is done. Owner and builder are set by the builder's Init.
class MovementWndState {
public:
    virtual ~MovementWndState() = default;
    virtual void Update(uint32_t elapsedMs) = 0;
    // Moves the builder on to the following step.
    void Next();
    void Init(MovementWndBase* owner, MovementWndStateBuilder* builder);

protected:
    MovementWndBase* mOwner = nullptr;
    MovementWndStateBuilder* mBuilder = nullptr;
};

// Waits until more than the hold time has passed. A hold of INT32_MAX never ends by itself.
class MovementWndHolding : public MovementWndState {
public:
    explicit MovementWndHolding(int32_t holdTime) : mHoldTime(holdTime) {}
    void Update(uint32_t elapsedMs) override;

    int32_t mElapsed = 0;
    int32_t mHoldTime;
};

// Rises by `length` pixels at `velocity` pixels a second, swinging sideways as a pendulum of
// `amplitude` pixels (`frequency` radians of phase per pixel risen); moves in whole pixels only.
class MovementWndMoving : public MovementWndState {
public:
    MovementWndMoving(float velocity, float length, float amplitude, float frequency);
    void Update(uint32_t elapsedMs) override;
    void SetLength(float length);
    int32_t GetLength() const { return mLength; }

private:
    int32_t mLength;
    float mTravelled = 0;
    float mAmplitude;
    float mFrequency;
    float mSwing = 0;
    int32_t mAppliedRise = 0;
    int32_t mAppliedSwing = 0;
    float mVelocity;
};

// Fades the window in (Direction +1) or out (-1): the first update snaps to the start alpha, later
// ones move on from the window's alpha as read back until the target is reached or passed.
template <int Direction>
class MovementWndFade : public MovementWndState {
public:
    MovementWndFade(float velocity, float startAlpha, float targetAlpha)
        : mVelocity(velocity), mStartAlpha(startAlpha), mTargetAlpha(targetAlpha) {}
    void Update(uint32_t elapsedMs) override;

private:
    float mVelocity;
    float mStartAlpha;
    float mTargetAlpha;
    bool mFirst = true;
};

using MovementWndFadeIn = MovementWndFade<1>;
using MovementWndFadeOut = MovementWndFade<-1>;

}  // namespace tavlin

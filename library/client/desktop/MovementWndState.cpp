/*
 * Implements the steps that a floating window's movement is made of. Each Update adds the elapsed
 * time to the step's progress, changes the window through mOwner and, once finished, calls Next as
 * its last act, which hands over to the builder. Init must have set both pointers before the first
 * Update.
 */
#include "library/client/desktop/MovementWndState.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "library/client/desktop/MovementWndStateBuilder.h"
#include "library/client/ui/TransparentFrameWnd.h"

namespace tavlin {
namespace {

// Progress of one update: a velocity per second over the elapsed milliseconds.
double Progress(float velocity, uint32_t elapsedMs) {
    return static_cast<double>(velocity) * elapsedMs / 1000.0;
}

// Toward zero, bounded to int32; NaN gives 0.
int32_t TruncToInt(double value) {
    if (std::isnan(value)) {
        return 0;
    }
    constexpr double lo = std::numeric_limits<int32_t>::min();
    constexpr double hi = std::numeric_limits<int32_t>::max();
    // Clamped before the cast, because converting an out-of-range value is undefined. For example,
    // 2.9 gives 2 and -2.9 gives -2.
    return static_cast<int32_t>(std::clamp(std::trunc(value), lo, hi));
}

}  // namespace

void MovementWndState::Next() {
    mBuilder->Next();
}

void MovementWndState::Init(MovementWndBase* owner, MovementWndStateBuilder* builder) {
    mOwner = owner;
    mBuilder = builder;
}

void MovementWndHolding::Update(uint32_t elapsedMs) {
    // Saturates, so that a hold of INT32_MAX never ends.
    const int64_t elapsed = static_cast<int64_t>(mElapsed) + elapsedMs;
    mElapsed = static_cast<int32_t>(std::min<int64_t>(elapsed, std::numeric_limits<int32_t>::max()));
    if (mElapsed > mHoldTime) {
        Next();
    }
}

MovementWndMoving::MovementWndMoving(float velocity, float length, float amplitude, float frequency)
    : mLength(TruncToInt(length)), mAmplitude(amplitude), mFrequency(frequency), mVelocity(velocity) {}

void MovementWndMoving::SetLength(float length) {
    mLength = TruncToInt(length);
}

void MovementWndMoving::Update(uint32_t elapsedMs) {
    mTravelled = static_cast<float>(mTravelled + Progress(mVelocity, elapsedMs));
    // The phase follows the distance, not the time: with amplitude 10 and frequency 0.1, the swing
    // peaks at 10 pixels after about 15.7 pixels of rise.
    mSwing = mAmplitude * std::sin(mTravelled * mFrequency);
    if (mTravelled > static_cast<float>(mLength)) {
        // Applies what is missing so the rise ends exactly at the length: with length 100, 98
        // applied and 101.3 travelled, the window moves up 2 more. A zero or negative rest moves
        // nothing.
        const int64_t rest = static_cast<int64_t>(mLength) - mAppliedRise;
        if (rest >= 1) {
            win::POINT p = mOwner->GetPosition();
            p.y -= static_cast<int32_t>(rest);
            mOwner->MoveTo(p);
            mAppliedRise = mLength;
        }
        Next();
        return;
    }
    const bool rise = mTravelled - mAppliedRise >= 1;
    const bool swing = std::fabs(mSwing - mAppliedSwing) >= 1;
    if (!rise && !swing) {
        return;
    }
    win::POINT p = mOwner->GetPosition();
    if (rise) {
        // Screen y grows downwards, so rising subtracts. The fraction stays in mTravelled: at 2.7
        // with 1 applied, one pixel is moved and 2 recorded, and 0.7 counts towards the next.
        p.y -= TruncToInt(mTravelled - mAppliedRise);
        mAppliedRise = TruncToInt(mTravelled);
    }
    if (swing) {
        p.x += TruncToInt(mSwing - mAppliedSwing);
        mAppliedSwing = TruncToInt(mSwing);
    }
    mOwner->MoveTo(p);
}

template <int Direction>
void MovementWndFade<Direction>::Update(uint32_t elapsedMs) {
    // The first update ignores the elapsed time, so the start alpha is set in full.
    if (mFirst) {
        mOwner->SetAlpha(mStartAlpha);
        mFirst = false;
        return;
    }
    const auto alpha = static_cast<float>(mOwner->GetAlpha() + Direction * Progress(mVelocity, elapsedMs));
    // Multiplying by Direction turns the comparison round for fading out. Going from 20 at 100 per
    // second, 50 ms give 15, which is still above a target of 0; a step past the target lands on
    // it.
    if (Direction * mTargetAlpha > Direction * alpha) {
        mOwner->SetAlpha(alpha);
    } else {
        mOwner->SetAlpha(mTargetAlpha);
        Next();
    }
}

// The template's body is only in this file, so other files can link just these two directions.
template class MovementWndFade<1>;
template class MovementWndFade<-1>;

}  // namespace tavlin

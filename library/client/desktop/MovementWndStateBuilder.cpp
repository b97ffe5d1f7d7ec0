/*
 * Puts together the step lists that fade and move floating windows, and keeps the index of the
 * current step. The parameterised build methods append their steps in playing order and end with
 * Init, which links the steps to the window and makes the first one current. Nothing here empties
 * the list, so a second build would add its steps behind the first. The jump and set methods
 * search the list by step type, so they work on whichever list was built and pass over a type it
 * lacks.
 */
#include "library/client/desktop/MovementWndStateBuilder.h"

#include <cstdint>
#include <limits>

#include "library/common/ClientOptions.h"
#include "library/common/ConfigInstance.h"
#include "library/common/IniConfig.h"
#include "library/common/LayoutKeys.h"

namespace tavlin {
namespace {

constexpr float kBubbleFadeVelocity = 300.0f;
constexpr float kBubbleMovingVelocity = 40.0f;
constexpr float kWindowFadeVelocity = 600.0f;
// In milliseconds this is about 24.8 days, so a hold of this length is left through JumpToFadeOut
// or a shorter SetHoldingTime.
constexpr int32_t kHoldForEver = std::numeric_limits<int32_t>::max();

// A velocity of 0 or less (or not a number) would hold its step for ever.
float Velocity(float value, float fallback) {
    // Comparisons with NaN are false, so NaN takes the fallback just as 0 or -5 does: Velocity(-5,
    // 300) gives 300.
    return value > 0 ? value : fallback;
}

}  // namespace

void MovementWndStateBuilder::BuildForBubbleWnd() {
    BuildForBubbleWnd(gLayout, gClientConst.BUBBLE_WND_MAX_MOVING_LENGTH);
}

void MovementWndStateBuilder::BuildForChatInputWnd() {
    BuildForChatInputWnd(gLayout);
}

void MovementWndStateBuilder::BuildForChatTargetButton() {
    BuildForChatTargetButton(gLayout);
}

void MovementWndStateBuilder::BuildForPetMessageWnd() {
    BuildForPetMessageWnd(gSysCfg->GetFloat("ConstOption", "PET_MSG_FADE_IN_VELOCITY", kWindowFadeVelocity));
}

void MovementWndStateBuilder::BuildForBubbleWnd(const LayoutKeys& k, float maxMovingLength) {
    // Kept in a variable because it is also the fade-out's fallback: with 450 in and 0 out both
    // run at 450, with 0 for both they run at 300.
    const float fadeIn = Velocity(k.BUBBLE_WND_FADE_IN_VELOCITY, kBubbleFadeVelocity);
    mStates.push_back(std::make_unique<MovementWndFadeIn>(fadeIn, k.BUBBLE_WND_FADE_IN_START_ALPHA,
                                                          k.BUBBLE_WND_FADE_IN_END_ALPHA));
    mStates.push_back(std::make_unique<MovementWndMoving>(
        Velocity(k.BUBBLE_WND_MOVING_VELOCITY, kBubbleMovingVelocity), maxMovingLength,
        k.BUBBLE_WND_MAX_PENDULUM_LENGTH, k.BUBBLE_WND_PENDULUM_VELOCITY));
    mStates.push_back(std::make_unique<MovementWndHolding>(k.BUBBLE_WND_HOLD_TIME));
    mStates.push_back(std::make_unique<MovementWndFadeOut>(Velocity(k.BUBBLE_WND_FADE_OUT_VELOCITY, fadeIn),
                                                           k.BUBBLE_WND_FADE_OUT_START_ALPHA,
                                                           k.BUBBLE_WND_FADE_OUT_END_ALPHA));
    Init();
}

void MovementWndStateBuilder::BuildForChatInputWnd(const LayoutKeys& k) {
    const float fadeIn = Velocity(k.CHAT_INPUT_WND_FADE_IN_VELOCITY, kWindowFadeVelocity);
    mStates.push_back(std::make_unique<MovementWndFadeIn>(fadeIn, k.CHAT_INPUT_WND_FADE_IN_START_ALPHA,
                                                          k.CHAT_INPUT_WND_FADE_IN_END_ALPHA));
    mStates.push_back(std::make_unique<MovementWndHolding>(k.CHAT_INPUT_WND_HOLD_TIME));
    mStates.push_back(std::make_unique<MovementWndFadeOut>(Velocity(k.CHAT_INPUT_WND_FADE_OUT_VELOCITY, fadeIn),
                                                           k.CHAT_INPUT_WND_FADE_OUT_START_ALPHA,
                                                           k.CHAT_INPUT_WND_FADE_OUT_END_ALPHA));
    Init();
}

void MovementWndStateBuilder::BuildForChatTargetButton(const LayoutKeys& k) {
    // Unlike the bubble and the chat input, each fade falls back to the constant by itself: 450 in
    // and 0 out gives 450 and 600.
    mStates.push_back(std::make_unique<MovementWndFadeIn>(
        Velocity(k.CHAT_TARGET_BUTTON_FADE_IN_VELOCITY, kWindowFadeVelocity),
        k.CHAT_TARGET_BUTTON_FADE_IN_START_ALPHA, k.CHAT_TARGET_BUTTON_FADE_IN_END_ALPHA));
    mStates.push_back(std::make_unique<MovementWndHolding>(k.CHAT_TARGET_BUTTON_HOLD_TIME));
    mStates.push_back(std::make_unique<MovementWndFadeOut>(
        Velocity(k.CHAT_TARGET_BUTTON_FADE_OUT_VELOCITY, kWindowFadeVelocity),
        k.CHAT_TARGET_BUTTON_FADE_OUT_START_ALPHA, k.CHAT_TARGET_BUTTON_FADE_OUT_END_ALPHA));
    Init();
}

void MovementWndStateBuilder::BuildForPetMessageWnd(float fadeVelocity) {
    // One checked velocity serves both directions, so a configured 0 gives 600 for the fade in and
    // the fade out.
    const float velocity = Velocity(fadeVelocity, kWindowFadeVelocity);
    mStates.push_back(std::make_unique<MovementWndFadeIn>(velocity, 0.0f, 100.0f));
    mStates.push_back(std::make_unique<MovementWndHolding>(kHoldForEver));
    mStates.push_back(std::make_unique<MovementWndFadeOut>(velocity, 100.0f, 0.0f));
    Init();
}

void MovementWndStateBuilder::Init() {
    for (auto& state : mStates) {
        state->Init(mOwner, this);
    }
    mCurrent = 0;
}

MovementWndState* MovementWndStateBuilder::GetCurrentState() const {
    // Next counts on without a check, so after the last of four steps mCurrent is 4 and the result
    // is null; an empty list gives null from the start.
    return mCurrent < mStates.size() ? mStates[mCurrent].get() : nullptr;
}

template <typename State>
void MovementWndStateBuilder::JumpToLast() {
    // The index is unsigned, so the test comes before the decrement: four steps give 3, 2, 1, 0
    // and an empty list ends at once. Without a match mCurrent keeps its value.
    for (size_t i = mStates.size(); i-- > 0;) {
        if (dynamic_cast<State*>(mStates[i].get())) {
            mCurrent = i;
            return;
        }
    }
}

void MovementWndStateBuilder::JumpToFadeIn() {
    JumpToLast<MovementWndFadeIn>();
}

void MovementWndStateBuilder::JumpToFadeOut() {
    JumpToLast<MovementWndFadeOut>();
}

void MovementWndStateBuilder::ResetHolding() {
    for (auto& state : mStates) {
        if (auto* holding = dynamic_cast<MovementWndHolding*>(state.get())) {
            holding->mElapsed = 0;
        }
    }
}

void MovementWndStateBuilder::SetHoldingTime(int32_t ms) {
    for (auto& state : mStates) {
        if (auto* holding = dynamic_cast<MovementWndHolding*>(state.get())) {
            // mElapsed stays as it is: after 4000 ms of holding, a new time of 6000 leaves 2000 to
            // go.
            holding->mHoldTime = ms;
        }
    }
}

void MovementWndStateBuilder::SetMovingLength(float length) {
    if (mCurrent >= mStates.size()) {
        return;
    }
    const bool fadingOut = dynamic_cast<MovementWndFadeOut*>(mStates[mCurrent].get()) != nullptr;
    for (size_t i = 0; i < mStates.size(); ++i) {
        auto* moving = dynamic_cast<MovementWndMoving*>(mStates[i].get());
        if (!moving) {
            continue;
        }
        // The old length must be compared before SetLength overwrites it. In the bubble's list
        // (fade in 0, moving 1, holding 2, fade out 3) a new length at step 2 goes back to 1; at
        // step 0 the rise is still to come, and at step 3 the window goes on fading.
        if (length != static_cast<float>(moving->GetLength()) && i < mCurrent && !fadingOut) {
            mCurrent = i;
        }
        moving->SetLength(length);
    }
}

}  // namespace tavlin

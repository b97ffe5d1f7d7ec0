#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "library/client/desktop/MovementWndState.h"

namespace tavlin {

struct LayoutKeys;

// The steps of one floating window's movement and the step that is current. A window builds one
// of the four ready-made lists once, then drives GetCurrentState from its per-frame task; no
// current step means the movement is over. Velocities of 0 or less in the options take their
// defaults, so that no step waits for ever.
class MovementWndStateBuilder {
public:
    explicit MovementWndStateBuilder(MovementWndBase* owner) : mOwner(owner) {}

    // The lists with the process's options.
    void BuildForBubbleWnd();
    void BuildForChatInputWnd();
    void BuildForChatTargetButton();
    // Reads "PET_MSG_FADE_IN_VELOCITY" again at every call.
    void BuildForPetMessageWnd();

    void BuildForBubbleWnd(const LayoutKeys& keys, float maxMovingLength);
    void BuildForChatInputWnd(const LayoutKeys& keys);
    void BuildForChatTargetButton(const LayoutKeys& keys);
    void BuildForPetMessageWnd(float fadeVelocity);

    // Hands owner and builder to every step; the first step becomes current.
    void Init();
    MovementWndState* GetCurrentState() const;
    // The last fade in (out) of the list becomes current, its fields untouched.
    void JumpToFadeIn();
    void JumpToFadeOut();
    // Restarts every hold; the current step stays.
    void ResetHolding();
    // Sets every hold's time; what was held already counts.
    void SetHoldingTime(int32_t ms);
    // Sets how far the window rises; during a hold the rise resumes. Nothing once the movement is over.
    void SetMovingLength(float length);
    void Next() { ++mCurrent; }

private:
    template <typename State>
    void JumpToLast();

    std::vector<std::unique_ptr<MovementWndState>> mStates;
    size_t mCurrent = 0;
    MovementWndBase* mOwner;
};

}  // namespace tavlin

#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "library/client/resource/AnimationPlayItem.h"
#include "library/client/resource/AnimationPlayer.h"

namespace tavlin {

class AnimationObject;
class AnimationTarget;
class RoleModelOwner;

// A figure's animation driver.
class AnimationImpl {
public:
    virtual ~AnimationImpl() = default;
    virtual void Update(uint32_t elapsed) = 0;
    virtual void Play(AnimationPlayRequest request) = 0;
    virtual bool IsPlaying() const = 0;
    virtual std::string GetAnimationName() const = 0;
    virtual uint32_t GetElapsed() const = 0;
    // Poses the figure as an update by `elapsed` would, without going on; false when that update would
    // do more than pose it (an animation starts, ends or blends) or the driver cannot tell.
    virtual bool PoseAfter(uint32_t) { return false; }
};

// Turns play requests into queued objects: a request waits behind what plays and then starts as one
// sequence, each item blending from the last motion played to its end when it has a blend time. The
// player's events reach the sprite as notification 19 + event (19 started, 21 stopped, 22 one
// animation ended, 24 all queued animations finished) with the animation's name.
class AnimationPlayerImpl : public AnimationImpl, public AnimationPlayerListener {
public:
    AnimationPlayerImpl(RoleModelOwner* sprite, AnimationTarget* roleModel);
    ~AnimationPlayerImpl() override;

    void Update(uint32_t elapsed) override;
    void Play(AnimationPlayRequest request) override;
    bool IsPlaying() const override;
    std::string GetAnimationName() const override;
    uint32_t GetElapsed() const override;
    bool PoseAfter(uint32_t elapsed) override { return mPlayer && mPlayer->PoseAfter(elapsed); }
    void OnAnimationEvent(int32_t code, const std::string& name) override;

private:
    std::unique_ptr<AnimationObject> MakeAnimationObject(std::unique_ptr<AnimationPlayItem> item);
    // The pending objects, as one sequence, become the player's current object.
    void StartPending();

    RoleModelOwner* mSprite;
    AnimationTarget* mRoleModel;
    std::unique_ptr<AnimationPlayQueue> mQueue;
    std::unique_ptr<AnimationPlayer> mPlayer;
};

}  // namespace tavlin

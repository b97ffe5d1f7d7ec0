#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace tavlin {

class AnimationObject;

// Told of the player's events: 0 a 3D animation started, 2 the current object was stopped, 3 an
// object reached its end, 5 the current object finished and was deleted.
class AnimationPlayerListener {
public:
    virtual ~AnimationPlayerListener() = default;
    virtual void OnAnimationEvent(int32_t code, const std::string& name) = 0;
};

// Plays one current object at a time. A listener may start, stop or replace objects from within an
// event: an object stopped while it is being advanced is deleted once its advance returns.
class AnimationPlayer {
public:
    explicit AnimationPlayer(AnimationPlayerListener* listener);
    ~AnimationPlayer();
    AnimationPlayer(const AnimationPlayer&) = delete;
    AnimationPlayer& operator=(const AnimationPlayer&) = delete;

    // Replaces the current object.
    void SetAnimation(std::unique_ptr<AnimationObject> object);
    bool IsEnd() const;
    std::string GetAnimationName() const;
    const AnimationObject* GetCurrent() const { return mCurrent.get(); }
    void Update(uint32_t elapsed);
    // The current object's AnimationObject::PoseAfter; false without one.
    bool PoseAfter(uint32_t elapsed);
    // Event 2, then the current object is deleted.
    void Stop();
    // Deletes the current object without an event.
    void Clear();
    void OnObjectEvent(int32_t code, const AnimationObject& object);

private:
    void Retire(std::unique_ptr<AnimationObject> object);

    std::unique_ptr<AnimationObject> mCurrent;
    AnimationPlayerListener* mListener;
    bool mTicking = false;
    std::vector<std::unique_ptr<AnimationObject>> mRetired;  // stopped during their own advance
};

// The driver's history and waiting objects.
struct AnimationPlayQueue {
    std::vector<std::string> played;  // 3D animations that reached their end, in order
    std::deque<std::unique_ptr<AnimationObject>> pending;
};

}  // namespace tavlin

#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tavlin {

class AnimationPlayItem;
class AnimationPlayer;
class AnimationTarget;
class Model2d;
struct AnimationPlayQueue;

// A playable object that an animation player advances every tick. Times are milliseconds as the
// sprite update hands them down. Codes sent to the player: 0 a 3D animation started, 3 an object
// reached its end (other codes are the object's type and are dropped by the player).
class AnimationObject {
public:
    AnimationObject() = default;
    virtual ~AnimationObject() = default;
    AnimationObject(const AnimationObject&) = delete;
    AnimationObject& operator=(const AnimationObject&) = delete;

    virtual bool IsEnd() const = 0;
    virtual std::string GetName() const = 0;
    virtual uint32_t GetElapsed() const = 0;
    virtual void Reset() = 0;
    virtual void SetPlayer(AnimationPlayer* player) { mPlayer = player; }
    virtual void Update(uint32_t elapsed) = 0;
    virtual int32_t GetType() const = 0;

    // Update, then the type to the player once ended.
    void Tick(uint32_t elapsed);
    // Poses the figure as one update by `elapsed` would, without going on; false when that update would
    // do more (start, end, blend) or the object cannot tell.
    virtual bool PoseAfter(uint32_t) { return false; }

protected:
    void Notify(int32_t code);

private:
    AnimationPlayer* mPlayer = nullptr;
};

// A strip of frames of a 2D model, one frame per frame duration (remainders dropped).
class AnimationObject2d : public AnimationObject {
public:
    AnimationObject2d(std::shared_ptr<Model2d> model, int32_t frameCount, uint32_t frameDuration);

    bool IsEnd() const override { return mFrame >= mFrameCount; }
    std::string GetName() const override;
    uint32_t GetElapsed() const override { return mTimeInFrame; }
    void Reset() override;
    void Update(uint32_t elapsed) override;
    int32_t GetType() const override { return 3; }

private:
    std::shared_ptr<Model2d> mModel;
    int32_t mFrameCount;
    int32_t mFrame = 0;
    uint32_t mFrameDuration;
    uint32_t mTimeInFrame = 0;
};

// One skeletal animation of a figure, advanced by speed x elapsed ticks (whole clock periods as
// one-period updates); it ends once its time passes the animation's length.
class AnimationObject3d : public AnimationObject {
public:
    AnimationObject3d(AnimationTarget* roleModel, std::unique_ptr<AnimationPlayItem> item);
    ~AnimationObject3d() override;

    bool IsEnd() const override;
    std::string GetName() const override;
    uint32_t GetElapsed() const override { return mElapsed; }
    void Reset() override;
    void Update(uint32_t elapsed) override;
    bool PoseAfter(uint32_t elapsed) override;
    int32_t GetType() const override { return 3; }

private:
    AnimationTarget* mRoleModel;
    std::unique_ptr<AnimationPlayItem> mItem;
    uint32_t mElapsed = 0;
    bool mFirst = true;
};

// Moves the figure from the last pose of the motion played before into the first pose of the next
// over the blend time; with no motion played before it ends at once.
class AnimationBlendObject : public AnimationObject {
public:
    AnimationBlendObject(uint32_t duration, std::string toName, AnimationTarget* roleModel,
                         AnimationPlayQueue* queue);

    bool IsEnd() const override { return mElapsed >= mDuration; }
    std::string GetName() const override { return mDisplayName; }
    uint32_t GetElapsed() const override { return mElapsed; }
    void Reset() override;
    void Update(uint32_t elapsed) override;
    int32_t GetType() const override { return 8; }

private:
    uint32_t mDuration;
    uint32_t mElapsed = 0;
    std::string mFromName;
    std::string mToName;
    std::string mDisplayName;
    bool mStarted = false;
    AnimationTarget* mRoleModel;
    AnimationPlayQueue* mQueue;
};

// Children played one after another; the next child starts on the update after one ends.
class CompositeAnimation : public AnimationObject {
public:
    void Add(std::unique_ptr<AnimationObject> child);

    bool IsEnd() const override { return mIndex >= mChildren.size(); }
    std::string GetName() const override;
    uint32_t GetElapsed() const override;
    void Reset() override;
    void SetPlayer(AnimationPlayer* player) override;
    void Update(uint32_t elapsed) override;
    // The current child's, while it would not end.
    bool PoseAfter(uint32_t elapsed) override;
    int32_t GetType() const override { return 4; }

private:
    // The child at the index, or the last once ended; null without children.
    const AnimationObject* Shown() const;

    std::vector<std::unique_ptr<AnimationObject>> mChildren;
    size_t mIndex = 0;
};

// Plays its child count times; count 0 repeats for ever.
class RepeatedAnimDeco : public AnimationObject {
public:
    RepeatedAnimDeco(std::unique_ptr<AnimationObject> child, int32_t count);

    bool IsEnd() const override { return !mEndless && mRemaining <= 0; }
    std::string GetName() const override { return mChild->GetName(); }
    uint32_t GetElapsed() const override { return mChild->GetElapsed(); }
    void Reset() override;
    void SetPlayer(AnimationPlayer* player) override;
    void Update(uint32_t elapsed) override;
    // The child's, while it would not end.
    bool PoseAfter(uint32_t elapsed) override { return !IsEnd() && mChild->PoseAfter(elapsed); }
    int32_t GetType() const override { return 7; }

private:
    std::unique_ptr<AnimationObject> mChild;
    int32_t mCount;
    int32_t mRemaining;
    bool mEndless;
};

}  // namespace tavlin

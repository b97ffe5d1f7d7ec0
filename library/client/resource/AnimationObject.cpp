/*
 * Implements the playable objects: frame strips, skeletal motions, blends between motions, and the
 * sequence and repeat wrappers that drive other objects. Time enters through Tick, which runs
 * Update and then reports the end; wrappers tick their children the same way, so events from
 * nested objects reach the one player handed down by SetPlayer. Blends learn what to start from
 * through the play queue's history, which they share with the driver.
 */
#include "library/client/resource/AnimationObject.h"

#include "library/client/resource/AnimationPlayItem.h"
#include "library/client/resource/AnimationPlayer.h"
#include "library/client/resource/Model2d.h"
#include "library/client/resource/RoleModelOwner.h"
#include "library/common/ClientClock.h"
#include "library/common/Helper.h"

namespace tavlin {

namespace {

// The animation time `elapsed` milliseconds move a motion on at `speed`, each update's product
// truncated: whole clock periods count as that many updates of one period, so that a loop that slept
// through ticks moves the motion as far as the ticks would have, however the time came.
uint32_t ScaledTime(float speed, uint32_t elapsed) {
    const auto scale = [speed](uint32_t ms) { return static_cast<uint32_t>(speed * static_cast<float>(ms)); };
    const ClientClock* clock = Helper::GetClock();
    const uint32_t period = clock ? clock->GetPeriod() : 0;
    // Only a whole multiple of the period above one period is split up; other spans are scaled in
    // one go.
    if (period == 0 || elapsed <= period || elapsed % period != 0) return scale(elapsed);
    // With speed 0.5, period 33 and elapsed 99 this gives 3 * 16 = 48, as three single updates
    // would, where scaling 99 at once would give 49.
    return elapsed / period * scale(period);
}

}  // namespace

void AnimationObject::Tick(uint32_t elapsed) {
    Update(elapsed);
    // The type doubles as the event code, so the end of a 2D or 3D object goes out as 3, while the
    // types of sequences, repeats and blends are filtered out by the player.
    if (IsEnd()) Notify(GetType());
}

void AnimationObject::Notify(int32_t code) {
    if (mPlayer) mPlayer->OnObjectEvent(code, *this);
}

// ---- 2D ----

AnimationObject2d::AnimationObject2d(std::shared_ptr<Model2d> model, int32_t frameCount, uint32_t frameDuration)
    : mModel(std::move(model)), mFrameCount(frameCount), mFrameDuration(frameDuration) {}

std::string AnimationObject2d::GetName() const { return mModel ? mModel->GetName() : std::string(); }

void AnimationObject2d::Reset() {
    mFrame = 0;
    mTimeInFrame = 0;
    if (mModel) mModel->SetImageCount(mFrameCount);
}

void AnimationObject2d::Update(uint32_t elapsed) {
    if (IsEnd()) return;
    mTimeInFrame += elapsed;
    // At most one frame passes per update: with a duration of 100, an update of 250 moves on one
    // frame and starts the next at time 0.
    if (mTimeInFrame < mFrameDuration) return;
    mTimeInFrame = 0;
    if (mModel) mModel->NextFrame();
    ++mFrame;
}

// ---- 3D ----

AnimationObject3d::AnimationObject3d(AnimationTarget* roleModel, std::unique_ptr<AnimationPlayItem> item)
    : mRoleModel(roleModel), mItem(std::move(item)) {}

AnimationObject3d::~AnimationObject3d() = default;

// The comparison is strict, so a time equal to the length still plays and the final pose can be
// shown: with length 1000 the motion ends at 1001.
bool AnimationObject3d::IsEnd() const { return mRoleModel->GetAnimationLength(mItem->name) < mElapsed; }

std::string AnimationObject3d::GetName() const { return mItem->name; }

void AnimationObject3d::Reset() {
    mElapsed = 0;
    mFirst = true;
}

void AnimationObject3d::Update(uint32_t elapsed) {
    // The start is reported from the first update and not from Reset, so resetting a waiting
    // motion sends nothing, and each repeat reports its own start.
    if (mFirst) {
        Notify(0);
        mFirst = false;
    }
    mElapsed += ScaledTime(mItem->speed, elapsed);
    // The update that passes the end applies no pose; the figure keeps the one it had.
    if (!IsEnd()) mRoleModel->ApplyAnimation(mElapsed, mItem->name, 1.0f);
}

bool AnimationObject3d::PoseAfter(uint32_t elapsed) {
    const uint32_t time = mElapsed + ScaledTime(mItem->speed, elapsed);
    // Makes the same end test as IsEnd on the time an update would reach. mElapsed stays as it is,
    // so the next Update counts from the old time.
    if (mFirst || mRoleModel->GetAnimationLength(mItem->name) < time) return false;
    mRoleModel->ApplyAnimation(time, mItem->name, 1.0f);
    return true;
}

// ---- blend ----

AnimationBlendObject::AnimationBlendObject(uint32_t duration, std::string toName, AnimationTarget* roleModel,
                                           AnimationPlayQueue* queue)
    : mDuration(duration), mToName(std::move(toName)), mRoleModel(roleModel), mQueue(queue) {}

void AnimationBlendObject::Reset() {
    mElapsed = 0;
    mStarted = false;
    mDisplayName.clear();
}

void AnimationBlendObject::Update(uint32_t elapsed) {
    if (IsEnd()) return;
    if (!mStarted) {
        mStarted = true;
        // Looked up at the first update and not at construction, because motions queued ahead of
        // this blend may still have been playing when it was made.
        mFromName = mQueue->played.empty() ? std::string() : mQueue->played.back();
        mDisplayName = "Blend " + mFromName + " To " + mToName;
    }
    if (mFromName.empty()) {
        // Nothing to blend from: the blend counts as over without touching the pose.
        mElapsed = mDuration;
        return;
    }
    mElapsed += elapsed;
    float weight = 1.0f;
    if (!IsEnd()) {
        // With a duration of 200 and updates of 50 the weights are 0.25, 0.5 and 0.75; the fourth
        // update reaches the end and applies only the new motion, at 1.
        weight = static_cast<float>(mElapsed) / static_cast<float>(mDuration);
        // The old motion's last pose is laid down at full weight first, then the new motion's
        // first pose follows at the blend weight.
        mRoleModel->ApplyAnimation(mRoleModel->GetAnimationLength(mFromName), mFromName, 1.0f);
    }
    mRoleModel->ApplyAnimation(0, mToName, weight);
}

// ---- sequence ----

void CompositeAnimation::Add(std::unique_ptr<AnimationObject> child) { mChildren.push_back(std::move(child)); }

const AnimationObject* CompositeAnimation::Shown() const {
    if (mChildren.empty()) return nullptr;
    // Once ended, the index is past the last child, so the last one answers; the player still asks
    // for the name when it reports the finish.
    return IsEnd() ? mChildren.back().get() : mChildren[mIndex].get();
}

std::string CompositeAnimation::GetName() const {
    const AnimationObject* shown = Shown();
    return shown ? shown->GetName() : std::string();
}

uint32_t CompositeAnimation::GetElapsed() const {
    const AnimationObject* shown = Shown();
    return shown ? shown->GetElapsed() : 0;
}

void CompositeAnimation::Reset() {
    mIndex = 0;
    for (auto& child : mChildren) child->Reset();
}

void CompositeAnimation::SetPlayer(AnimationPlayer* player) {
    AnimationObject::SetPlayer(player);
    // Reaches only children already added, so Add must come before the sequence is given to a
    // player.
    for (auto& child : mChildren) child->SetPlayer(player);
}

void CompositeAnimation::Update(uint32_t elapsed) {
    if (IsEnd()) return;
    AnimationObject& child = *mChildren[mIndex];
    child.Tick(elapsed);
    // Time the child did not need is not passed on to the next one.
    if (child.IsEnd()) ++mIndex;
}

bool CompositeAnimation::PoseAfter(uint32_t elapsed) {
    return !IsEnd() && mChildren[mIndex]->PoseAfter(elapsed);
}

// ---- repeat ----

RepeatedAnimDeco::RepeatedAnimDeco(std::unique_ptr<AnimationObject> child, int32_t count)
    : mChild(std::move(child)), mCount(count), mRemaining(count), mEndless(count == 0) {}

void RepeatedAnimDeco::Reset() {
    mRemaining = mCount;
    mChild->Reset();
}

void RepeatedAnimDeco::SetPlayer(AnimationPlayer* player) {
    AnimationObject::SetPlayer(player);
    mChild->SetPlayer(player);
}

void RepeatedAnimDeco::Update(uint32_t elapsed) {
    if (IsEnd()) return;
    mChild->Tick(elapsed);
    if (mChild->IsEnd()) {
        if (mEndless) {
            mChild->Reset();
        } else if (--mRemaining > 0) {
            mChild->Reset();
        }
    }
    if (!IsEnd()) Notify(6);
}

}  // namespace tavlin

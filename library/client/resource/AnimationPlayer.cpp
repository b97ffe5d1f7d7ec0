/*
 * Advances one current object and passes its events to the listener. The listener is called in the
 * middle of a tick and may stop or replace the very object being ticked, so objects taken off then
 * are parked in mRetired until the outermost Update has finished with them.
 */
#include "library/client/resource/AnimationPlayer.h"

#include "library/client/resource/AnimationObject.h"

namespace tavlin {

AnimationPlayer::AnimationPlayer(AnimationPlayerListener* listener) : mListener(listener) {}

AnimationPlayer::~AnimationPlayer() = default;

void AnimationPlayer::SetAnimation(std::unique_ptr<AnimationObject> object) {
    Retire(std::move(mCurrent));
    mCurrent = std::move(object);
    if (mCurrent) mCurrent->SetPlayer(this);
}

bool AnimationPlayer::IsEnd() const { return !mCurrent || mCurrent->IsEnd(); }

std::string AnimationPlayer::GetAnimationName() const { return mCurrent ? mCurrent->GetName() : std::string(); }

void AnimationPlayer::Update(uint32_t elapsed) {
    if (!mCurrent) return;
    AnimationObject* ticked = mCurrent.get();
    // A listener may advance the player again from within; only the outermost advance frees.
    const bool outer = !mTicking;
    mTicking = true;
    ticked->Tick(elapsed);
    if (outer) {
        mTicking = false;
        mRetired.clear();
    }
    // The pointer is compared first: if a listener swapped the object, the ticked one may already
    // be freed by the clear above and must not be read.
    if (mCurrent.get() != ticked || !ticked->IsEnd()) return;
    // Off the player before the listener hears of it, so that it may start the next at once.
    std::unique_ptr<AnimationObject> finished = std::move(mCurrent);
    if (mListener) mListener->OnAnimationEvent(5, finished->GetName());
}

bool AnimationPlayer::PoseAfter(uint32_t elapsed) {
    return mCurrent && !mCurrent->IsEnd() && mCurrent->PoseAfter(elapsed);
}

void AnimationPlayer::Stop() {
    if (!mCurrent) return;
    // Taken off before the event, so a listener may set a new object from within it without having
    // that one stopped too.
    std::unique_ptr<AnimationObject> stopped = std::move(mCurrent);
    if (mListener) mListener->OnAnimationEvent(2, stopped->GetName());
    Retire(std::move(stopped));
}

void AnimationPlayer::Clear() { Retire(std::move(mCurrent)); }

void AnimationPlayer::OnObjectEvent(int32_t code, const AnimationObject& object) {
    if ((code == 0 || code == 3) && mListener) mListener->OnAnimationEvent(code, object.GetName());
}

void AnimationPlayer::Retire(std::unique_ptr<AnimationObject> object) {
    // Outside a tick nothing is parked, and the object dies with this parameter.
    if (object && mTicking) mRetired.push_back(std::move(object));
}

}  // namespace tavlin

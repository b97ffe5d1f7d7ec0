/*
 * Drives a figure's animations from play requests. Play turns items into objects on the pending
 * queue, StartPending merges the queue into one sequence for the player, and Update advances the
 * player and starts the next sequence when it falls idle. Events come back through
 * OnAnimationEvent, which keeps the history that blends read and notifies the sprite. Queue and
 * player exist only from the first Play on.
 */
#include "library/client/resource/AnimationPlayerImpl.h"

#include "library/client/resource/AnimationObject.h"
#include "library/client/resource/RoleModelOwner.h"

namespace tavlin {

namespace {
constexpr size_t kPlayedKept = 16;
}

AnimationPlayerImpl::AnimationPlayerImpl(RoleModelOwner* sprite, AnimationTarget* roleModel)
    : mSprite(sprite), mRoleModel(roleModel) {}

AnimationPlayerImpl::~AnimationPlayerImpl() = default;

void AnimationPlayerImpl::Update(uint32_t elapsed) {
    if (!mPlayer) return;
    mPlayer->Update(elapsed);
    // Checked after the player's update, since a listener may have queued or started something
    // during it.
    if (mPlayer->IsEnd()) StartPending();
}

void AnimationPlayerImpl::Play(AnimationPlayRequest request) {
    if (!mPlayer) {
        mQueue = std::make_unique<AnimationPlayQueue>();
        mPlayer = std::make_unique<AnimationPlayer>(this);
    }
    if (request.replace) {
        // History and queue are emptied ahead of Stop, whose event may make the listener call Play
        // again; what that call adds must survive.
        mQueue->played.clear();
        mQueue->pending.clear();
        mPlayer->Stop();
    }
    for (auto& item : request.items) {
        if (item) mQueue->pending.push_back(MakeAnimationObject(std::move(item)));
    }
    // While something plays, the new objects just wait for Update to start them.
    if (mPlayer->IsEnd()) StartPending();
}

bool AnimationPlayerImpl::IsPlaying() const { return mPlayer && !mPlayer->IsEnd(); }

std::string AnimationPlayerImpl::GetAnimationName() const {
    return mPlayer ? mPlayer->GetAnimationName() : std::string();
}

uint32_t AnimationPlayerImpl::GetElapsed() const {
    const AnimationObject* current = mPlayer ? mPlayer->GetCurrent() : nullptr;
    return current ? current->GetElapsed() : 0;
}

void AnimationPlayerImpl::OnAnimationEvent(int32_t code, const std::string& name) {
    if (code == 3) {
        // Only the last motion is ever asked for; the history stays short.
        if (mQueue->played.size() >= kPlayedKept) mQueue->played.erase(mQueue->played.begin());
        // The seventeenth name pushes out the first.
        mQueue->played.push_back(name);
    }
    std::string argument = name;
    mSprite->NotifyListener(code + 19, &argument);
}

std::unique_ptr<AnimationObject> AnimationPlayerImpl::MakeAnimationObject(std::unique_ptr<AnimationPlayItem> item) {
    const int32_t blendTime = item->blendTime;
    // Copied before the item moves into the motion, because the blend needs the name as well.
    std::string name = item->name;
    auto motion = std::make_unique<AnimationObject3d>(mRoleModel, std::move(item));
    if (blendTime <= 0) return motion;
    auto sequence = std::make_unique<CompositeAnimation>();
    sequence->Add(std::make_unique<AnimationBlendObject>(static_cast<uint32_t>(blendTime), std::move(name),
                                                         mRoleModel, mQueue.get()));
    sequence->Add(std::move(motion));
    return sequence;
}

void AnimationPlayerImpl::StartPending() {
    if (mQueue->pending.empty()) return;
    auto sequence = std::make_unique<CompositeAnimation>();
    // Takes everything waiting, so requests that arrive later form a sequence of their own.
    while (!mQueue->pending.empty()) {
        sequence->Add(std::move(mQueue->pending.front()));
        mQueue->pending.pop_front();
    }
    mPlayer->SetAnimation(std::move(sequence));
}

}  // namespace tavlin

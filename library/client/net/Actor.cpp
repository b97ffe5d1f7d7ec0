/*
 * Ties an actor to its channel through two pointers under one lock. Close drops only the send
 * target, while the open channel stays known until DetachChannel, which is how IsClosing sees a
 * close still in progress.
 */
#include "library/client/net/Actor.h"

namespace tavlin {

int32_t Actor::Send(ACE_Message_Block* frame) {
    std::lock_guard<std::mutex> lock(mChannelLock);
    if (mChannel == nullptr || frame == nullptr) {
        return -1;
    }
    return mChannel->Send(frame);
}

void Actor::Close() {
    std::lock_guard<std::mutex> lock(mChannelLock);
    Channel* channel = mChannel;
    mChannel = nullptr;
    if (channel != nullptr) {
        channel->Destroy();
    }
}

void Actor::SetChannel(Channel* channel) {
    std::lock_guard<std::mutex> lock(mChannelLock);
    mChannel = channel;
    mOpenChannel = channel;
}

void Actor::DetachChannel(Channel* channel) {
    std::lock_guard<std::mutex> lock(mChannelLock);
    if (mChannel == channel) {
        mChannel = nullptr;
    }
    if (mOpenChannel == channel) {
        mOpenChannel = nullptr;
    }
}

void Actor::AbortOpenChannel() {
    Channel* channel = nullptr;
    {
        std::lock_guard<std::mutex> lock(mChannelLock);
        // The pointer is copied and the lock let go before Abort, because aborting can lead back
        // to DetachChannel, which takes this same non-recursive lock.
        channel = mOpenChannel;
    }
    // Only the network thread deletes channels, and this runs on it.
    if (channel != nullptr) {
        channel->Abort();
    }
}

bool Actor::IsClosing() {
    std::lock_guard<std::mutex> lock(mChannelLock);
    return mChannel == nullptr && mOpenChannel != nullptr;
}

}  // namespace tavlin

/*
 * Keeps a locked list of channels it does not own and can close them all. The list is shared, so a
 * channel that outlives the manager still removes itself from a valid, by then emptied, list.
 * Removing an unlisted channel changes nothing.
 */
#include "library/client/net/ChannelManager.h"

#include <algorithm>

#include "library/client/net/Actor.h"

namespace tavlin {

void ChannelList::Remove(Channel* channel) {
    std::lock_guard<std::recursive_mutex> lock(mLock);
    const auto at = std::find(mChannels.begin(), mChannels.end(), channel);
    if (at != mChannels.end()) {
        mChannels.erase(at);
    }
}

ChannelManager::~ChannelManager() {
    std::lock_guard<std::recursive_mutex> lock(mList->mLock);
    mList->mChannels.clear();
}

std::shared_ptr<ChannelList> ChannelManager::Add(Channel* channel) {
    std::lock_guard<std::recursive_mutex> lock(mList->mLock);
    std::vector<Channel*>& channels = mList->mChannels;
    if (channel != nullptr && std::find(channels.begin(), channels.end(), channel) == channels.end()) {
        channels.push_back(channel);
    }
    return mList;
}

void ChannelManager::Remove(Channel* channel) { mList->Remove(channel); }

int32_t ChannelManager::GetCount() {
    std::lock_guard<std::recursive_mutex> lock(mList->mLock);
    return static_cast<int32_t>(mList->mChannels.size());
}

void ChannelManager::DestroyAll() {
    std::lock_guard<std::recursive_mutex> lock(mList->mLock);
    std::vector<Channel*>& channels = mList->mChannels;
    while (!channels.empty()) {
        Channel* channel = channels.front();
        // Erased before Reset, which may call Remove for the same channel; no iterator is held
        // across these calls, so the list may change meanwhile.
        channels.erase(channels.begin());
        channel->Reset();
        channel->Destroy();
    }
}

}  // namespace tavlin

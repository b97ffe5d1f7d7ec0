#include "library/client/net/ChannelManager.h"

#include <algorithm>

#include "library/client/net/Actor.h"

namespace tavlin {

ChannelManager::~ChannelManager() {
    std::lock_guard<std::recursive_mutex> lock(mLock);
    mChannels.clear();
}

void ChannelManager::Add(Channel* channel) {
    std::lock_guard<std::recursive_mutex> lock(mLock);
    if (channel != nullptr && std::find(mChannels.begin(), mChannels.end(), channel) == mChannels.end()) {
        mChannels.push_back(channel);
    }
}

void ChannelManager::Remove(Channel* channel) {
    std::lock_guard<std::recursive_mutex> lock(mLock);
    const auto at = std::find(mChannels.begin(), mChannels.end(), channel);
    if (at != mChannels.end()) {
        mChannels.erase(at);
    }
}

int32_t ChannelManager::GetCount() {
    std::lock_guard<std::recursive_mutex> lock(mLock);
    return static_cast<int32_t>(mChannels.size());
}

void ChannelManager::DestroyAll() {
    std::lock_guard<std::recursive_mutex> lock(mLock);
    while (!mChannels.empty()) {
        Channel* channel = mChannels.front();
        mChannels.erase(mChannels.begin());
        channel->Reset();
        channel->Destroy();
    }
}

}  // namespace tavlin

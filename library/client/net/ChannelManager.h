#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

namespace tavlin {

class Channel;

// A registry of open channels (not owned), each listed once. Every operation takes the registry's
// recursive lock, so a channel may leave it from its own reset while DestroyAll runs. A channel
// that registered itself must end, or be taken out, before the registry goes.
class ChannelManager {
public:
    ChannelManager() = default;
    // Empties the list without touching the channels.
    ~ChannelManager();

    ChannelManager(const ChannelManager&) = delete;
    ChannelManager& operator=(const ChannelManager&) = delete;

    // Appends a channel that is not listed yet.
    void Add(Channel* channel);
    // Takes the channel out when it is listed.
    void Remove(Channel* channel);
    int32_t GetCount();
    // Takes each channel out, detaches it (Reset) and asks it to close (Destroy).
    void DestroyAll();

private:
    std::recursive_mutex mLock;
    std::vector<Channel*> mChannels;
};

}  // namespace tavlin

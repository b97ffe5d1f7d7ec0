#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace tavlin {

class Channel;

// The list behind a channel manager. The manager and every channel it lists hold it, so a channel
// that outlives its manager still leaves the list safely.
class ChannelList {
public:
    // Takes the channel out when it is listed.
    void Remove(Channel* channel);

private:
    friend class ChannelManager;
    std::recursive_mutex mLock;
    std::vector<Channel*> mChannels;
};

// A registry of open channels (not owned), each listed once. Every operation takes the registry's
// recursive lock, so a channel may leave it from its own reset while DestroyAll runs. A channel
// keeps the list it joined, so it may end after the registry.
class ChannelManager {
public:
    ChannelManager() = default;
    // Empties the list without touching the channels.
    ~ChannelManager();

    ChannelManager(const ChannelManager&) = delete;
    ChannelManager& operator=(const ChannelManager&) = delete;

    // Appends a channel that is not listed yet; the channel keeps the list to leave it.
    std::shared_ptr<ChannelList> Add(Channel* channel);
    // Takes the channel out when it is listed.
    void Remove(Channel* channel);
    int32_t GetCount();
    // Takes each channel out, detaches it (Reset) and asks it to close (Destroy).
    void DestroyAll();

private:
    std::shared_ptr<ChannelList> mList = std::make_shared<ChannelList>();
};

}  // namespace tavlin

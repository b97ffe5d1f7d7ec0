#pragma once

#include <cstdint>
#include <mutex>

class ACE_Message_Block;

namespace tavlin {

// One TCP connection as its actor drives it. Send and Destroy run on the main thread.
class Channel {
public:
    virtual ~Channel() = default;
    // Starts writing a frame (the caller keeps its reference); 0, or -1 when refused.
    virtual int32_t Send(ACE_Message_Block* frame) = 0;
    // Closes: waits for the writes in flight, half-closes, and goes away when the peer has closed.
    virtual void Destroy() = 0;
    // Detaches from the actor, which gets its one OnClose.
    virtual void Reset() = 0;
    virtual int32_t GetPendingWrites() = 0;
    // Network thread only: closes at once, dropping unwritten frames.
    virtual void Abort() = 0;
};

// The party a channel reports to. Notices arrive on the network thread.
class Actor {
public:
    virtual ~Actor() = default;
    // Hands a frame to the current channel; -1 when there is none or the frame is null.
    virtual int32_t Send(ACE_Message_Block* frame);
    // Forgets the current channel and asks it to close.
    virtual void Close();
    // A received body; the actor takes its own reference when it keeps it.
    virtual void OnRead(ACE_Message_Block* body) = 0;
    virtual void OnClose() {}
    virtual void OnOpen() {}
    virtual void OnConnectFailed() {}

    // The channel that opened for this actor: the send target until Close or its reset.
    void SetChannel(Channel* channel);
    // At the channel's reset: forgets it wherever it is still held.
    void DetachChannel(Channel* channel);
    // Network thread: closes the channel reporting to this actor at once.
    void AbortOpenChannel();
    // True while a channel closed by Close still waits for its peer.
    bool IsClosing();

private:
    std::mutex mChannelLock;  // the main thread uses a channel only while holding it
    Channel* mChannel = nullptr;
    Channel* mOpenChannel = nullptr;
};

// Gives the actor for a new channel.
class ActorFactory {
public:
    virtual ~ActorFactory() = default;
    virtual Actor* Create() = 0;
};

}  // namespace tavlin

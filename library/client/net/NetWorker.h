#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "library/client/net/NetLimits.h"

class ACE_Message_Block;

namespace tavlin {

class AioConnector;
class MessageQueue;
class NetActor;
class NetActorFactory;
class NetListener;

// The transport of one server link: connects, sends frame bodies, and hands what arrived to the
// main thread as queued blocks (MB_START, data bodies, MB_BREAK, or MB_STOP for a failed connect).
class NetWorker {
public:
    // Default bounds of Fini: for the peer to complete the close, then for the network thread.
    static constexpr uint32_t kCloseWaitMs = 3000;
    static constexpr uint32_t kLoopWaitMs = 2000;

    NetWorker();
    virtual ~NetWorker();
    NetWorker(const NetWorker&) = delete;
    NetWorker& operator=(const NetWorker&) = delete;

    // Creates queue, actor, factory and connector; true when the network loop runs.
    bool Init(NetListener* listener);
    // Starts connecting; true when started or already connected (or still connecting to that host).
    // A connect pending to another host is replaced; one without an answer fails after the limits'
    // connect time-out. A closed connection still waiting for its peer is cut first (its break
    // notice comes before the new connect's).
    bool OpenConnection(const std::string& host, uint16_t port);
    // Cancels a pending connect (nothing is reported for it) and closes an open connection.
    void CloseConnection();
    // Frames the body chain and writes it; 0, or -1 when not connected or refused.
    int32_t Send(const ACE_Message_Block* body);
    // The next queued block and 0, or null and -1.
    int32_t TryReceive(ACE_Message_Block*& block);
    // Takes the worker down: closes an open connection and waits (bounded) for the close, then cuts whatever
    // is left (connection, half-closed channel, pending connect) on the network thread.
    void Fini();

    bool IsConnected() const { return mConnected.load(); }
    void SetConnected() { mConnected = true; }
    // Also drops any connect still pending.
    void SetDisconnected();
    void SetWaitOnClose(bool wait) { mWaitOnClose = wait; }
    void SetListener(NetListener* listener);
    void SetCloseWait(uint32_t milliseconds) { mCloseWaitMs = milliseconds; }
    // For the connects and connections made from now on.
    void SetLimits(const NetLimits& limits);
    MessageQueue* GetQueue() { return mQueue.get(); }

private:
    // Network thread, waited for: closes the channel that waits for its peer; false when the thread
    // did not answer.
    bool CutClosingChannel();

    std::unique_ptr<MessageQueue> mQueue;
    std::unique_ptr<NetActor> mActor;
    std::unique_ptr<NetActorFactory> mActorFactory;
    std::unique_ptr<AioConnector> mConnector;
    std::atomic<bool> mConnected{false};
    bool mWaitOnClose = true;
    uint32_t mCloseWaitMs = kCloseWaitMs;
    NetLimits mLimits;
};

}  // namespace tavlin

#pragma once

// ACE inside: include from .cpp files of this folder only.

#include <ace/INET_Addr.h>

#include <atomic>
#include <set>

#include "library/client/net/Actor.h"

namespace tavlin {

class PendingConnect;

// Makes outgoing connections on the network loop; each success becomes an AioChannel reporting to
// the factory's actor, each failure the actor's OnConnectFailed.
class AioConnector {
public:
    explicit AioConnector(ActorFactory* factory);
    ~AioConnector();
    AioConnector(const AioConnector&) = delete;
    AioConnector& operator=(const AioConnector&) = delete;

    // Main thread: starts connecting; false when the network loop does not run.
    bool Connect(const ACE_INET_Addr& remote);
    // True from Connect until the outcome is known.
    bool IsConnecting() const { return mConnecting.load() > 0; }
    // Network thread (or no loop running): drops every connect not yet completed, telling nobody.
    void CancelAll();

private:
    friend class PendingConnect;
    void StartConnect(const ACE_INET_Addr& remote, uint64_t generation);
    void Completed(ACE_HANDLE handle, bool success);

    ActorFactory* mActorFactory;
    std::atomic<int32_t> mConnecting{0};
    std::atomic<uint64_t> mGeneration{0};
    std::set<PendingConnect*> mPending;  // network thread only
};

}  // namespace tavlin

#pragma once

// ACE inside: include from .cpp files of this folder only.

#include <ace/INET_Addr.h>

#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>

#include "library/client/net/Actor.h"
#include "library/client/net/NetLimits.h"

namespace tavlin {

class PendingConnect;

// Makes outgoing connections on the network loop, one at a time; each success becomes an
// AioChannel reporting to the factory's actor, each failure (a refusal, a name that does not
// resolve, or no answer within the connect time-out) the actor's OnConnectFailed. A host name is
// resolved on a thread of its own, within the connect time-out; the loop never waits for it.
class AioConnector {
public:
    explicit AioConnector(ActorFactory* factory);
    ~AioConnector();
    AioConnector(const AioConnector&) = delete;
    AioConnector& operator=(const AioConnector&) = delete;

    // Main thread: starts connecting, replacing a connect still pending (which then ends unreported);
    // false when the network loop does not run.
    bool Connect(const std::string& host, uint16_t port);
    // True from Connect until the outcome is known or the connect is cancelled.
    bool IsConnecting() const;
    bool IsConnectingTo(const std::string& host, uint16_t port) const;
    // Any thread: the pending connect ends unreported; its socket goes when it completes.
    void Cancel();
    // Network thread (or no loop running): cancels, and drops every pending socket at once.
    void CancelAll();
    // For the connects and channels made from now on.
    void SetLimits(const NetLimits& limits);

private:
    friend class PendingConnect;
    // What a resolving thread reaches back through; the owner is null once the connector is gone.
    struct Resolver {
        std::mutex lock;
        AioConnector* owner = nullptr;
    };

    void StartConnect(const std::string& host, uint16_t port, uint64_t generation);
    // Network thread: the address of the pending connect of that generation (none: unresolved).
    void Resolved(const std::optional<ACE_INET_Addr>& address, uint64_t generation);
    void Completed(ACE_HANDLE handle, bool success, uint64_t generation);
    bool IsCurrent(uint64_t generation) const;
    void DropPending();

    ActorFactory* mActorFactory;
    mutable std::mutex mStateLock;  // guards the fields below up to mPending
    uint64_t mGeneration = 0;       // of the current connect; a completion of another one is stale
    bool mConnecting = false;
    std::string mTargetHost;
    uint16_t mTargetPort = 0;
    NetLimits mLimits;
    std::set<PendingConnect*> mPending;  // network thread only
    std::shared_ptr<Resolver> mResolver = std::make_shared<Resolver>();
};

}  // namespace tavlin

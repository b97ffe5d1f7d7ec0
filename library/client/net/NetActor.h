#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "library/client/net/Actor.h"

namespace tavlin {

class MessageQueue;
class NetListener;
class NetWorker;

// The worker's actor: turns every report of its channels into a queued block for the main thread.
class NetActor : public Actor {
public:
    NetActor(NetWorker* worker, MessageQueue* queue, NetListener* listener);

    void OnRead(ACE_Message_Block* body) override;
    void OnClose() override;
    void OnOpen() override;
    void OnConnectFailed() override;

    void SetListener(NetListener* listener);
    // Waits at most ms until the worker is no longer connected; false on time-out.
    bool WaitWhileConnected(uint32_t milliseconds);

private:
    void Notice(int type, void (NetListener::*call)());

    NetWorker* mWorker;
    MessageQueue* mQueue;
    std::mutex mStateLock;  // the connected flag changes and is waited on under it
    std::condition_variable mClosed;
    NetListener* mListener;
};

// Gives the worker's one actor for every channel.
class NetActorFactory : public ActorFactory {
public:
    explicit NetActorFactory(NetActor* actor) : mActor(actor) {}
    Actor* Create() override;

private:
    NetActor* mActor;
};

}  // namespace tavlin

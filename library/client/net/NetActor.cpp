/*
 * Turns the callbacks of a channel into worker state, queued blocks and listener calls. Open,
 * close and failed connect go through Notice, which sets the connected flag, queues a marker block
 * of the matching type and then tells the listener. OnRead queues the body itself and leaves the
 * flag alone.
 */
#include "library/client/net/NetActor.h"

#include <ace/Message_Block.h>

#include <chrono>

#include "library/client/net/MessageQueue.h"
#include "library/client/net/NetListener.h"
#include "library/client/net/NetWorker.h"
#include "library/common/Logger.h"

namespace tavlin {

NetActor::NetActor(NetWorker* worker, MessageQueue* queue, NetListener* listener)
    : mWorker(worker), mQueue(queue), mListener(listener) {}

void NetActor::Notice(int type, void (NetListener::*call)()) {
    NetListener* listener = nullptr;
    {
        // WaitWhileConnected tests the flag under this same lock, so a change cannot slip in
        // between its test and its sleep. A waiter that sees the flag cleared also finds the
        // marker block already queued.
        std::lock_guard<std::mutex> lock(mStateLock);
        if (type == ACE_Message_Block::MB_START) {
            mWorker->SetConnected();
        } else {
            mWorker->SetDisconnected();
        }
        mQueue->Enqueue(new ACE_Message_Block(0, static_cast<ACE_Message_Block::ACE_Message_Type>(type)));
        listener = mListener;
    }
    mClosed.notify_all();
    // Called outside the lock, because a listener that calls SetListener would otherwise lock the
    // same mutex twice.
    if (listener != nullptr) {
        (listener->*call)();
    }
}

void NetActor::OnOpen() { Notice(ACE_Message_Block::MB_START, &NetListener::OnOpen); }
void NetActor::OnClose() { Notice(ACE_Message_Block::MB_BREAK, &NetListener::OnClose); }
void NetActor::OnConnectFailed() { Notice(ACE_Message_Block::MB_STOP, &NetListener::OnConnectFailed); }

void NetActor::OnRead(ACE_Message_Block* body) {
    // The queue gets a reference of its own; the caller keeps and releases the one it came with.
    mQueue->Enqueue(body->duplicate());
    NetListener* listener = nullptr;
    {
        std::lock_guard<std::mutex> lock(mStateLock);
        listener = mListener;
    }
    if (listener != nullptr) {
        listener->OnRead();
    }
}

void NetActor::SetListener(NetListener* listener) {
    std::lock_guard<std::mutex> lock(mStateLock);
    mListener = listener;
}

bool NetActor::WaitWhileConnected(uint32_t milliseconds) {
    std::unique_lock<std::mutex> lock(mStateLock);
    // The condition is tested before sleeping, so a worker that is not connected gives true at
    // once.
    return mClosed.wait_for(lock, std::chrono::milliseconds(milliseconds), [this] { return !mWorker->IsConnected(); });
}

Actor* NetActorFactory::Create() {
    TV_LOG_FUNC();
    return mActor;
}

}  // namespace tavlin

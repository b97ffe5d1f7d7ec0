/*
 * Runs one server link from connect to teardown on top of a shared network loop. Init must come
 * first, since it builds the queue, actor, factory and connector that the other calls use. The
 * actor reports back through SetConnected and SetDisconnected and fills the queue that TryReceive
 * empties. Work that touches an open channel from outside is handed to the network thread with
 * RunAndWait, and Fini ends by freeing all four objects or, if that thread is silent, by giving
 * them up.
 */
#include "library/client/net/NetWorker.h"

#include <ace/Message_Block.h>

#include "library/client/net/AioConnector.h"
#include "library/client/net/MessageQueue.h"
#include "library/client/net/NetActor.h"
#include "library/client/net/OutputPacket.h"
#include "library/client/net/ProactorTask.h"
#include "library/common/Logger.h"

namespace tavlin {

NetWorker::NetWorker() = default;

NetWorker::~NetWorker() = default;

bool NetWorker::Init(NetListener* listener) {
    // Each object is made only when missing, so a second Init keeps the existing ones and their
    // listener. The order matters: the actor needs the queue, the factory the actor, and the
    // connector the factory.
    if (!mQueue) {
        mQueue = std::make_unique<MessageQueue>();
    }
    if (!mActor) {
        mActor = std::make_unique<NetActor>(this, mQueue.get(), listener);
    }
    if (!mActorFactory) {
        mActorFactory = std::make_unique<NetActorFactory>(mActor.get());
    }
    if (!mConnector) {
        mConnector = std::make_unique<AioConnector>(mActorFactory.get());
        mConnector->SetLimits(mLimits);
    }
    return ProactorTask::Instance()->IsRunning();
}

bool NetWorker::OpenConnection(const std::string& host, uint16_t port) {
    if (!mConnector) {
        const void* mConnector = nullptr;
        TV_LOG_ERROR(TV_NV(mConnector));
        return false;
    }
    if (mConnected && !mActor->IsClosing()) {
        const bool mConnected = true;
        TV_LOG_DEBUG(TV_NV(mConnected));
        return true;
    }
    // Still connected at this point means the channel is closing. One actor serves every channel,
    // so the old channel has to go before a new connect starts.
    if (mConnected && !CutClosingChannel()) {
        return false;
    }
    if (mConnector->IsConnectingTo(host, port)) {
        return true;  // its outcome is still to come
    }
    // A connect still pending to another host is replaced; the host is resolved on the network side.
    if (!mConnector->Connect(host, port)) {
        const int connectResult = -1;
        TV_LOG_ERROR("cannot connect " << TV_NV(connectResult));
        return false;
    }
    return true;
}

bool NetWorker::CutClosingChannel() {
    // Its close notice comes first, then the new connect's.
    TV_LOG_DEBUG("cutting the closing channel for a new connect");
    NetActor* actor = mActor.get();
    // Blocks the caller for up to kLoopWaitMs, 2000 ms. On a time-out OpenConnection gives up
    // without starting the connect.
    if (!ProactorTask::Instance()->RunAndWait([actor] { actor->AbortOpenChannel(); }, kLoopWaitMs)) {
        TV_LOG_ERROR("network thread did not answer: the closing channel stays");
        return false;
    }
    return true;
}

void NetWorker::CloseConnection() {
    if (mConnector) {
        mConnector->Cancel();
    }
    if (mActor && mConnected) {
        mActor->Close();
    }
}

int32_t NetWorker::Send(const ACE_Message_Block* body) {
    if (!mConnected || !mActor) {
        return -1;
    }
    // The packet drops its reference to the frame when this function returns, after the actor's
    // Send has finished.
    OutputPacket packet;
    return mActor->Send(packet.Pack(body));
}

int32_t NetWorker::TryReceive(ACE_Message_Block*& block) {
    if (!mQueue) {
        block = nullptr;
        return -1;
    }
    return mQueue->TryDequeue(block);
}

void NetWorker::SetDisconnected() {
    mConnected = false;
    // On any other thread just the flag changes, and pending connects are left alone.
    if (mConnector && ProactorTask::Instance()->IsLoopThread()) {
        mConnector->CancelAll();
    }
}

void NetWorker::SetLimits(const NetLimits& limits) {
    mLimits = limits;
    if (mConnector) {
        mConnector->SetLimits(limits);
    }
}

void NetWorker::SetListener(NetListener* listener) {
    if (mActor) {
        mActor->SetListener(listener);
    }
}

void NetWorker::Fini() {
    if (mActor) {
        // Cleared before closing, so notices that start after this find no listener to call.
        mActor->SetListener(nullptr);
        CloseConnection();
        // Returns at once when nothing is connected. With the default bounds Fini waits up to 3000
        // ms here and up to 2000 ms more for the cut below.
        if (mWaitOnClose && !mActor->WaitWhileConnected(mCloseWaitMs)) {
            TV_LOG_ERROR("connection not closed after " << mCloseWaitMs << " ms: cutting it");
        }
        // After this nothing on the network thread refers to the actor or the connector.
        NetActor* actor = mActor.get();
        AioConnector* connector = mConnector.get();
        const bool cut = ProactorTask::Instance()->RunAndWait(
            [actor, connector] {
                if (connector != nullptr) {
                    connector->CancelAll();
                }
                actor->AbortOpenChannel();
            },
            kLoopWaitMs);
        // The network thread may still use these objects, so ownership is dropped without deleting
        // them; freeing them would leave that thread with dangling pointers. The members become
        // null either way, so TryReceive then gives null and -1.
        if (!cut) {
            TV_LOG_ERROR("network thread did not answer: leaving the connection objects behind");
            mActor.release();
            mConnector.release();
            mActorFactory.release();
            mQueue.release();
            return;
        }
    }
    // The queue goes last because the actor holds a plain pointer to it. Its destructor releases
    // blocks not yet received, so anything still wanted must be taken before Fini.
    mActor.reset();
    mConnector.reset();
    mActorFactory.reset();
    mQueue.reset();
}

}  // namespace tavlin

/*
 * Starts the network thread, keeps the links that use it and drives them from the application's
 * task loop. Setup creates the links only once the thread runs; Execute then lets each link work
 * once per tick, and FramesUntilWork tells the loop whether a tick is needed. Release undoes this
 * in reverse: links first, thread last.
 */
#include "library/client/net/NetworkTask.h"

#include "library/client/net/ChatLinkman.h"
#include "library/client/net/MessageQueue.h"
#include "library/client/net/PresenceLinkman.h"
#include "library/client/net/ProactorTask.h"
#include "library/common/EventDispatcher.h"
#include "library/common/Logger.h"
#include "library/common/PerformanceMonitor.h"

namespace tavlin {

NetworkTask::NetworkTask(EventDispatcher& dispatcher, std::function<bool()> isAppRunning)
    : mDispatcher(dispatcher), mIsAppRunning(std::move(isAppRunning)) {}

NetworkTask::~NetworkTask() = default;

void NetworkTask::Setup() {
    ProactorTask* pool = ProactorTask::Instance();
    // On failure this returns before registering or adding links, so Execute later loops over
    // nothing and FramesUntilWork reports no work.
    if (pool->Start(1) == -1) {
        TV_LOG_ERROR("NetworkTask::Setup() : unable to start proactor task");
        pool->Stop();
        return;
    }
    pool->ReleaseThreads();
    mDispatcher.Register(EventType::Logic, this);
    mLinks.push_back(std::make_unique<PresenceLinkman>(mDispatcher, mIsAppRunning));
    mLinks.push_back(std::make_unique<ChatLinkman>(mDispatcher, mIsAppRunning));
}

int32_t NetworkTask::Execute(int32_t, uint32_t, uint32_t, int32_t) {
    PerformanceScope scope("NetworkTask", __LINE__, "tavlin::NetworkTask::Execute");
    for (const std::unique_ptr<Linkman>& link : mLinks) {
        link->Execute();
    }
    return 0;
}

uint32_t NetworkTask::FramesUntilWork() {
    for (const std::unique_ptr<Linkman>& link : mLinks) {
        MessageQueue* queue = link->GetWorker().GetQueue();
        // The queue is null until the link's worker has run Init, and again after its Fini. One
        // waiting block in one link is enough to ask for a tick now.
        if (queue && queue->Size() != 0) return 0;
    }
    return kNoWork;
}

bool NetworkTask::Release() {
    // Unregistered first, so no logic event is handled here while the links go down. The links
    // must finish before the pool stops, because a worker's Fini runs its final cut on the network
    // thread.
    mDispatcher.Unregister(EventType::Logic, this);
    for (const std::unique_ptr<Linkman>& link : mLinks) {
        link->Fini();
    }
    ProactorTask* pool = ProactorTask::Instance();
    pool->Stop();
    if (!pool->Wait(kThreadWaitMs)) {
        // A thread still running keeps its pool: deleting it under the thread would be worse.
        TV_LOG_ERROR("network thread did not end in time");
        return false;
    }
    // Reached only when the thread ended within kThreadWaitMs, 5000 ms, so nothing runs on the
    // pool being deleted.
    ProactorTask::DeleteInstance();
    return true;
}

void NetworkTask::Handle(Event* event) {
    if (event == nullptr) {
        return;
    }
    if (event->GetType() == EventType::Unused3) {
        OnInputEvents(event);
    } else if (event->GetType() == EventType::Logic) {
        OnLogicEvents(event);
    }
}

void NetworkTask::OnInputEvents(Event* event) {
    TV_LOG_INFO(TV_NV(event->GetCode()));
}

void NetworkTask::OnLogicEvents(Event*) {}

}  // namespace tavlin

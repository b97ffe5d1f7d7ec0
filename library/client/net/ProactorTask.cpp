/*
 * Runs an ACE reactor loop on a group of threads and lets other threads hand closures to it. Start
 * creates the reactor and the threads, which announce themselves and then sleep until
 * ReleaseThreads or Stop sets the go flag. Posted closures go into a queue, and a reactor
 * notification makes a loop thread drain it. Stop ends the loop and Wait joins the threads; the
 * mutex in Impl guards the counters and flags these steps share.
 */
#include "library/client/net/ProactorTask.h"

#include <ace/Event_Handler.h>
#include <ace/Reactor.h>
#include <ace/TP_Reactor.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "library/common/Logger.h"
#include "platform/sys/Thread.h"

namespace tavlin {
namespace {

// Runs closures posted from other threads on the loop.
class Executor : public ACE_Event_Handler {
public:
    // True when the loop must be woken (the queue was empty).
    bool Push(std::function<void()> fn) {
        std::lock_guard<std::mutex> lock(mMutex);
        mQueue.push_back(std::move(fn));
        // Only a push into an empty queue asks for a wake-up: three pushes before a drain give
        // sizes 1, 2 and 3, so just the first returns true and one drain can serve all three.
        return mQueue.size() == 1;
    }

    int handle_exception(ACE_HANDLE) override {
        while (true) {
            std::function<void()> fn;
            {
                std::lock_guard<std::mutex> lock(mMutex);
                if (mQueue.empty()) {
                    return 0;
                }
                fn = std::move(mQueue.front());
                mQueue.pop_front();
            }
            // Runs with the queue unlocked, so a closure can push another one without deadlocking.
            fn();
        }
    }

    void Drop() {
        std::lock_guard<std::mutex> lock(mMutex);
        mQueue.clear();
    }

private:
    std::mutex mMutex;
    std::deque<std::function<void()>> mQueue;
};

std::mutex gInstanceMutex;
ProactorTask* gInstance = nullptr;

}  // namespace

struct ProactorTask::Impl {
    std::unique_ptr<ACE_Reactor> reactor;
    Executor executor;
    std::vector<std::thread> threads;
    std::vector<std::thread::id> threadIds;
    std::mutex mutex;
    std::condition_variable changed;
    int32_t announced = 0;
    int32_t ended = 0;
    bool go = false;
    bool running = false;
    int32_t nextThreadIndex = 0;

    void Body() {
        int32_t index = 0;
        bool run = false;
        {
            std::unique_lock<std::mutex> lock(mutex);
            index = nextThreadIndex++;
            threadIds.push_back(std::this_thread::get_id());
            TV_LOG_DEBUG("task pool started, " << TV_NV(index));
            ++announced;
            changed.notify_all();
            changed.wait(lock, [this] { return go; });
            // Read under the lock after the wake: if Stop or a failed Start cleared the flag, the
            // thread skips the loop and only counts itself as ended.
            run = running;
        }
        if (run) {
            TV_LOG_DEBUG("proactor run event loop, " << TV_NV(index));
            reactor->run_reactor_event_loop();
        }
        std::lock_guard<std::mutex> lock(mutex);
        TV_LOG_DEBUG("task pool finished, " << TV_NV(index));
        ++ended;
        changed.notify_all();
    }
};

ProactorTask::ProactorTask() : mImpl(std::make_unique<Impl>()) {}

ProactorTask::~ProactorTask() {
    Stop();
    Wait(2000);
    for (std::thread& thread : mImpl->threads) {
        if (thread.joinable()) {
            thread.detach();  // a thread that did not end in time keeps running on its own
        }
    }
    mImpl->executor.Drop();
    if (mImpl->reactor) {
        mImpl->reactor->close();  // closes every handler still registered
        TV_LOG_DEBUG("delete proactor");
    }
}

ProactorTask* ProactorTask::Instance() {
    std::lock_guard<std::mutex> lock(gInstanceMutex);
    if (gInstance == nullptr) {
        gInstance = new ProactorTask();
    }
    return gInstance;
}

void ProactorTask::DeleteInstance() {
    ProactorTask* instance = nullptr;
    {
        std::lock_guard<std::mutex> lock(gInstanceMutex);
        // The pointer is taken out under the lock but deleted after it, because the destructor can
        // wait two seconds for the threads and would hold up callers of Instance.
        instance = gInstance;
        gInstance = nullptr;
    }
    delete instance;
}

int32_t ProactorTask::Start(int32_t threads) {
    if (threads <= 0) {
        threads = 1;
    }
    std::unique_lock<std::mutex> lock(mImpl->mutex);
    // The reactor stays set after Stop, so a stopped instance cannot be started again.
    if (mImpl->reactor) {
        return -1;
    }
    // The true argument makes ACE_Reactor own the ACE_TP_Reactor and delete it.
    mImpl->reactor = std::make_unique<ACE_Reactor>(new ACE_TP_Reactor, true);
    if (!mImpl->reactor->initialized()) {
        TV_LOG_ERROR("CreateDemultiplexor");
        mImpl->reactor.reset();
        return -1;
    }
    TV_LOG_DEBUG("create proactor, index=0 ");
    mImpl->running = true;
    try {
        for (int32_t i = 0; i < threads; ++i) {
            mImpl->threads.push_back(sys::StartThread([this] { mImpl->Body(); }));
        }
    } catch (const std::system_error&) {
        TV_LOG_ERROR("this->activate(THR_NEW_LWP, threadNum) == -1");
        mImpl->running = false;
        // Lets the threads created before the failure end without entering the loop, so that Wait
        // can still join them.
        mImpl->go = true;
        mImpl->changed.notify_all();
        return -1;
    }
    // New threads block on the mutex in Body until this wait releases it; with threads = 3 it ends
    // once announced is 3 and the indexes 0 to 2 are given out.
    mImpl->changed.wait(lock, [&] { return mImpl->announced == threads; });
    return 0;
}

void ProactorTask::ReleaseThreads() {
    std::lock_guard<std::mutex> lock(mImpl->mutex);
    mImpl->go = true;
    mImpl->changed.notify_all();
}

int32_t ProactorTask::Stop() {
    {
        std::lock_guard<std::mutex> lock(mImpl->mutex);
        if (mImpl->threads.empty()) {
            return 0;
        }
        mImpl->go = true;
        mImpl->changed.notify_all();
        if (!mImpl->running) {
            return 0;
        }
        // Cleared before the loop is ended, so a repeated Stop returns early and held threads skip
        // the loop.
        mImpl->running = false;
    }
    TV_LOG_DEBUG("proactor end event loop");
    mImpl->reactor->end_reactor_event_loop();
    return 0;
}

bool ProactorTask::Wait(uint32_t milliseconds) {
    std::unique_lock<std::mutex> lock(mImpl->mutex);
    const auto count = static_cast<int32_t>(mImpl->threads.size());
    // With no threads, ended and count are both 0 and the result is true at once.
    if (!mImpl->changed.wait_for(lock, std::chrono::milliseconds(milliseconds),
                                 [&] { return mImpl->ended == count; })) {
        TV_LOG_ERROR("network thread did not end in " << milliseconds << " ms");
        return false;
    }
    lock.unlock();
    for (std::thread& thread : mImpl->threads) {
        if (thread.joinable()) {
            thread.join();
        }
    }
    return true;
}

bool ProactorTask::IsRunning() const {
    std::lock_guard<std::mutex> lock(mImpl->mutex);
    return mImpl->running;
}

bool ProactorTask::IsLoopThread() const {
    std::lock_guard<std::mutex> lock(mImpl->mutex);
    for (const auto& id : mImpl->threadIds) {
        if (id == std::this_thread::get_id()) {
            return true;
        }
    }
    return false;
}

bool ProactorTask::Post(std::function<void()> fn) {
    // Running is set from Start on, so a closure posted before ReleaseThreads is accepted and
    // stays queued until a thread enters the loop.
    if (!IsRunning()) {
        return false;
    }
    if (mImpl->executor.Push(std::move(fn))) {
        mImpl->reactor->notify(&mImpl->executor, ACE_Event_Handler::EXCEPT_MASK);
    }
    return true;
}

bool ProactorTask::RunAndWait(std::function<void()> fn, uint32_t milliseconds) {
    // Waiting here would block the very thread that may have to run fn.
    if (IsLoopThread()) {
        fn();
        return true;
    }
    struct Done {
        std::mutex mutex;
        std::condition_variable cv;
        bool done = false;
    };
    // Shared with the task, which can outlive this call: after a time-out it still locks and
    // signals this state.
    auto done = std::make_shared<Done>();
    auto task = [fn, done] {
        fn();
        std::lock_guard<std::mutex> lock(done->mutex);
        done->done = true;
        done->cv.notify_all();
    };
    if (!Post(task)) {
        fn();
        return true;
    }
    std::unique_lock<std::mutex> lock(done->mutex);
    return done->cv.wait_for(lock, std::chrono::milliseconds(milliseconds), [&] { return done->done; });
}

ACE_Reactor* ProactorTask::GetReactor() { return mImpl->reactor.get(); }

}  // namespace tavlin

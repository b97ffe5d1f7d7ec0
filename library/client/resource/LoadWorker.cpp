/*
 * Moves jobs from the main thread through mQueued to the worker and back through mFinished. Post
 * fills the first queue, Run takes one job at a time and runs its work without the lock, and
 * Execute runs the completions on the main thread. Forget can drop an owner's jobs at each of
 * these stages. mOutstanding is touched on the main thread only and keeps the frame task going
 * while work is still out.
 */
#include "library/client/resource/LoadWorker.h"

#include <memory>
#include <utility>

#include "library/client/resource/ResourceServices.h"

namespace tavlin {

namespace {
// One copy per thread, set in Run, so OnWorkerThread is true on the thread of any LoadWorker.
thread_local bool tOnWorker = false;
}  // namespace

LoadWorker::LoadWorker(ResourceServices& services, Clock clock)
    : mServices(services),
      mClock(clock ? std::move(clock) : Clock([] { return std::chrono::steady_clock::now(); })),
      mAlive(std::make_shared<bool>(true)),
      mThread([this] { Run(); }) {}

LoadWorker::~LoadWorker() {
    *mAlive = false;
    {
        std::lock_guard lock(mMutex);
        mStop = true;
    }
    mWake.notify_all();
    mThread.join();
    mServices.TerminateTask(mTaskId);
}

bool LoadWorker::OnWorkerThread() { return tOnWorker; }

void LoadWorker::Post(const void* owner, Work work, Done done) {
    {
        std::lock_guard lock(mMutex);
        mQueued.push_back(Job{owner, std::move(work), std::move(done)});
    }
    mWake.notify_one();
    ++mOutstanding;
    if (mTaskId == 0) mTaskId = mServices.ScheduleFrameTask(*this);
}

void LoadWorker::Continue(const void* owner, Done step) {
    {
        std::lock_guard lock(mMutex);
        mFinished.push_back(Job{owner, nullptr, std::move(step)});
    }
    ++mOutstanding;
    if (mTaskId == 0) mTaskId = mServices.ScheduleFrameTask(*this);
}

void LoadWorker::Forget(const void* owner) {
    std::deque<Job> dropped;  // destroyed outside the lock
    bool running = false;
    {
        std::lock_guard lock(mMutex);
        for (std::deque<Job>* list : {&mQueued, &mFinished}) {
            for (auto job = list->begin(); job != list->end();) {
                if (job->owner != owner) {
                    ++job;
                    continue;
                }
                dropped.push_back(std::move(*job));
                job = list->erase(job);
            }
        }
        // The running job cannot be pulled back, so it is marked and Run discards it. The last
        // test keeps a second Forget from counting it twice: with two queued and one running, the
        // first call subtracts 3 and the next 0.
        if (mRunning && mRunningOwner == owner && !mDropRunning) {
            mDropRunning = true;
            running = true;
        }
    }
    mOutstanding -= dropped.size() + (running ? 1 : 0);
    mIdle.notify_all();
}

int32_t LoadWorker::Execute(int32_t id, uint32_t, uint32_t, int32_t) {
    if (id != mTaskId) return 0;
    const std::shared_ptr<bool> alive = mAlive;  // a completion may end the worker's owner
    const auto start = mClock();
    // With completions of 1500 microseconds each, three run: the test sees 1500 and 3000, then
    // 4500 ends the loop.
    for (bool first = true; first || mClock() - start < kAttachBudget; first = false) {
        Job job;
        {
            std::lock_guard lock(mMutex);
            if (mFinished.empty()) break;
            job = std::move(mFinished.front());
            mFinished.pop_front();
        }
        --mOutstanding;
        if (job.done) job.done();
        // The captures go before the test, as their destruction may end the worker too; after that
        // no member may be touched.
        job = Job{};
        if (!*alive) return 0;
    }
    if (mOutstanding == 0) mServices.TerminateTask(mTaskId);
    return 0;
}

void LoadWorker::WaitIdle() {
    std::unique_lock lock(mMutex);
    mIdle.wait(lock, [this] { return mQueued.empty() && !mRunning; });
}

void LoadWorker::Run() {
    tOnWorker = true;
    std::unique_lock lock(mMutex);
    for (;;) {
        mWake.wait(lock, [this] { return mStop || !mQueued.empty(); });
        if (mStop) return;
        Job job = std::move(mQueued.front());
        mQueued.pop_front();
        // Set under the same lock as the pop, so WaitIdle and Forget never find the job in neither
        // place.
        mRunning = true;
        mRunningOwner = job.owner;
        lock.unlock();
        job.work();
        job.work = nullptr;
        lock.lock();
        mRunning = false;
        mRunningOwner = nullptr;
        if (std::exchange(mDropRunning, false)) {
            lock.unlock();
            job = Job{};  // its captures go here, not on the main thread
            lock.lock();
        } else {
            mFinished.push_back(std::move(job));
        }
        if (mQueued.empty()) mIdle.notify_all();
    }
}

}  // namespace tavlin

#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "library/common/Task.h"

namespace tavlin {

class ResourceServices;

// One thread for the file work of loads (reading, parsing, decoding), run in the order posted. A
// work function touches only what it captured by value; its completion runs on the main thread in
// a frame task, in posting order, as many per tick as the attach budget allows (at least one).
// Post, Forget and the task are main-thread calls; the queues between the threads are locked.
class LoadWorker : public ITask {
public:
    using Work = std::function<void()>;
    using Done = std::function<void()>;
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    // The time completions may take in one tick before the rest waits for the next.
    static constexpr std::chrono::microseconds kAttachBudget{4000};

    explicit LoadWorker(ResourceServices& services, Clock clock = nullptr);
    // Stops the thread after the running work; no completion runs any more.
    ~LoadWorker() override;
    LoadWorker(const LoadWorker&) = delete;
    LoadWorker& operator=(const LoadWorker&) = delete;

    // Queues the work of an owner; done runs on the main thread once the work has run.
    void Post(const void* owner, Work work, Done done);
    // Queues a main-thread step behind the finished jobs, under the same budget.
    void Continue(const void* owner, Done step);
    // Drops the owner's queued and finished jobs; the completion of its running work is dropped too.
    void Forget(const void* owner);
    // Runs the completions of finished jobs within the budget.
    int32_t Execute(int32_t id, uint32_t time, uint32_t frames, int32_t userParam) override;
    // Blocks until no work is queued or running (the completions may still wait for a tick).
    void WaitIdle();

    // Jobs posted whose completion has neither run nor been dropped.
    size_t GetOutstanding() const { return mOutstanding; }
    int32_t GetTaskId() const { return mTaskId; }
    // Whether the calling thread is a worker's.
    static bool OnWorkerThread();

private:
    struct Job {
        const void* owner = nullptr;
        Work work;
        Done done;
    };

    void Run();

    ResourceServices& mServices;
    Clock mClock;
    std::shared_ptr<bool> mAlive;  // false once the destructor has begun
    int32_t mTaskId = 0;
    size_t mOutstanding = 0;  // main thread

    std::mutex mMutex;
    std::condition_variable mWake;  // work queued, or stop
    std::condition_variable mIdle;  // the queue ran dry
    std::deque<Job> mQueued;
    std::deque<Job> mFinished;
    const void* mRunningOwner = nullptr;
    bool mRunning = false;
    bool mDropRunning = false;
    bool mStop = false;
    std::thread mThread;  // last: started when every member above exists
};

}  // namespace tavlin

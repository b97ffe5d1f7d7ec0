/*
 * Owns the pipeline, the worker and the flags that steer it. Push counts a command as unfinished
 * and queues it, the worker counts it off when it ends, and IsIdle reads that count with the
 * flags. Initialize must come before the worker can serve, and Finalize undoes it.
 */
#include "library/client/net/ThreadProducer.h"

#include <vector>

#include "library/client/net/ThreadCommand.h"
#include "library/client/net/ThreadConsumer.h"

namespace tavlin {

ThreadProducer::ThreadProducer() = default;

ThreadProducer::~ThreadProducer() {
    if (mConsumer) {
        Finalize();
    }
}

void ThreadProducer::Initialize() {
    {
        std::lock_guard<std::mutex> lock(mFlagMutex);
        mRunning = true;
        mInterrupted = false;
    }
    mPipeLine.Reopen();  // a producer stopped and taken again serves anew
    mConsumer = std::make_unique<ThreadConsumer>(*this);
    mConsumer->Activate();
}

void ThreadProducer::Finalize() {
    {
        // Changed under the mutex so that a worker between checking the flags and falling asleep
        // cannot miss the notification below.
        std::lock_guard<std::mutex> lock(mFlagMutex);
        mRunning = false;
        mInterrupted = true;
    }
    mResumed.notify_all();
    mPipeLine.Close();
    std::vector<ThreadCommand*> queued;
    mPipeLine.TakeAll(queued);
    mPipeLine.Clear();
    for (ThreadCommand* command : queued) {
        command->Release();
    }
    if (mConsumer) {
        mConsumer->Wait();
        mConsumer.reset();
    }
    // Commands released without being run were not counted off one by one.
    mUnfinished = 0;
}

bool ThreadProducer::Push(ThreadCommand* command) {
    // Counted before queueing, because the worker could otherwise end the command first and take
    // the count from 0 to -1.
    ++mUnfinished;
    if (mPipeLine.Push(command)) return true;
    --mUnfinished;
    return false;
}

void ThreadProducer::Interrupt() {
    std::lock_guard<std::mutex> lock(mFlagMutex);
    mInterrupted = true;
}

void ThreadProducer::Resume() {
    {
        std::lock_guard<std::mutex> lock(mFlagMutex);
        mInterrupted = false;
    }
    mResumed.notify_all();
}

bool ThreadProducer::IsInterrupted() const {
    std::lock_guard<std::mutex> lock(mFlagMutex);
    return mInterrupted;
}

bool ThreadProducer::IsIdle() {
    return mUnfinished.load() == 0 || IsInterrupted() || !IsRunning();
}

bool ThreadProducer::WaitWhileInterrupted() {
    std::unique_lock<std::mutex> lock(mFlagMutex);
    mResumed.wait(lock, [this] { return !mInterrupted || !mRunning; });
    return mRunning;
}

}  // namespace tavlin

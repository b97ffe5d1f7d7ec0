#pragma once

#include <atomic>
#include <cstdint>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "library/client/net/ThreadSafePipeLine.h"

namespace tavlin {

class ThreadCommand;
class ThreadConsumer;

// One worker pipeline with its worker thread. While interrupted the worker takes no command and
// sleeps until resumed or stopped.
class ThreadProducer {
public:
    using PipeLine = ThreadSafePipeLine<ThreadCommand*, 1>;

    ThreadProducer();
    ~ThreadProducer();
    ThreadProducer(const ThreadProducer&) = delete;
    ThreadProducer& operator=(const ThreadProducer&) = delete;

    // Starts the worker.
    void Initialize();
    // Stops the worker: closes the pipeline, releases the commands still queued without running them,
    // and waits for the command being run to end.
    void Finalize();

    bool Push(ThreadCommand* command);
    void Interrupt();
    void Resume();
    bool IsInterrupted() const;
    bool IsRunning() const { return mRunning.load(); }
    // No command queued or running, or interrupted, or not running.
    bool IsIdle();
    // Worker side: a command taken from the pipeline has ended.
    void OnCommandEnded() { --mUnfinished; }

    PipeLine& GetPipeLine() { return mPipeLine; }
    // Worker side: blocks while interrupted; false once the producer is stopped.
    bool WaitWhileInterrupted();

private:
    PipeLine mPipeLine;
    std::unique_ptr<ThreadConsumer> mConsumer;
    std::atomic<bool> mRunning{false};
    std::atomic<int32_t> mUnfinished{0};  // commands pushed and not yet ended or dropped
    bool mInterrupted = false;
    mutable std::mutex mFlagMutex;
    std::condition_variable mResumed;
};

}  // namespace tavlin

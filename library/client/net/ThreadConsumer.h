#pragma once

#include <thread>

namespace tavlin {

class ThreadCommand;
class ThreadProducer;

// The worker thread of one producer: runs its commands one at a time, in queue order; a command
// that throws fails alone.
class ThreadConsumer {
public:
    explicit ThreadConsumer(ThreadProducer& producer) : mProducer(producer) {}
    ~ThreadConsumer() { Wait(); }
    ThreadConsumer(const ThreadConsumer&) = delete;
    ThreadConsumer& operator=(const ThreadConsumer&) = delete;

    void Activate();
    // Joins the thread.
    void Wait();

private:
    void Svc();
    // Runs the command; any exception it throws is logged and reported to its OnFailed.
    static void Run(ThreadCommand& command);

    ThreadProducer& mProducer;
    std::thread mThread;
};

}  // namespace tavlin

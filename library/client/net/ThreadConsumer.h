#pragma once

#include <thread>

namespace tavlin {

class ThreadProducer;

// The worker thread of one producer: runs its commands one at a time, in queue order.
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

    ThreadProducer& mProducer;
    std::thread mThread;
};

}  // namespace tavlin

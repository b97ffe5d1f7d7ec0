#pragma once

#include <map>
#include <memory>
#include <vector>

#include "library/client/net/ProducerKey.h"

namespace tavlin {

class ThreadCommand;
class ThreadProducer;

// Producers by transfer kind. A kind gets its producer, started, on its first request and keeps it
// until the pool is destroyed; producers are made five at a time.
class ThreadProducerPool {
public:
    static constexpr size_t kGrowStep = 5;

    ThreadProducerPool();
    ~ThreadProducerPool();
    ThreadProducerPool(const ThreadProducerPool&) = delete;
    ThreadProducerPool& operator=(const ThreadProducerPool&) = delete;

    ProducerKey Push(const ProducerKey& key, ThreadCommand* command);
    ThreadProducer& GetProducer(const ProducerKey& key);
    // Maps a fresh key to a newly started producer and queues the command there.
    ProducerKey AssignNew(ThreadCommand* command);
    // Stops every idle mapped producer and returns it to the free list.
    void ReapIdle();
    void Interrupt(const ProducerKey& key);
    void Resume(const ProducerKey& key);

    size_t GetTotal() const { return mProducers.size(); }
    size_t GetFreeCount() const { return mFree.size(); }

private:
    void Grow(size_t count);
    ThreadProducer* Take();
    ThreadProducer* TakeAndStart();
    // Stops the producer and puts it back in the free list.
    void Return(ThreadProducer* producer);
    ThreadProducer* Find(const ProducerKey& key) const;

    std::vector<std::unique_ptr<ThreadProducer>> mProducers;
    std::vector<ThreadProducer*> mFree;
    std::map<ProducerKey, ThreadProducer*> mMapped;
};

}  // namespace tavlin

#include "library/client/net/ThreadProducerPool.h"

#include "library/client/net/ThreadCommand.h"
#include "library/client/net/ThreadProducer.h"

namespace tavlin {

ThreadProducerPool::ThreadProducerPool() {
    Grow(kGrowStep);
}

ThreadProducerPool::~ThreadProducerPool() {
    for (auto& [key, producer] : mMapped) {
        producer->Finalize();
    }
    mMapped.clear();
}

ProducerKey ThreadProducerPool::Push(const ProducerKey& key, ThreadCommand* command) {
    if (!GetProducer(key).Push(command)) {
        command->Release();
    }
    return key;
}

ThreadProducer& ThreadProducerPool::GetProducer(const ProducerKey& key) {
    if (ThreadProducer* producer = Find(key)) {
        return *producer;
    }
    ThreadProducer* producer = Take();
    producer->Initialize();
    mMapped.emplace(key, producer);
    return *producer;
}

void ThreadProducerPool::Interrupt(const ProducerKey& key) {
    if (ThreadProducer* producer = Find(key)) {
        producer->Interrupt();
    }
}

void ThreadProducerPool::Resume(const ProducerKey& key) {
    if (ThreadProducer* producer = Find(key)) {
        producer->Resume();
    }
}

void ThreadProducerPool::Grow(size_t count) {
    for (size_t i = 0; i < count; ++i) {
        mProducers.push_back(std::make_unique<ThreadProducer>());
        mFree.push_back(mProducers.back().get());
    }
}

ThreadProducer* ThreadProducerPool::Take() {
    if (mFree.empty()) {
        Grow(kGrowStep);
    }
    ThreadProducer* producer = mFree.back();
    mFree.pop_back();
    return producer;
}

ThreadProducer* ThreadProducerPool::Find(const ProducerKey& key) const {
    auto found = mMapped.find(key);
    return found == mMapped.end() ? nullptr : found->second;
}

}  // namespace tavlin

/*
 * Hands out worker producers by key and takes them back, making them in groups and reusing stopped
 * ones. GetProducer starts one for a key that has none, and Push relies on that to queue a
 * command. mProducers owns the producers while mFree and mMapped hold plain pointers, so between
 * calls a producer is either free and stopped or mapped and started. Nothing here locks, so calls
 * must not overlap between threads.
 */
#include "library/client/net/ThreadProducerPool.h"

#include "library/client/net/ThreadCommand.h"
#include "library/client/net/ThreadProducer.h"

namespace tavlin {

ThreadProducerPool::ThreadProducerPool() {
    Grow(kGrowStep);
}

ThreadProducerPool::~ThreadProducerPool() {
    for (auto& [key, producer] : mMapped) {
        Return(producer);
    }
    mMapped.clear();
}

ProducerKey ThreadProducerPool::Push(const ProducerKey& key, ThreadCommand* command) {
    if (!GetProducer(key).Push(command)) {
        // A refused command is released here, so the caller must not use the pointer after Push,
        // whatever the outcome.
        command->Release();
    }
    return key;
}

ProducerKey ThreadProducerPool::AssignNew(ThreadCommand* command) {
    const ProducerKey key;
    mMapped.emplace(key, TakeAndStart());
    return Push(key, command);
}

void ThreadProducerPool::ReapIdle() {
    for (auto at = mMapped.begin(); at != mMapped.end();) {
        if (at->second->IsIdle()) {
            Return(at->second);
            // Erasing invalidates the iterator, so the loop goes on from the one erase returns. A
            // later request for a reaped key starts a producer again through GetProducer.
            at = mMapped.erase(at);
        } else {
            ++at;
        }
    }
}

ThreadProducer& ThreadProducerPool::GetProducer(const ProducerKey& key) {
    if (ThreadProducer* producer = Find(key)) {
        return *producer;
    }
    ThreadProducer* producer = TakeAndStart();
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
    // With the first five producers all handed out, the sixth request raises the total to ten.
    if (mFree.empty()) {
        Grow(kGrowStep);
    }
    ThreadProducer* producer = mFree.back();
    mFree.pop_back();
    return producer;
}

ThreadProducer* ThreadProducerPool::TakeAndStart() {
    ThreadProducer* producer = Take();
    producer->Initialize();
    return producer;
}

void ThreadProducerPool::Return(ThreadProducer* producer) {
    producer->Finalize();
    mFree.push_back(producer);
}

ThreadProducer* ThreadProducerPool::Find(const ProducerKey& key) const {
    auto found = mMapped.find(key);
    return found == mMapped.end() ? nullptr : found->second;
}

}  // namespace tavlin

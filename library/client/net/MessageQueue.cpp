/*
 * Passes message blocks between threads through one deque guarded by one mutex: Enqueue appends at
 * the back, and both dequeue methods take from the front. The queue's reference travels with the
 * block, so whoever dequeues it must release it, and the destructor releases what nobody took.
 */
#include "library/client/net/MessageQueue.h"

#include <ace/Message_Block.h>

#include <chrono>

#include "platform/sys/ForeignLoop.h"

namespace tavlin {

MessageQueue::~MessageQueue() {
    std::lock_guard<std::mutex> lock(mMutex);
    for (ACE_Message_Block* block : mBlocks) {
        block->release();
    }
    mBlocks.clear();
    mNotEmpty.notify_all();
}

int32_t MessageQueue::Enqueue(ACE_Message_Block* block) {
    if (block == nullptr) {
        // Refusing null here means a null from a dequeue can only stand for "no block".
        return -1;
    }
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mBlocks.push_back(block);
        // Waiters sleep only while the deque is empty, so the step from 0 to 1 block is the one
        // that needs a wake.
        if (mBlocks.size() == 1) {
            mNotEmpty.notify_all();
        }
    }
    sys::WakeForeignLoop();  // the main loop may sleep
    return 0;
}

int32_t MessageQueue::TryDequeue(ACE_Message_Block*& block) {
    std::lock_guard<std::mutex> lock(mMutex);
    if (mBlocks.empty()) {
        block = nullptr;
        return -1;
    }
    block = mBlocks.front();
    mBlocks.pop_front();
    return 0;
}

int32_t MessageQueue::Dequeue(ACE_Message_Block*& block, uint32_t milliseconds) {
    std::unique_lock<std::mutex> lock(mMutex);
    if (!mNotEmpty.wait_for(lock, std::chrono::milliseconds(milliseconds), [this] { return !mBlocks.empty(); })) {
        block = nullptr;
        return -1;
    }
    block = mBlocks.front();
    mBlocks.pop_front();
    return 0;
}

size_t MessageQueue::Size() {
    std::lock_guard<std::mutex> lock(mMutex);
    return mBlocks.size();
}

}  // namespace tavlin

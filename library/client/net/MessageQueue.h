#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>

class ACE_Message_Block;

namespace tavlin {

// FIFO of blocks from the network thread to the main thread; owns one reference of each block in it.
class MessageQueue {
public:
    MessageQueue() = default;
    virtual ~MessageQueue();
    MessageQueue(const MessageQueue&) = delete;
    MessageQueue& operator=(const MessageQueue&) = delete;

    int32_t Enqueue(ACE_Message_Block* block);
    // The head block and 0, or null and -1 when empty.
    int32_t TryDequeue(ACE_Message_Block*& block);
    // Waits at most ms for a block; null and -1 when none came.
    int32_t Dequeue(ACE_Message_Block*& block, uint32_t milliseconds);
    size_t Size();

private:
    std::mutex mMutex;
    std::condition_variable mNotEmpty;
    std::deque<ACE_Message_Block*> mBlocks;
};

}  // namespace tavlin

#pragma once

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>

namespace tavlin {

class ByteBuff;

// A closable blocking queue of frame buffers between one producing and one consuming thread.
class FrameBuffCache {
public:
    FrameBuffCache() = default;
    ~FrameBuffCache();
    FrameBuffCache(const FrameBuffCache&) = delete;
    FrameBuffCache& operator=(const FrameBuffCache&) = delete;

    // Queues the frame and wakes the taker; after Close logs "have close", returns false and
    // leaves the frame with the caller.
    bool Put(std::unique_ptr<ByteBuff>& frame);
    // Refuses further frames and wakes the taker.
    void Close();
    // The oldest frame; waits while the queue is empty and open; null once closed and empty.
    std::unique_ptr<ByteBuff> Take();

private:
    std::deque<std::unique_ptr<ByteBuff>> mQueue;
    bool mClosed = false;
    std::condition_variable mCondition;
    std::mutex mMutex;
};

}  // namespace tavlin

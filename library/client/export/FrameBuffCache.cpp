/*
 * Passes frame ownership between threads through a queue guarded by one mutex. Put and Close
 * change the state under the lock and notify after releasing it, so the woken taker need not wait
 * for it.
 */
#include "library/client/export/FrameBuffCache.h"

#include "library/common/ByteBuff.h"
#include "library/common/Logger.h"

namespace tavlin {

FrameBuffCache::~FrameBuffCache() = default;

bool FrameBuffCache::Put(std::unique_ptr<ByteBuff>& frame) {
    {
        std::lock_guard<std::mutex> lock(mMutex);
        if (mClosed) {
            TV_LOG_ERROR("have close");
            return false;
        }
        mQueue.push_back(std::move(frame));
    }
    mCondition.notify_one();
    return true;
}

void FrameBuffCache::Close() {
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mClosed = true;
    }
    mCondition.notify_one();
}

std::unique_ptr<ByteBuff> FrameBuffCache::Take() {
    std::unique_lock<std::mutex> lock(mMutex);
    mCondition.wait(lock, [this] { return !mQueue.empty() || mClosed; });
    // Frames queued before Close are still handed out; null comes once they are gone.
    if (mQueue.empty()) return nullptr;
    std::unique_ptr<ByteBuff> frame = std::move(mQueue.front());
    mQueue.pop_front();
    return frame;
}

}  // namespace tavlin

#pragma once

#include <condition_variable>
#include <list>
#include <mutex>
#include <vector>

namespace tavlin {

// A first-in, first-out queue shared between threads. Blocking mode (N = 1): Pop waits until an
// element arrives or the queue is closed. Polling mode (N = 0): Pop never waits.
template <class T, int N>
class ThreadSafePipeLine {
public:
    static_assert(N == 0 || N == 1, "mode is 0 (polling) or 1 (blocking)");

    virtual ~ThreadSafePipeLine() = default;

    // False when the queue is closed; the item is then not queued.
    bool Push(T item) {
        {
            std::lock_guard<std::mutex> lock(mMutex);
            if (!mOpen) {
                return false;
            }
            mQueue.push_back(std::move(item));
        }
        if constexpr (N == 1) {
            mSignal.notify_one();
        }
        return true;
    }

    // Takes the front element; false when there is none or the queue is closed.
    bool Pop(T& out) {
        std::unique_lock<std::mutex> lock(mMutex);
        if constexpr (N == 1) {
            mSignal.wait(lock, [this] { return !mOpen || !mQueue.empty(); });
        }
        if (!mOpen || mQueue.empty()) {
            return false;
        }
        out = std::move(mQueue.front());
        mQueue.pop_front();
        return true;
    }

    // Moves every queued element to the back of out, in queue order, in one step.
    void PopAll(std::vector<T>& out) {
        std::lock_guard<std::mutex> lock(mMutex);
        for (T& item : mQueue) {
            out.push_back(std::move(item));
        }
        mQueue.clear();
    }

    // Copies every queued element to the back of out, in queue order; the queue stays.
    void TakeAll(std::vector<T>& out) {
        std::lock_guard<std::mutex> lock(mMutex);
        out.insert(out.end(), mQueue.begin(), mQueue.end());
    }

    void Clear() {
        std::lock_guard<std::mutex> lock(mMutex);
        mQueue.clear();
    }

    bool IsEmpty() {
        std::lock_guard<std::mutex> lock(mMutex);
        return mQueue.empty();
    }

    // Refuses further pushes and wakes a waiting Pop, which returns false.
    void Close() {
        {
            std::lock_guard<std::mutex> lock(mMutex);
            mOpen = false;
        }
        mSignal.notify_all();
    }

    // Accepts pushes again after a Close.
    void Reopen() {
        std::lock_guard<std::mutex> lock(mMutex);
        mOpen = true;
    }

private:
    std::mutex mMutex;
    std::condition_variable mSignal;
    bool mOpen = true;
    std::list<T> mQueue;
};

}  // namespace tavlin

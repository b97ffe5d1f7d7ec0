#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace tavlin {

// A free list of pre-made objects; it grows by 50 when it runs dry and never gives memory back while
// it lives. Objects handed out are the taker's to give back before the pool goes.
template <class T>
class ObjectPool {
public:
    ObjectPool() { Grow(100); }
    ObjectPool(const ObjectPool&) = delete;
    ObjectPool& operator=(const ObjectPool&) = delete;

    void Grow(int count) {
        mMade += count;
        mFree.reserve(static_cast<size_t>(mMade));
        for (int i = 0; i < count; ++i) mFree.push_back(std::make_unique<T>());
    }
    std::unique_ptr<T> Take() {
        if (mFree.empty()) Grow(50);
        std::unique_ptr<T> object = std::move(mFree.back());
        mFree.pop_back();
        return object;
    }
    void GiveBack(std::unique_ptr<T> object) { mFree.push_back(std::move(object)); }
    int32_t MadeCount() const { return mMade; }
    size_t FreeCount() const { return mFree.size(); }

private:
    std::vector<std::unique_ptr<T>> mFree;
    int32_t mMade = 0;
};

}  // namespace tavlin

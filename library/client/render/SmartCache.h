#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace tavlin {

// A bounded cache from string keys to shared values, in most-recently-used order: Put evicts the
// least recently put or hit entry when the cache is full. Entry records are pooled (50 made at
// construction, 25 more whenever the pool runs dry) and freed only by the destructor, so steady use
// allocates no records. A capacity below 1 caches nothing. Main thread only.
template <class T>
class SmartCache {
public:
    explicit SmartCache(int32_t capacity) : mCapacity(capacity) { Grow(kFirstRecords); }
    ~SmartCache() { Clear(); }
    SmartCache(const SmartCache&) = delete;
    SmartCache& operator=(const SmartCache&) = delete;

    // The value of the key, which becomes the most recently used; empty when absent.
    std::shared_ptr<T> Get(const std::string& key) {
        auto found = mIndex.find(key);
        if (found == mIndex.end()) return nullptr;
        CacheItem* record = found->second;
        mUsage.splice(mUsage.begin(), mUsage, record->usage);
        ++record->useCount;
        return record->value;
    }

    // Stores the value under the key as the most recently used and returns it; a value already under
    // the key is replaced. With a capacity below 1 the value is only returned.
    std::shared_ptr<T> Put(const std::string& key, std::shared_ptr<T> value) {
        if (mCapacity < 1) return value;
        if (auto found = mIndex.find(key); found != mIndex.end()) {
            CacheItem* record = found->second;
            record->value = std::move(value);
            record->useCount = 1;
            mUsage.splice(mUsage.begin(), mUsage, record->usage);
            return record->value;
        }
        Evict();
        return Insert(key, std::move(value));
    }

    // Every entry's value is released and its record returns to the pool.
    void Clear() {
        for (CacheItem* record : mUsage) Free(record);
        mUsage.clear();
        mIndex.clear();
    }

    // The least recently used value, left in place; empty when the cache is empty.
    std::shared_ptr<T> PeekLeastRecent() const { return mUsage.empty() ? nullptr : mUsage.back()->value; }
    // Takes the least recently used entry out and returns its value; empty when the cache is empty.
    std::shared_ptr<T> PopLeastRecent() {
        if (mUsage.empty()) return nullptr;
        CacheItem* record = mUsage.back();
        std::shared_ptr<T> value = record->value;
        mUsage.pop_back();
        mIndex.erase(record->index);
        Free(record);
        return value;
    }

    // Takes out every entry whose value the predicate accepts.
    template <class Predicate>
    void EraseIf(Predicate accepts) {
        for (auto it = mUsage.begin(); it != mUsage.end();) {
            CacheItem* record = *it;
            if (!accepts(*record->value)) {
                ++it;
                continue;
            }
            it = mUsage.erase(it);
            mIndex.erase(record->index);
            Free(record);
        }
    }
    bool Contains(const std::string& key) const { return mIndex.count(key) != 0; }
    size_t Size() const { return mIndex.size(); }
    int32_t GetCapacity() const { return mCapacity; }
    // Records made so far and records free in the pool.
    int32_t AllocatedCount() const { return mAllocated; }
    size_t PoolCount() const { return mPool.size(); }

private:
    static constexpr int32_t kFirstRecords = 50;
    static constexpr int32_t kMoreRecords = 25;

    struct CacheItem {
        virtual ~CacheItem() = default;
        std::shared_ptr<T> value;
        int32_t useCount = 0;
        typename std::list<CacheItem*>::iterator usage;
        typename std::map<std::string, CacheItem*>::iterator index;
    };

    void Grow(int32_t count) {
        mAllocated += count;
        mRecords.reserve(static_cast<size_t>(mAllocated));
        mPool.reserve(static_cast<size_t>(mAllocated));
        for (int32_t i = 0; i < count; ++i) {
            mRecords.push_back(std::make_unique<CacheItem>());
            mPool.push_back(mRecords.back().get());
        }
    }

    void Free(CacheItem* record) {
        record->useCount = 0;
        record->value.reset();
        mPool.push_back(record);
    }

    void Evict() {
        if (static_cast<int32_t>(mIndex.size()) >= mCapacity) PopLeastRecent();
    }

    std::shared_ptr<T> Insert(const std::string& key, std::shared_ptr<T> value) {
        if (mPool.empty()) Grow(kMoreRecords);
        CacheItem* record = mPool.back();
        mPool.pop_back();
        record->value = std::move(value);
        record->useCount = 1;
        mUsage.push_front(record);
        record->usage = mUsage.begin();
        record->index = mIndex.emplace(key, record).first;
        return record->value;
    }

    std::list<CacheItem*> mUsage;
    std::map<std::string, CacheItem*> mIndex;
    int32_t mCapacity;
    std::vector<CacheItem*> mPool;
    int32_t mAllocated = 0;
    std::vector<std::unique_ptr<CacheItem>> mRecords;
};

}  // namespace tavlin

#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "library/client/render/RenderEngine.h"
#include "library/client/render/SmartCache.h"
#include "library/common/SingletonBase.h"

namespace tavlin {

// One rendered look of a sprite: its image and the state key it was rendered for. The image goes
// back to the render engine's pool when the item goes.
class FrameItem {
public:
    FrameItem() = default;
    ~FrameItem();
    FrameItem(const FrameItem&) = delete;
    FrameItem& operator=(const FrameItem&) = delete;

    bool SetImage(std::unique_ptr<CImage> image);
    CImage* GetImage() const { return mImage.get(); }
    void SetKey(std::string key) { mKey = std::move(key); }
    const std::string& GetKey() const { return mKey; }
    // Who drew the frame (0: nobody in particular), for FrameCache::Forget.
    void SetOwner(uint64_t owner) { mOwner = owner; }
    uint64_t GetOwner() const { return mOwner; }
    // The bytes the item holds: its image's pixels and its key.
    size_t GetBytes() const;

private:
    friend class FrameCache;

    // Gives the image back to the engine's pool (or frees it without an engine).
    void Recycle();

    std::unique_ptr<CImage> mImage;
    std::string mKey;
    uint64_t mOwner = 0;
    size_t mBytes = 0;      // counted by the cache while it holds the item
    uint64_t mLastUse = 0;  // the cache's lookup count at the item's last put or hit
};

// The process's cache of rendered frames by state key, sized by "FrameCacheSize" (section
// "DebugOption", default 1000) when it is made and bounded in bytes as well. Created by the
// Application's start, deleted at exit.
//
// A full cache drops its least recently used frame to make room, unless that frame was put or hit
// within the last kKeptLookups lookups: then the new frame is not stored. A loop of frames longer
// than the cache thus keeps the part it holds instead of dropping each frame before its next use.
class FrameCache : public SingletonBase<FrameCache> {
public:
    static constexpr size_t kDefaultByteLimit = size_t{24} << 20;
    static constexpr uint64_t kKeptLookups = 1024;

    FrameCache();
    explicit FrameCache(int32_t capacity, size_t byteLimit = kDefaultByteLimit)
        : mCache(capacity), mByteLimit(byteLimit) {}

    std::shared_ptr<FrameItem> Get(const std::string& key);
    // False when the frame was not stored (no room, or a key already cached).
    bool Put(const std::string& key, std::shared_ptr<FrameItem> item);
    // Every frame is let go.
    void Clear();
    // The frames of the owner are let go: they will not be asked for again.
    void Forget(uint64_t owner);
    const SmartCache<FrameItem>& GetCache() const { return mCache; }
    size_t GetBytes() const { return mBytes; }
    size_t GetByteLimit() const { return mByteLimit; }

private:
    // Drops least recently used frames until `bytes` more fit; false when one in the way is kept.
    bool MakeRoom(size_t bytes);

    SmartCache<FrameItem> mCache;
    size_t mByteLimit;
    size_t mBytes = 0;
    uint64_t mLookups = 0;
};

// The process's integer cache of capacity 10, made and deleted beside the frame cache.
class IntCache : public SingletonBase<IntCache>, public SmartCache<int> {
public:
    IntCache() : SmartCache<int>(10) {}
};

}  // namespace tavlin

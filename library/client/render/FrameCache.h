#pragma once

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

private:
    // Gives the image back to the engine's pool (or frees it without an engine).
    void Recycle();

    std::unique_ptr<CImage> mImage;
    std::string mKey;
};

// The process's cache of rendered frames by state key, sized by "FrameCacheSize" (section
// "DebugOption", default 1000) when it is made. Created by the Application's start, deleted at exit.
class FrameCache : public SingletonBase<FrameCache> {
public:
    FrameCache();
    explicit FrameCache(int32_t capacity) : mCache(capacity) {}

    std::shared_ptr<FrameItem> Get(const std::string& key) { return mCache.Get(key); }
    bool Put(const std::string& key, std::shared_ptr<FrameItem> item) {
        mCache.Put(key, std::move(item));
        return true;
    }
    const SmartCache<FrameItem>& GetCache() const { return mCache; }

private:
    SmartCache<FrameItem> mCache;
};

// The process's integer cache of capacity 10, made and deleted beside the frame cache.
class IntCache : public SingletonBase<IntCache>, public SmartCache<int> {
public:
    IntCache() : SmartCache<int>(10) {}
};

}  // namespace tavlin

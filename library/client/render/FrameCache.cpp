/*
 * Keeps rendered frames by string key within a count limit and a byte limit. Each lookup advances
 * a counter that serves as the clock for ageing, and Put sizes the frame, makes room, stamps it
 * and only then stores it. The byte total has to move with each insertion and removal.
 */
#include "library/client/render/FrameCache.h"

#include "library/common/ConfigInstance.h"
#include "library/common/Helper.h"

namespace tavlin {

namespace {

int32_t ReadFrameCacheSize() {
    const IniConfig* store = gSysCfg;
    return store ? store->GetInt("DebugOption", "FrameCacheSize", 1000) : 1000;
}

}  // namespace

FrameItem::~FrameItem() { Recycle(); }

bool FrameItem::SetImage(std::unique_ptr<CImage> image) {
    Recycle();
    mImage = std::move(image);
    return true;
}

void FrameItem::Recycle() {
    if (RenderEngine* engine = Helper::GetRenderEngine()) engine->RecycleImage(mImage);
}

size_t FrameItem::GetBytes() const {
    size_t bytes = mKey.size();
    if (mImage) bytes += static_cast<size_t>(mImage->GetWidth()) * static_cast<size_t>(mImage->GetHeight()) * 4;
    return bytes;
}

FrameCache::FrameCache() : FrameCache(ReadFrameCacheSize()) {}

std::shared_ptr<FrameItem> FrameCache::Get(const std::string& key) {
    ++mLookups;
    std::shared_ptr<FrameItem> item = mCache.Get(key);
    if (item) item->mLastUse = mLookups;
    return item;
}

// A false result can come after some older frames were already dropped. At lookup 5000 a frame
// last used at 3976 may go (difference 1024), while one last used at 3977 stays and ends the
// attempt.
bool FrameCache::MakeRoom(size_t bytes) {
    if (bytes > mByteLimit) return false;
    while (mBytes + bytes > mByteLimit || static_cast<int32_t>(mCache.Size()) >= mCache.GetCapacity()) {
        const std::shared_ptr<FrameItem> oldest = mCache.PeekLeastRecent();
        if (!oldest || mLookups - oldest->mLastUse < kKeptLookups) return false;
        mBytes -= oldest->mBytes;
        mCache.PopLeastRecent();
    }
    return true;
}

bool FrameCache::Put(const std::string& key, std::shared_ptr<FrameItem> item) {
    if (!item || mCache.GetCapacity() < 1 || mCache.Contains(key)) return false;
    const size_t bytes = item->GetBytes();
    if (!MakeRoom(bytes)) return false;
    // Removal subtracts this stored size, so the total stays right even if the item's image or key
    // changes while it is cached.
    item->mBytes = bytes;
    item->mLastUse = mLookups;
    mBytes += bytes;
    mCache.Put(key, std::move(item));
    return true;
}

void FrameCache::Forget(uint64_t owner) {
    mCache.EraseIf([&](const FrameItem& item) {
        if (item.mOwner != owner) return false;
        mBytes -= item.mBytes;
        return true;
    });
}

void FrameCache::Clear() {
    mCache.Clear();
    mBytes = 0;
}

}  // namespace tavlin

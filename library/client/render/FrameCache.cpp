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

FrameCache::FrameCache() : mCache(ReadFrameCacheSize()) {}

}  // namespace tavlin

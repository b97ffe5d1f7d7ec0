#pragma once

#include <memory>

#include "library/client/render/FrameCache.h"
#include "library/client/render/RenderItem.h"

namespace tavlin {

class BitmapWrapper;

// The item of a sprite whose looks are cached: each look (state key) is drawn once into a private
// bitmap target and kept in the frame cache; a look found there is not drawn again but copied into
// the scene's bitmap target. The first copy of a frame is opaque, later ones are blended over it.
// An empty state key renders every frame and stores nothing.
class CacheRenderItem : public RenderItem {
public:
    static CacheRenderItem* Create() { return new CacheRenderItem(); }
    ~CacheRenderItem() override;

    bool OneFrameBegin() override;
    bool NeedRender() override { return !mFrameItem; }
    bool AfterResetDevice() override { return true; }
    bool BeforeResetDevice() override;
    bool MultiSampleRenderBegin() override;
    bool MultiSampleRenderEnd() override;
    bool MultiSampleToNormalSample() override;
    bool NormalSampleRenderBegin() override;
    bool NormalSampleRenderEnd() override;
    bool PresentBegin() override;
    bool PresentEnd() override;
    // Gives the private target's textures back (they are taken again each frame).
    bool OneFrameEnd() override;

private:
    void CreateCacheWrapper();
    bool DrawToDestWrapper(BitmapWrapper& destination, CImage& image);
    void CacheFrameItem();

    std::unique_ptr<BitmapWrapper> mCacheWrapper;
    std::shared_ptr<FrameItem> mFrameItem;
};

// The item of a scene drawn through cache items: it only presents the scene's target.
class CacheMainRenderItem : public RenderItem {
public:
    static CacheMainRenderItem* Create() { return new CacheMainRenderItem(); }
    bool PresentEnd() override;
};

}  // namespace tavlin

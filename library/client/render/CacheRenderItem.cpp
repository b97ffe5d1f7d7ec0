/*
 * Shows a sprite's look from the frame cache when its state key is found there, and otherwise
 * renders it into a private bitmap target. OneFrameBegin settles this by setting mFrameItem, which
 * later steps test to skip the drawing. PresentEnd copies the chosen image into the scene's target
 * and then stores a newly rendered one under its key. OneFrameEnd gives the private target's
 * textures back.
 */
#include "library/client/render/CacheRenderItem.h"

#include "library/client/render/BitmapWrapper.h"
#include "library/common/Logger.h"
#include "library/common/PerformanceMonitor.h"

namespace tavlin {

// Defined here because unique_ptr needs the complete BitmapWrapper type to delete it, and the
// header only declares that class.
CacheRenderItem::~CacheRenderItem() = default;

bool CacheRenderItem::OneFrameBegin() {
    TV_PROFILE();
    if (!mStateKey.empty()) {
        if (FrameCache* cache = FrameCache::GetInstance()) mFrameItem = cache->Get(mStateKey);
        if (mFrameItem) return true;
    }
    CreateCacheWrapper();
    if (!mCacheWrapper) return true;
    // The textures are taken anew for the frame and may hold an older picture, so they are cleared
    // to 0 before the look is drawn.
    mCacheWrapper->AcquireTexture();
    mCacheWrapper->MultiSampleBegin();
    mCacheWrapper->ClearColor(0);
    mCacheWrapper->MultiSampleEnd();
    return true;
}

bool CacheRenderItem::BeforeResetDevice() {
    mCacheWrapper.reset();
    return true;
}

bool CacheRenderItem::MultiSampleRenderBegin() {
    CountCall("MultiSampleRenderBegin");
    return mCacheWrapper && mCacheWrapper->MultiSampleBegin();
}

bool CacheRenderItem::MultiSampleRenderEnd() {
    CountCall("MultiSampleRenderEnd");
    if (mFrameItem) return true;
    return mCacheWrapper && mCacheWrapper->MultiSampleEnd();
}

bool CacheRenderItem::MultiSampleToNormalSample() {
    return mCacheWrapper && mCacheWrapper->MultiSampleToNormalSample();
}

bool CacheRenderItem::NormalSampleRenderBegin() {
    CountCall("NormalSampleRenderBegin");
    if (mFrameItem) return true;
    if (!mCacheWrapper) return false;
    // The multisampled picture is reduced before the normal target is selected, so that the normal
    // pass draws after it.
    mCacheWrapper->MultiSampleToNormalSample();
    return mCacheWrapper->NormalSampleBegin();
}

bool CacheRenderItem::NormalSampleRenderEnd() {
    CountCall("NormalSampleRenderEnd");
    if (mFrameItem) return true;
    return mCacheWrapper && mCacheWrapper->NormalSampleEnd();
}

bool CacheRenderItem::PresentBegin() {
    CreateCacheWrapper();
    CountCall("PresentBegin");
    if (mFrameItem) return true;
    return mCacheWrapper && mCacheWrapper->PresentBegin();
}

bool CacheRenderItem::PresentEnd() {
    // The copy needs an image to draw into, which only a BitmapWrapper offers; with another kind
    // of wrapper, or none, nothing is copied or cached.
    auto* destination = dynamic_cast<BitmapWrapper*>(mHelper ? mHelper->wrapper : nullptr);
    if (!destination) return false;
    CImage* image = mFrameItem ? mFrameItem->GetImage() : (mCacheWrapper ? mCacheWrapper->GetImage() : nullptr);
    // The copy must come before CacheFrameItem, which moves the image out of the private target
    // and resets mFrameItem; the raw pointer is not to be used after that.
    if (image) DrawToDestWrapper(*destination, *image);
    CacheFrameItem();
    return true;
}

bool CacheRenderItem::OneFrameEnd() {
    if (mCacheWrapper) mCacheWrapper->ReleaseTexture();
    return true;
}

void CacheRenderItem::CreateCacheWrapper() {
    if (mCacheWrapper || !mHelper || !mHelper->wrapper) return;
    const SIZE size = *mHelper->wrapper->GetSize();
    mCacheWrapper = std::make_unique<BitmapWrapper>(size.cx, size.cy);
    mCacheWrapper->SetHint(1);
}

bool CacheRenderItem::DrawToDestWrapper(BitmapWrapper& destination, CImage& image) {
    TV_PROFILE();
    CImage* target = destination.GetImage();
    gdi::Dc* dc = target ? target->GetDC() : nullptr;
    if (!dc) {
        TV_LOG_ERROR("draw failed");
        return false;
    }
    const gdi::Rect whole{0, 0, image.GetWidth(), image.GetHeight()};
    bool drawn;
    // The first copy overwrites whatever the target held. Later ones blend if the image has an
    // alpha channel and otherwise replace the area they cover. Source and destination rectangles
    // are equal, so nothing is scaled.
    if (mHelper->firstDraw) {
        drawn = image.BitBlt(*dc, 0, 0, image.GetWidth(), image.GetHeight(), 0, 0, gdi::SRCCOPY);
    } else if (image.HasAlphaChannel()) {
        drawn = image.AlphaBlend(*dc, whole, whole);
    } else {
        drawn = image.StretchBlt(*dc, whole, whole, gdi::SRCCOPY);
    }
    // The DC is released whether or not the drawing worked. The flag changes only on success, so
    // after a failed first copy the next item still draws opaquely.
    target->ReleaseDC();
    if (drawn) {
        mHelper->firstDraw = false;
    } else {
        TV_LOG_ERROR("draw failed");
    }
    return drawn;
}

void CacheRenderItem::CacheFrameItem() {
    TV_PROFILE();
    // Only a newly rendered look with a key is stored. The image is moved, not shared, so the next
    // frame renders into a new one and leaves the cached picture intact.
    if (!mFrameItem && !mStateKey.empty() && mCacheWrapper) {
        auto item = std::make_shared<FrameItem>();
        item->SetImage(mCacheWrapper->CacheImage());
        item->SetKey(mStateKey);
        if (FrameCache* cache = FrameCache::GetInstance()) cache->Put(mStateKey, std::move(item));
    }
    mFrameItem.reset();
}

bool CacheMainRenderItem::PresentEnd() {
    CountCall("PresentEnd");
    return mHelper && mHelper->wrapper && mHelper->wrapper->PresentEnd();
}

}  // namespace tavlin

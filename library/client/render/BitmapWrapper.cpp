/*
 * Renders a frame into textures held only while needed and reads the result back into an image in
 * memory that callers can take, copy or save. CreateTexture acquires the textures and makes an
 * image if none is held; OnPresentBegin then copies the target to the back texture and from there
 * into the image's bits. DestroyTexture returns the textures but leaves the image, so the picture
 * outlives them.
 */
#include "library/client/render/BitmapWrapper.h"

#include <cstring>

#include "library/client/resource/DxLog.h"
#include "library/client/render/RenderTexture.h"
#include "library/common/ClientOptions.h"
#include "library/common/PerformanceMonitor.h"
#include "platform/gdi/Image.h"

namespace tavlin {

BitmapWrapper::BitmapWrapper(int width, int height, const RECT* rect) : mSize{width, height} {
    mClearColor = gClientConst.BITMAP_WRAPPER_COLOR;
    SetRenderRect(mSize, rect);
}

// In a destructor the virtual call resolves to this class's own DestroyTexture; an override in a
// derived class would not run.
BitmapWrapper::~BitmapWrapper() { DestroyTexture(); }

bool BitmapWrapper::BeforeReset() {
    DestroyTexture();
    return true;
}

bool BitmapWrapper::CreateTexture() {
    ReadMultiSampleOption();
    RenderEngine* engine = Engine();
    if (!engine) return true;
    mTextures.Acquire(*engine, mSize, mIsMultiSample);
    mBackTex = engine->CreateMemRenderTexture(mSize);
    // The image is kept from frame to frame, so a new one is needed only the first time or after
    // CacheImage has taken it.
    if (!mImage) {
        mImage = MakeImage(*engine);
        if (!mImage) TV_LOG_ERROR("mImage create error");
    }
    return true;
}

bool BitmapWrapper::DestroyTexture() {
    if (RenderEngine* engine = Engine()) {
        engine->ReleaseRenderTexture(mBackTex);
        mTextures.Release(*engine);
    }
    return true;
}

bool BitmapWrapper::OnMultiSampleBegin() { return mTextures.SetMultiSampleTarget(); }

bool BitmapWrapper::OnMultiSampleToNormalSample() {
    if (RenderEngine* engine = Engine()) mTextures.Reduce(*engine);
    return true;
}

bool BitmapWrapper::OnPresentBegin() {
    RenderEngine* engine = Engine();
    if (!engine || !mTextures.target || !mBackTex || !mImage) return false;
    HRESULT hr = engine->FrontRenderTextureToBackRenderTexture(mTextures.target, mBackTex);
    if (d3d::FAILED(hr))
        TV_LOG_DX_FAIL(hr, "sRenderEngine->FrontRenderTextureToBackRenderTexture(mTargetTex, mBackTex)");
    // Four bytes per pixel: a target of 200 × 100 needs 80,000 bytes. The casts come before the
    // multiplication so that it is not done in int. MakeImage must supply at least this much
    // memory, as the span is built without a check.
    const size_t bytes = static_cast<size_t>(mSize.cx) * static_cast<size_t>(mSize.cy) * 4;
    hr = engine->CopyDataFromSurfaceToBuff(engine->GetSurface(mBackTex->GetTexture()),
                                           std::span<uint8_t>(GetImagePtr(), bytes), mSize.cx, mSize.cy, 4);
    if (d3d::FAILED(hr))
        TV_LOG_DX_FAIL(hr, "sRenderEngine->CopyDataFromSurfaceToBuff(sRenderEngine->GetSurface(mBackTex->GetTexture()), GetImagePtr(), mSize.cx, mSize.cy, sizeof(DWORD))");
    return d3d::SUCCEEDED(hr);
}

// Leaves mImage null: until CreateTexture makes another, GetImagePtr returns null and
// OnPresentBegin fails.
std::unique_ptr<CImage> BitmapWrapper::CacheImage() {
    TV_PROFILE();
    return std::move(mImage);
}

uint8_t* BitmapWrapper::GetImagePtr() { return mImage ? mImage->GetBits() : nullptr; }

bool SaveImageToBmpFile(const CImage& image, const std::string& fileName) {
    return image.Save(fileName, gdi::ImageFormat::Bmp);
}

gdi::BitmapPtr BitmapWrapper::CreateHBitmap() {
    if (!mImage) return nullptr;
    gdi::BitmapPtr bitmap = gdi::Bitmap::Create(mSize.cx, mSize.cy, true);
    if (!bitmap) return nullptr;
    // Each row is addressed separately on both sides, so the two pictures need not have the same
    // row spacing.
    for (int y = 0; y < mSize.cy; ++y)
        std::memcpy(bitmap->Row(y), mImage->GetPixelAddress(0, y), static_cast<size_t>(mSize.cx) * 4);
    return bitmap;
}

}  // namespace tavlin

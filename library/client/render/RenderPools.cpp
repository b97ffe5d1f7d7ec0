/*
 * Hands out textures, depth surfaces, images, bitmaps and swap chains, looking for an existing one
 * with the same key before creating another. Textures, depth surfaces and images leave their pool
 * when handed out and come back through a Recycle method, while bitmaps and swap chains stay in
 * their maps and are shared by callers asking for the same size. CreateRenderTexture draws on the
 * texture and depth pools together, and ReleaseRenderTexture feeds both again. The limit applies
 * to each recycling pool separately; the shared maps have none.
 */
#include <cstdlib>

#include "library/client/resource/DxLog.h"
#include "library/client/render/RenderEngine.h"
#include "library/client/render/RenderTexture.h"
#include "platform/gdi/Image.h"

namespace tavlin {

namespace {

constexpr uint64_t kFreesPerLogLine = 1000;

// A pool keeps at most limit free objects: one given back to a full pool is freed. A figure whose
// picture changes size does so every frame, so only a pool's first and every kFreesPerLogLine-th
// free is logged, with the count so far.
template <class Pool, class Key, class Object>
void KeepInPool(Pool& pool, size_t limit, const Key& key, Object object, const char* poolName,
                uint64_t& freed) {
    if (pool.size() >= limit) {
        // The count is raised before the test, so free 1 logs (1 % 1000 = 1), frees 2 to 1000 stay
        // silent and free 1001 logs again.
        if (++freed % kFreesPerLogLine == 1)
            TV_LOG_DEBUG("pool full, object freed " << FormatNameValue(poolName, pool.size()) << TV_NV(limit)
                                                    << TV_NV(freed));
        return;
    }
    pool.emplace(key, std::move(object));
}

}  // namespace

// The size passes through GetPow2 and D3DXCheckTextureRequirements, so the texture's dimensions
// may differ from those asked for. Returns null without a device or when creation fails; a failed
// requirements check is only logged. A reused texture still holds its old contents.
TextureRef RenderEngine::GetTex(SIZE size, DWORD usage, d3d::D3DPOOL pool) {
    TextureRef texture;
    if (!mDevice) return texture;
    UINT w = static_cast<UINT>(GetPow2(size.cx));
    UINT h = static_cast<UINT>(GetPow2(size.cy));
    UINT numMipMap = 1;
    d3d::D3DFORMAT fmt = d3d::D3DFMT_A8R8G8B8;
    HRESULT hr = dx::D3DXCheckTextureRequirements(mDevice.Get(), &w, &h, &numMipMap, usage, &fmt, pool);
    if (d3d::FAILED(hr))
        TV_LOG_DX_FAIL(hr, "D3DXCheckTextureRequirements(mDevice, &w, &h, &numMipMap, usage, &fmt, pool)");
    // Uses the adjusted w and h because RecycleTex rebuilds its key from the dimensions the
    // texture itself reports; with the requested size the two keys would not meet.
    const TexKey key{d3d::D3DFMT_A8R8G8B8, usage, static_cast<int32_t>(pool), w, h};
    if (auto found = mCacheTexs.find(key); found != mCacheTexs.end()) {
        // Taken out of the pool, so that no second caller gets this texture while it is in use.
        texture = std::move(found->second);
        mCacheTexs.erase(found);
        return texture;
    }
    hr = dx::D3DXCreateTexture(mDevice.Get(), w, h, numMipMap, usage, fmt, pool, &texture);
    if (d3d::FAILED(hr)) {
        TV_LOG_DX_FAIL(hr, "D3DXCreateTexture(mDevice, w, h , numMipMap, usage ,fmt,pool,&ret)");
        return TextureRef();
    }
    TV_LOG_DEBUG(TV_NV(w) << TV_NV(h));
    return texture;
}

TextureRef RenderEngine::GetTargetTex(SIZE size) { return GetTex(size, d3d::D3DUSAGE_RENDERTARGET, d3d::D3DPOOL_DEFAULT); }

// Usage is 0 because Direct3D 9 allows render targets only in the default pool; a system-memory
// texture is one the CPU can lock and read.
TextureRef RenderEngine::GetMemTex(SIZE size) { return GetTex(size, 0, d3d::D3DPOOL_SYSTEMMEM); }

// The size comes from level 0 of the texture, not from what a caller asked for, since Direct3D 9
// needs a depth surface at least as large as its render target. Gives null if the device or
// texture is missing or a call fails.
SurfaceRef RenderEngine::CreateCorrDepthSurface(TextureRef texture) {
    SurfaceRef surface;
    d3d::D3DSURFACE_DESC desc;
    if (!mDevice || !texture || d3d::FAILED(texture->GetLevelDesc(0, &desc))) return surface;
    const SIZE key{static_cast<int32_t>(desc.Width), static_cast<int32_t>(desc.Height)};
    if (auto found = mDepthSurfaces.find(key); found != mDepthSurfaces.end()) {
        surface = std::move(found->second);
        mDepthSurfaces.erase(found);
        return surface;
    }
    const HRESULT hr = mDevice->CreateDepthStencilSurface(desc.Width, desc.Height, d3d::D3DFMT_D16,
                                                          d3d::D3DMULTISAMPLE_NONE, 0, d3d::TRUE, &surface, nullptr);
    if (d3d::FAILED(hr)) {
        TV_LOG_DX_FAIL(hr, "mDevice->CreateDepthStencilSurface(desc.Width, desc.Height, D3DFMT_D16, D3DMULTISAMPLE_NONE, 0, TRUE, &ret, 0)");
        return SurfaceRef();
    }
    TV_LOG_DEBUG(TV_NV(desc.Width) << TV_NV(desc.Height));
    return surface;
}

void RenderEngine::RecycleTex(TextureRef texture) {
    d3d::D3DSURFACE_DESC desc;
    if (!texture || d3d::FAILED(texture->GetLevelDesc(0, &desc))) return;
    const TexKey key{static_cast<int32_t>(desc.Format), desc.Usage, static_cast<int32_t>(desc.Pool), desc.Width,
                     desc.Height};
    KeepInPool(mCacheTexs, mPoolLimit, key, std::move(texture), "mCacheTexs.size()", mTexFrees);
}

void RenderEngine::RecycleDepthSurface(SurfaceRef surface) {
    d3d::D3DSURFACE_DESC desc;
    if (!surface || d3d::FAILED(surface->GetDesc(&desc))) return;
    KeepInPool(mDepthSurfaces, mPoolLimit,
               SIZE{static_cast<int32_t>(desc.Width), static_cast<int32_t>(desc.Height)}, std::move(surface),
               "mDepthSurfaces.size()", mDepthSurfaceFrees);
}

// The caller owns the result and gives it back with ReleaseRenderTexture. A missing depth surface
// is no error here: SetDepthSurf then falls back to the default one.
RenderTexture* RenderEngine::CreateRenderTexture(SIZE size) {
    TextureRef texture = GetTex(size, d3d::D3DUSAGE_RENDERTARGET, d3d::D3DPOOL_DEFAULT);
    if (!texture) {
        TV_LOG_ERROR("no render texture " << TV_NV(size.cx) << TV_NV(size.cy));
        return nullptr;
    }
    SurfaceRef depth = CreateCorrDepthSurface(texture);
    return new RenderTexture(std::move(texture), std::move(depth), &size);
}

RenderTexture* RenderEngine::CreateMemRenderTexture(SIZE size) {
    TextureRef texture = GetMemTex(size);
    if (!texture) {
        TV_LOG_ERROR("no read-back texture " << TV_NV(size.cx) << TV_NV(size.cy));
        return nullptr;
    }
    return new RenderTexture(std::move(texture), SurfaceRef(), &size);
}

void RenderEngine::ReleaseRenderTexture(RenderTexture*& texture) {
    if (!texture) return;
    // The pools get their own references before the delete, so a pooled texture outlives the
    // RenderTexture that held it.
    RecycleTex(texture->GetTexture());
    if (texture->GetDepthSurf()) RecycleDepthSurface(texture->GetDepthSurf());
    delete texture;
    texture = nullptr;
}

std::unique_ptr<CImage> RenderEngine::CreateImage(SIZE key, bool whole) {
    if (auto found = mCImages.find(key); found != mCImages.end()) {
        std::unique_ptr<CImage> image = std::move(found->second);
        mCImages.erase(found);
        return image;
    }
    auto image = std::make_unique<CImage>();
    if (!image->Create(key.cx, key.cy, 32, CImage::createAlphaChannel | (whole ? CImage::createUncleared : 0))) {
        TV_LOG_ERROR("create failed");
        return nullptr;
    }
    return image;
}

// A negative height asks CImage for top-down rows. {64, 32} and {64, -32} both become the key {64,
// -32}.
std::unique_ptr<CImage> RenderEngine::CreateTopDownImage(SIZE size, bool whole) {
    return CreateImage(SIZE{std::abs(size.cx), -std::abs(size.cy)}, whole);
}

void RenderEngine::RecycleImage(std::unique_ptr<CImage>& image) {
    if (!image) return;
    // GetHeight is positive for either row order, so the sign is recovered from the pitch:
    // negative means bottom-up rows and a positive height. A 64 by 32 top-down image gets {64,
    // -32}, the key CreateTopDownImage looks up. The key must be read before image is moved away.
    const SIZE key{image->GetWidth(), image->GetPitch() < 0 ? image->GetHeight() : -image->GetHeight()};
    KeepInPool(mCImages, mPoolLimit, key, std::move(image), "mCImages.size()", mImageFrees);
}

// Callers asking for the same size and kind get the same bitmap and so draw over each other's
// pixels. A non-null bits selects the DIB map and receives the pixel address, which is stored
// beside the bitmap so that a later hit can return it too.
gdi::BitmapPtr RenderEngine::GetBitmap(int width, int height, void** bits) {
    const SIZE key{width, height};
    if (bits) {
        if (auto found = mDibBitmaps.find(key); found != mDibBitmaps.end()) {
            *bits = found->second.second;
            return found->second.first;
        }
        gdi::BitmapPtr bitmap = CreateDib(&key, bits);
        if (!bitmap) {
            TV_LOG_ERROR("CreateDibBitmap Error");
            return nullptr;
        }
        mDibBitmaps.emplace(key, std::make_pair(bitmap, *bits));
        return bitmap;
    }
    if (auto found = mBitmaps.find(key); found != mBitmaps.end()) return found->second;
    gdi::BitmapPtr bitmap = gdi::Bitmap::Create(width, height, true);
    if (!bitmap) {
        TV_LOG_ERROR("CreateBitmap Error");
        return nullptr;
    }
    mBitmaps.emplace(key, bitmap);
    return bitmap;
}

SwapChainRef RenderEngine::GetSwapChain(SIZE size) {
    if (auto found = mSwapChains.find(size); found != mSwapChains.end()) return found->second;
    SwapChainRef swapChain;
    if (!mDevice || !mD3d) return swapChain;
    d3d::D3DDISPLAYMODE mode;
    HRESULT hr = mD3d->GetAdapterDisplayMode(d3d::D3DADAPTER_DEFAULT, &mode);
    if (d3d::FAILED(hr)) TV_LOG_DX_FAIL(hr, "mD3d->GetAdapterDisplayMode(D3DADAPTER_DEFAULT , &mode)");
    d3d::D3DPRESENT_PARAMETERS parameters;
    parameters.BackBufferWidth = static_cast<UINT>(size.cx);
    parameters.BackBufferHeight = static_cast<UINT>(size.cy);
    parameters.BackBufferFormat = mode.Format;
    // With COPY the back buffer keeps its contents after Present, which a discarding swap effect
    // does not promise.
    parameters.SwapEffect = d3d::D3DSWAPEFFECT_COPY;
    parameters.Windowed = d3d::TRUE;
    parameters.PresentationInterval = d3d::D3DPRESENT_INTERVAL_DEFAULT;
    hr = mDevice->CreateAdditionalSwapChain(&parameters, &swapChain);
    if (hr != d3d::S_OK) {
        TV_LOG_DX_FAIL(hr, "gHr");
        TV_LOG_ERROR("create Texture Error");
        return SwapChainRef();
    }
    mSwapChains.emplace(size, swapChain);
    return swapChain;
}

void RenderEngine::ReleaseCacheTexs() {
    TV_LOG_DEBUG("total use " << FormatNameValue("mCacheTexs.size()", mCacheTexs.size()));
    mCacheTexs.clear();
}

void RenderEngine::ReleaseDepthSurfaces() {
    TV_LOG_DEBUG("total use " << FormatNameValue("mDepthSurfaces.size()", mDepthSurfaces.size()));
    mDepthSurfaces.clear();
}

void RenderEngine::ReleaseCImages() {
    TV_LOG_DEBUG("total use " << FormatNameValue("mCImages.size()", mCImages.size()));
    for (auto& entry : mCImages) entry.second->Destroy();
    mCImages.clear();
}

void RenderEngine::ReleaseBitmaps() {
    mBitmaps.clear();
    mDibBitmaps.clear();
}

void RenderEngine::ReleaseSwapChains() { mSwapChains.clear(); }

void RenderEngine::ReleaseDxFonts() { mDxFonts.clear(); }

// Drops bitmaps, textures and swap chains only; depth surfaces, images and fonts have release
// methods of their own.
HRESULT RenderEngine::ReleaseCaches() {
    ReleaseBitmaps();
    ReleaseCacheTexs();
    mSwapChains.clear();
    return d3d::S_OK;
}

}  // namespace tavlin

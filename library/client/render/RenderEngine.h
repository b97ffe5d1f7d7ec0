#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "library/client/render/RenderTargetKind.h"
#include "library/client/resource/Model2d.h"
#include "platform/d3d/Device.h"
#include "platform/dx/Font.h"
#include "platform/dx/Matrix.h"
#include "platform/dx/Texture.h"
#include "platform/gdi/Bitmap.h"
#include "platform/gdi/Image.h"

namespace tavlin {

class ParticleRender;
class RenderTexture;
class RenderWrapper;
class SkinMeshStrategy;
class SkinMeshStrategySelector;
class ViewerBase;

// Makes a viewer of a kind; the scene library supplies it.
using ViewerFactory = ViewerBase* (*)(int kind);

using d3d::D3DCOLOR;
using d3d::DWORD;
using d3d::HRESULT;
using d3d::RECT;
using d3d::SIZE;
using d3d::UINT;
using CImage = gdi::Image;
using SurfaceRef = d3d::ComPtr<d3d::IDirect3DSurface9>;
using SwapChainRef = d3d::ComPtr<d3d::IDirect3DSwapChain9>;
using VertexBufferRef = d3d::ComPtr<d3d::IDirect3DVertexBuffer9>;
using FontRef = d3d::ComPtr<dx::ID3DXFont>;

// Size keys: cx first, then cy.
struct SizeLess {
    bool operator()(const SIZE& a, const SIZE& b) const { return std::tie(a.cx, a.cy) < std::tie(b.cx, b.cy); }
};

// Key of the free-texture pool: format, usage, pool, width, height.
struct TexKey {
    int32_t format = 0;
    uint32_t usage = 0;
    int32_t pool = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    auto Tie() const { return std::tie(format, usage, pool, width, height); }
    bool operator<(const TexKey& other) const { return Tie() < other.Tie(); }
};

// The description of a cached font.
struct DxFontKey {
    std::string mFaceName;
    SIZE mRefSize;
    SIZE mTargetSize;
    uint32_t mHeight = 0;
    uint32_t mWidth = 0;
    auto Tie() const {
        return std::tie(mRefSize.cx, mRefSize.cy, mTargetSize.cx, mTargetSize.cy, mHeight, mWidth, mFaceName);
    }
    bool operator<(const DxFontKey& other) const { return Tie() < other.Tie(); }
};

// A cached stretch quad, found again by its two rectangles.
struct StretchCacheEntry {
    RECT mFromRect;
    RECT mToRect;
    uint32_t mTexWidth = 0;
    uint32_t mTexHeight = 0;
    VertexBufferRef mVb;
};

// The one owner of the Direct3D object and device: creation, states and lights, the cooperative-level
// test with the device reset, pools of textures, depth surfaces and images, caches of swap chains,
// bitmaps, fonts and stretch quads, read-back copies, stretches, text, and the render-target factory.
// Main thread only; nothing here throws.
class RenderEngine {
public:
    RenderEngine();
    ~RenderEngine();
    RenderEngine(const RenderEngine&) = delete;
    RenderEngine& operator=(const RenderEngine&) = delete;

    // ---- device ----
    bool CreateDevice();
    HRESULT InitD3D();
    void LogDevice();
    void CheckAdapterDescription(const char* description);
    bool TestCooperativeLevel();
    HRESULT BeginDraw();
    HRESULT EndDraw();
    void Release();
    bool CanStretch() const;
    static int GetPow2(int n);
    // The caller owns the result; null for an unknown kind (or a kind whose target is not built).
    RenderWrapper* CreateWrapper(RenderTargetKind::Enum kind, int width, int height);
    // The caller owns the result; null for an unknown kind or before the factory is set.
    ViewerBase* CreateViewer(int kind) { return mViewerFactory ? mViewerFactory(kind) : nullptr; }
    void SetViewerFactory(ViewerFactory factory) { mViewerFactory = factory; }
    d3d::ComPtr<d3d::IDirect3DDevice9> GetDevice() const { return mDevice; }
    d3d::IDirect3DDevice9* Device() const { return mDevice.Get(); }
    const d3d::D3DPRESENT_PARAMETERS& PresentParameters() const { return mD3dpp; }
    const d3d::D3DCAPS9& Caps() const { return mD3dCaps; }
    bool IsResetPending() const { return mResetPending; }
    void SetResetPending(bool pending) { mResetPending = pending; }
    // The skinning strategy chosen for the device on the first request; null without a device.
    SkinMeshStrategy* GetSkinMeshStrategy();
    // The particle renderer made with the device; null without one.
    ParticleRender* GetParticleRender() const { return mParticleRender.get(); }
    // Hands view and projection to the skinning strategy; 0.
    int SetTransform(const dx::D3DXMATRIX* view, const dx::D3DXMATRIX* projection);
    // Hands the stage-0 texture matrix to the skinning strategy; 0.
    int SetTextureUV(const dx::D3DXMATRIX* uv);
    // Top-down 32-bit DIB of the size and its pixel address.
    static gdi::BitmapPtr CreateDib(const SIZE* size, void** bits);

    // ---- states, lights, transforms ----
    void InitRenderState();
    void InitLight();
    void SetDefaultLights();
    HRESULT SetWorldMat(const dx::D3DXMATRIX* worldMat);
    HRESULT SetViewMat(const dx::D3DXMATRIX* viewMat);
    HRESULT SetViewPort(const RECT* rect);
    HRESULT SetViewPort();
    int ClearColor(D3DCOLOR color);
    HRESULT SetRenderTarget(TextureRef texture);
    HRESULT SetRenderTarget(SwapChainRef swapChain);
    HRESULT SetDepthSurf(SurfaceRef surface);
    SurfaceRef GetSurface(TextureRef texture);
    SurfaceRef GetSurface(SwapChainRef swapChain);
    HRESULT LockSurface(SurfaceRef surface, d3d::D3DLOCKED_RECT* lockedRect);
    HRESULT UnlockSurface(SurfaceRef surface);
    HRESULT SaveTexture(TextureRef texture, const std::string& filename, dx::D3DXIMAGE_FILEFORMAT format);
    TextureRef CreateTex(SIZE* size, DWORD usage, d3d::D3DPOOL pool);

    // ---- pools and caches ----
    TextureRef GetTex(SIZE size, DWORD usage, d3d::D3DPOOL pool);
    TextureRef GetTargetTex(SIZE size);
    TextureRef GetMemTex(SIZE size);
    SurfaceRef CreateCorrDepthSurface(TextureRef texture);
    // Give-backs to a pool that holds RENDER_POOL_LIMIT free objects free the object (logged).
    void RecycleTex(TextureRef texture);
    void RecycleDepthSurface(SurfaceRef surface);
    // Null (logged) when no texture can be had for the size.
    RenderTexture* CreateRenderTexture(SIZE size);
    RenderTexture* CreateMemRenderTexture(SIZE size);
    void ReleaseRenderTexture(RenderTexture*& texture);
    // A picture of the size from the pool (its pixels as they were left), else a new one: cleared, unless
    // the caller writes every pixel (`whole`).
    std::unique_ptr<CImage> CreateImage(SIZE key, bool whole = false);
    std::unique_ptr<CImage> CreateTopDownImage(SIZE size, bool whole = false);
    void RecycleImage(std::unique_ptr<CImage>& image);
    // Null (logged) when the bitmap cannot be made.
    gdi::BitmapPtr GetBitmap(int width, int height, void** bits = nullptr);
    // Null (logged) when the swap chain cannot be made.
    SwapChainRef GetSwapChain(SIZE size);
    void ReleaseCacheTexs();
    void ReleaseDepthSurfaces();
    void ReleaseCImages();
    void ReleaseBitmaps();
    void ReleaseSwapChains();
    void ReleaseDxFonts();
    HRESULT ReleaseCaches();
    size_t PooledTextureCount() const { return mCacheTexs.size(); }
    size_t PooledDepthSurfaceCount() const { return mDepthSurfaces.size(); }
    size_t PooledImageCount() const { return mCImages.size(); }
    size_t StretchCacheSize() const { return mStretchCache.size(); }
    size_t FontCount() const { return mDxFonts.size(); }
    const StretchCacheEntry* FindStretchEntry(const RECT& from, const RECT& to) const;

    // ---- read-back and pixel copies; destinations are spans and are checked against the copy ----
    HRESULT FrontRenderTextureToBackRenderTexture(RenderTexture* front, RenderTexture* back);
    HRESULT GetRenderTargetData(SurfaceRef from, SurfaceRef to);
    HRESULT CopyDataFromSurfaceToBuff(SurfaceRef surface, std::span<uint8_t> toBuff, int width, int height,
                                      int colorFormatLength, int x = 0, int y = 0);
    HRESULT CopyDataFromSurfaceToCImage(SurfaceRef surface, CImage* image, int width, int height,
                                        int colorFormatLength, int x = 0, int y = 0);
    HRESULT CopyDataFromSurfaceToCImage(SurfaceRef surface, std::span<uint8_t> toBuff, int toPitch, int width,
                                        int height, int colorFormatLength, int x = 0, int y = 0);
    HRESULT CopyDataFromSurfaceToBitmap(SurfaceRef surface, gdi::Bitmap* bitmap, int width, int height,
                                        int colorFormatLength);
    HRESULT CopyDataFromSurfaceToBuffFast(SurfaceRef surface, std::span<uint8_t> toBuff, int width, int height,
                                          int colorFormatLength);
    HRESULT ScaleCopyDataFromSurfaceToBuff(SurfaceRef surface, int x, int y, int fromWidth, int fromHeight,
                                           std::span<uint8_t> toBuff, int toWidth, int toHeight,
                                           int colorFormatLength);
    HRESULT ScaleTransparenceSurfaceToBuff(SurfaceRef surface, int fromWidth, int fromHeight,
                                           std::span<uint8_t> toBuff, int toWidth, int toHeight,
                                           int colorFormatLength, D3DCOLOR transparentColor);
    HRESULT CopyTransparenceSurfaceToBuff(SurfaceRef surface, int fromWidth, int fromHeight,
                                          std::span<uint8_t> toBuff, int toWidth, int toHeight,
                                          int colorFormatLength, D3DCOLOR transparentColor);
    bool UsingMMX() const { return mUsingMMX; }

    // ---- stretch ----
    HRESULT StretchTexutreRect(TextureRef fromTexture, const RECT& fromRect, SurfaceRef toSurface,
                               const RECT& toRect, d3d::D3DTEXTUREFILTERTYPE filter);
    HRESULT StretchRect(TextureRef fromTexture, const RECT& fromRect, TextureRef toTexture, const RECT& toRect,
                        d3d::D3DTEXTUREFILTERTYPE filter);
    HRESULT StretchRect(TextureRef fromTexture, const RECT& fromRect, SwapChainRef toSwapChain, const RECT& toRect,
                        d3d::D3DTEXTUREFILTERTYPE filter);
    HRESULT DxStretchRect(SurfaceRef fromSurface, const RECT& fromRect, SurfaceRef toSurface, const RECT& toRect,
                          d3d::D3DTEXTUREFILTERTYPE filter);

    // ---- fonts and text ----
    FontRef GetDxFont(const DxFontKey& key);
    HRESULT DrawTextA(const char* text, const RECT& rect, SIZE refSize, SIZE targetSize, uint32_t height,
                      uint32_t width, DWORD format, D3DCOLOR color, const char* faceName);

private:
    // The device lets go of the targets, textures and buffers it holds, so that they and it can be freed.
    void UnbindDeviceObjects();
    StretchCacheEntry* FindOrMakeStretchEntry(const RECT& from, const RECT& to, UINT texWidth, UINT texHeight,
                                              HRESULT* hr);

    d3d::ComPtr<d3d::IDirect3D9> mD3d;
    d3d::ComPtr<d3d::IDirect3DDevice9> mDevice;
    std::unique_ptr<SkinMeshStrategySelector> mSkinSelector;  // made with the device, deleted by Release
    std::unique_ptr<ParticleRender> mParticleRender;          // made with the device, deleted by Release
    SurfaceRef mDefaultDepthSurf;
    SurfaceRef mMainSurf;
    win::HWND mHwnd = nullptr;
    ViewerFactory mViewerFactory = nullptr;
    std::map<SIZE, std::pair<gdi::BitmapPtr, void*>, SizeLess> mDibBitmaps;
    std::map<SIZE, gdi::BitmapPtr, SizeLess> mBitmaps;
    std::multimap<TexKey, TextureRef> mCacheTexs;
    std::multimap<SIZE, SurfaceRef, SizeLess> mDepthSurfaces;
    std::multimap<SIZE, std::unique_ptr<CImage>, SizeLess> mCImages;
    std::map<SIZE, SwapChainRef, SizeLess> mSwapChains;
    std::map<DxFontKey, FontRef> mDxFonts;
    std::vector<StretchCacheEntry> mStretchCache;
    d3d::D3DPRESENT_PARAMETERS mD3dpp;
    d3d::D3DCAPS9 mD3dCaps;
    bool mResetPending = false;
    bool mUsingMMX = false;
    bool mStretchDisabled = false;
    // Free objects each pool keeps: "RENDER_POOL_LIMIT" of "ConstOption".
    static constexpr int32_t kDefaultPoolLimit = 64;
    size_t mPoolLimit = kDefaultPoolLimit;
    // Objects each pool freed because it was full.
    uint64_t mTexFrees = 0;
    uint64_t mDepthSurfaceFrees = 0;
    uint64_t mImageFrees = 0;
};

// The engine of the running Application, stored into the caller's file-local pointer.
RenderEngine* GetRenderEngineOnce(RenderEngine*& cached);

}  // namespace tavlin

/*
 * Keeps Direct3D surfaces, textures, vertex and index buffers and swap chains in ordinary memory.
 * They share one base that ties them to the device: unless implicit, an object holds a device
 * reference and, in the default pool, is also counted with AddResetBlocker until it is destroyed.
 * Textures and swap chains own implicit surfaces and hand them out with an added reference. Pixels
 * and buffer bytes are reached by a lock, which must be undone before the next one is granted.
 * Present scales a swap chain's back buffer into a window's pixels and then asks the window layer
 * to show them.
 */
#include "platform/d3d/Resources.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/d3d/Device.h"
#include "platform/d3d/Script.h"
#include "platform/win/Window.h"

namespace d3d {

UINT BytesPerPixel(D3DFORMAT format) {
    switch (format) {
        case D3DFMT_A8R8G8B8:
        case D3DFMT_X8R8G8B8:
            return 4;
        case D3DFMT_D16:
            return 2;
        // Any other format counts 0 bytes, so a surface made with it gets pitch 0 and no pixel
        // storage, whatever its width and height.
        default:
            return 0;
    }
}

IDirect3DResource9::IDirect3DResource9(IDirect3DDevice9* device, D3DPOOL pool, bool implicit)
    : mDevice(device), mPool(pool), mImplicit(implicit) {
    // mDevice is stored all the same, so GetDevice works on implicit objects too. A counted
    // reference from an object the device itself owns would form a cycle and keep both alive.
    if (mImplicit) return;
    mDevice->AddRef();
    if (mPool == D3DPOOL_DEFAULT) mDevice->AddResetBlocker(1);
}

IDirect3DResource9::~IDirect3DResource9() {
    if (mImplicit) return;
    // Mirrors the constructor under the same conditions, so the count balances. The blocker goes
    // first because Release may drop the last reference and destroy the device.
    if (mPool == D3DPOOL_DEFAULT) mDevice->AddResetBlocker(-1);
    mDevice->Release();
}

HRESULT IDirect3DResource9::GetDevice(IDirect3DDevice9** device) {
    if (!device) return D3DERR_INVALIDCALL;
    // The caller gets a reference of its own and has to release it.
    mDevice->AddRef();
    *device = mDevice;
    return S_OK;
}

// ---- surfaces ----
IDirect3DSurface9::IDirect3DSurface9(IDirect3DDevice9* device, UINT width, UINT height, D3DFORMAT format,
                                     DWORD usage, D3DPOOL pool, bool implicit)
    : IDirect3DResource9(device, pool, implicit),
      mPitch(static_cast<int32_t>(width * BytesPerPixel(format))),
      mBits(static_cast<size_t>(mPitch) * height) {
    mDesc.Format = format;
    mDesc.Usage = usage;
    mDesc.Pool = pool;
    mDesc.Width = width;
    mDesc.Height = height;
}

HRESULT IDirect3DSurface9::GetDesc(D3DSURFACE_DESC* desc) const {
    if (!desc) return D3DERR_INVALIDCALL;
    *desc = mDesc;
    return S_OK;
}

HRESULT IDirect3DSurface9::LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD) {
    if (!locked || mLocked) return D3DERR_INVALIDCALL;
    // An empty rectangle can pass Holds, so emptiness is tested separately. mLocked is set after
    // all checks, so a refused lock leaves the surface as it was.
    const RECT area = rect ? *rect : Bounds();
    if (area.IsEmpty() || !Holds(area)) return D3DERR_INVALIDCALL;
    mLocked = true;
    locked->Pitch = mPitch;
    // Points straight into mBits, at the rectangle's top left pixel. For a 64 pixel wide 32-bit
    // surface the pitch is 256, so left 3 and top 2 give byte 2 * 256 + 3 * 4 = 524.
    locked->pBits = mBits.data() + static_cast<size_t>(area.top) * mPitch +
                    static_cast<size_t>(area.left) * BytesPerPixel(mDesc.Format);
    return S_OK;
}

HRESULT IDirect3DSurface9::UnlockRect() {
    if (!mLocked) return D3DERR_INVALIDCALL;
    // The caller wrote into mBits directly, so there is nothing to copy back.
    mLocked = false;
    return S_OK;
}

// ---- textures ----
IDirect3DTexture9::IDirect3DTexture9(IDirect3DDevice9* device, UINT width, UINT height, UINT levels, DWORD usage,
                                     D3DFORMAT format, D3DPOOL pool)
    : IDirect3DResource9(device, pool, false) {
    UINT w = width, h = height;
    // levels 0 asks for the full chain down to 1x1, and a larger count than that also stops there.
    // For example, 8x2 gives 8x2, 4x1, 2x1 and 1x1, as the shorter side is held at 1.
    for (UINT level = 0; levels == 0 || level < levels; ++level) {
        // Level surfaces live inside the texture: they take no device reference of their own.
        mLevels.push_back(new IDirect3DSurface9(device, w, h, format, usage, pool, true));
        if (w == 1 && h == 1) break;
        w = std::max(1u, w / 2);
        h = std::max(1u, h / 2);
    }
}

IDirect3DTexture9::~IDirect3DTexture9() {
    // Drops the texture's own reference; a level obtained through GetSurfaceLevel still has its
    // caller's.
    for (IDirect3DSurface9* level : mLevels) level->Release();
}

HRESULT IDirect3DTexture9::GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) const {
    if (level >= mLevels.size() || !desc) return D3DERR_INVALIDCALL;
    mLevels[level]->GetDesc(desc);
    // Changes the caller's copy alone; the level surface keeps its own description.
    desc->Type = D3DRTYPE_TEXTURE;
    return S_OK;
}

HRESULT IDirect3DTexture9::GetSurfaceLevel(UINT level, IDirect3DSurface9** surface) {
    if (level >= mLevels.size() || !surface) return D3DERR_INVALIDCALL;
    mLevels[level]->AddRef();
    *surface = mLevels[level];
    return S_OK;
}

HRESULT IDirect3DTexture9::LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) {
    if (level >= mLevels.size()) return D3DERR_INVALIDCALL;
    // The lock flag lives in the level surface, so different levels can be locked at the same
    // time.
    return mLevels[level]->LockRect(locked, rect, flags);
}

HRESULT IDirect3DTexture9::UnlockRect(UINT level) {
    if (level >= mLevels.size()) return D3DERR_INVALIDCALL;
    return mLevels[level]->UnlockRect();
}

// ---- buffers ----
template <typename Desc>
BufferResource<Desc>::BufferResource(IDirect3DDevice9* device, UINT length, DWORD usage, D3DPOOL pool)
    : IDirect3DResource9(device, pool, false), mData(length) {
    mDesc.Usage = usage;
    mDesc.Pool = pool;
    mDesc.Size = length;
}

template <typename Desc>
HRESULT BufferResource<Desc>::Lock(UINT offset, UINT size, void** data, DWORD flags) {
    // Logged ahead of the checks, so refused calls appear in the log too.
    if (LoggingCalls())
        LogCall("Lock(" + std::to_string(offset) + ", " + std::to_string(size) + ", " +
                std::to_string(flags) + ")");
    // offset may equal the buffer's size but not exceed it, which keeps the subtraction below from
    // wrapping. In a 100-byte buffer, Lock(40, 0) covers the last 60 bytes and Lock(100, 0)
    // succeeds with none.
    if (!data || mLocked || offset > mData.size()) return D3DERR_INVALIDCALL;
    if (size == 0) size = static_cast<UINT>(mData.size()) - offset;
    if (offset + size > mData.size()) return D3DERR_INVALIDCALL;
    mLocked = true;
    *data = mData.data() + offset;
    return S_OK;
}

template <typename Desc>
HRESULT BufferResource<Desc>::Unlock() {
    if (!mLocked) return D3DERR_INVALIDCALL;
    mLocked = false;
    return S_OK;
}

template <typename Desc>
HRESULT BufferResource<Desc>::GetDesc(Desc* desc) const {
    if (!desc) return D3DERR_INVALIDCALL;
    *desc = mDesc;
    return S_OK;
}

// The member functions are defined in this file, so other files link against these two
// instantiations. A further description type needs its own line here.
template class BufferResource<D3DVERTEXBUFFER_DESC>;
template class BufferResource<D3DINDEXBUFFER_DESC>;

IDirect3DVertexBuffer9::IDirect3DVertexBuffer9(IDirect3DDevice9* device, UINT length, DWORD usage, DWORD fvf,
                                               D3DPOOL pool)
    : BufferResource(device, length, usage, pool) {
    // FVF belongs to the vertex description alone, so it is filled in here and not in the shared
    // base.
    mDesc.FVF = fvf;
}

IDirect3DIndexBuffer9::IDirect3DIndexBuffer9(IDirect3DDevice9* device, UINT length, DWORD usage, D3DFORMAT format,
                                             D3DPOOL pool)
    : BufferResource(device, length, usage, pool) {
    mDesc.Format = format;
}

// ---- swap chains ----
IDirect3DSwapChain9::IDirect3DSwapChain9(IDirect3DDevice9* device, const D3DPRESENT_PARAMETERS& parameters,
                                         bool implicit)
    : IDirect3DResource9(device, D3DPOOL_DEFAULT, implicit),
      mParameters(parameters),
      mBackBuffer(new IDirect3DSurface9(device, parameters.BackBufferWidth, parameters.BackBufferHeight,
                                        parameters.BackBufferFormat == D3DFMT_UNKNOWN ? D3DFMT_X8R8G8B8
                                                                                      : parameters.BackBufferFormat,
                                        D3DUSAGE_RENDERTARGET, D3DPOOL_DEFAULT, true)) {}

IDirect3DSwapChain9::~IDirect3DSwapChain9() { mBackBuffer->Release(); }

HRESULT IDirect3DSwapChain9::GetBackBuffer(UINT index, D3DBACKBUFFER_TYPE, IDirect3DSurface9** surface) {
    // There is a single back buffer, so 0 is the one valid index.
    if (index != 0 || !surface) return D3DERR_INVALIDCALL;
    mBackBuffer->AddRef();
    *surface = mBackBuffer;
    return S_OK;
}

// Returns what the constructor was given: D3DFMT_UNKNOWN stays so here, although the back buffer
// was then made as D3DFMT_X8R8G8B8.
HRESULT IDirect3DSwapChain9::GetPresentParameters(D3DPRESENT_PARAMETERS* parameters) const {
    if (!parameters) return D3DERR_INVALIDCALL;
    *parameters = mParameters;
    return S_OK;
}

HRESULT IDirect3DSwapChain9::Present(const RECT* sourceRect, const RECT* destRect, HWND destWindow, const void*,
                                     DWORD) {
    // An explicit destWindow takes precedence over the window named in the parameters.
    HWND window = destWindow ? destWindow : mParameters.hDeviceWindow;
    win::SurfaceView view;
    if (!window || !win::GetWindowSurface(window, &view)) return D3DERR_INVALIDCALL;
    RECT client;
    win::GetClientRect(window, &client);
    const RECT source = sourceRect ? *sourceRect : mBackBuffer->Bounds();
    const RECT dest = destRect ? *destRect : client;
    if (!mBackBuffer->Holds(source)) return D3DERR_INVALIDCALL;
    // An empty source can pass Holds while lying on the lower edge, where sy would name a row past
    // the last one. Such a call succeeds without drawing or presenting.
    if (source.IsEmpty() || dest.IsEmpty()) return S_OK;
    // Point-sampled scaling from source to dest, clipped to the window's visible part; alpha made opaque.
    for (int32_t y = dest.top; y < dest.bottom; ++y) {
        // dest is in client coordinates; view.origin moves it into the window's pixel buffer,
        // where the clip is tested.
        const int32_t by = view.origin.y + y;
        if (by < view.clip.top || by >= view.clip.bottom) continue;
        // Showing 100 source rows on 200 takes row 51 * 100 / 200 = 25 for y 51. The product is
        // 64-bit as it may exceed 32 bits, and the quotient stays below the source height because
        // y stays below dest.bottom.
        const int32_t sy = source.top + static_cast<int32_t>(int64_t(y - dest.top) * source.Height() / dest.Height());
        const uint32_t* src = mBackBuffer->Row32(static_cast<UINT>(sy));
        uint32_t* dst = view.pixels + static_cast<size_t>(by) * view.stride;
        for (int32_t x = dest.left; x < dest.right; ++x) {
            const int32_t bx = view.origin.x + x;
            if (bx < view.clip.left || bx >= view.clip.right) continue;
            const int32_t sx =
                source.left + static_cast<int32_t>(int64_t(x - dest.left) * source.Width() / dest.Width());
            dst[bx] = src[sx] | 0xFF000000u;
        }
    }
    return win::PresentWindow(window, &dest) ? S_OK : D3DERR_INVALIDCALL;
}

}  // namespace d3d

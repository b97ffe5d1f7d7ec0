#pragma once

#include <cstdint>
#include <vector>

#include "platform/d3d/Errors.h"
#include "platform/d3d/Unknown.h"

namespace d3d {

class IDirect3DDevice9;

// Bytes per pixel of a surface format; 0 for formats the device does not store.
UINT BytesPerPixel(D3DFORMAT format);

// A device object: holds a reference to its device and counts itself among the default-pool objects.
class IDirect3DResource9 : public IUnknown {
public:
    HRESULT GetDevice(IDirect3DDevice9** device);
    D3DPOOL GetPool() const { return mPool; }

protected:
    // An implicit object (the device's own back buffer and depth surface) holds no device reference.
    IDirect3DResource9(IDirect3DDevice9* device, D3DPOOL pool, bool implicit);
    ~IDirect3DResource9() override;
    IDirect3DDevice9* Device() const { return mDevice; }

private:
    IDirect3DDevice9* mDevice;
    D3DPOOL mPool;
    bool mImplicit;
};

// A 2D block of pixels (colour formats as 32-bit BGRA words, D16 as 16-bit words), rows top-down.
class IDirect3DSurface9 : public IDirect3DResource9 {
public:
    IDirect3DSurface9(IDirect3DDevice9* device, UINT width, UINT height, D3DFORMAT format, DWORD usage, D3DPOOL pool,
                      bool implicit);

    HRESULT GetDesc(D3DSURFACE_DESC* desc) const;
    // Null rect: the whole surface. Only one lock at a time.
    HRESULT LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags);
    HRESULT UnlockRect();

    UINT Width() const { return mDesc.Width; }
    UINT Height() const { return mDesc.Height; }
    D3DFORMAT Format() const { return mDesc.Format; }
    RECT Bounds() const { return RECT{0, 0, static_cast<int32_t>(mDesc.Width), static_cast<int32_t>(mDesc.Height)}; }
    // True when the rectangle lies within the surface; an empty one may.
    bool Holds(const RECT& r) const {
        return r.left >= 0 && r.top >= 0 && r.right <= static_cast<int32_t>(mDesc.Width) &&
               r.bottom <= static_cast<int32_t>(mDesc.Height);
    }
    int32_t Pitch() const { return mPitch; }
    uint8_t* Bits() { return mBits.data(); }
    const uint8_t* Bits() const { return mBits.data(); }
    uint32_t* Row32(UINT y) { return reinterpret_cast<uint32_t*>(mBits.data() + static_cast<size_t>(y) * mPitch); }
    const uint32_t* Row32(UINT y) const {
        return reinterpret_cast<const uint32_t*>(mBits.data() + static_cast<size_t>(y) * mPitch);
    }
    uint16_t* Row16(UINT y) { return reinterpret_cast<uint16_t*>(mBits.data() + static_cast<size_t>(y) * mPitch); }
    bool IsColor() const { return BytesPerPixel(mDesc.Format) == 4; }
    bool IsLocked() const { return mLocked; }

private:
    D3DSURFACE_DESC mDesc;
    int32_t mPitch;
    std::vector<uint8_t> mBits;
    bool mLocked = false;
};

// A texture: a chain of surface levels, each half the size of the one before.
class IDirect3DTexture9 : public IDirect3DResource9 {
public:
    IDirect3DTexture9(IDirect3DDevice9* device, UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                      D3DPOOL pool);
    ~IDirect3DTexture9() override;

    UINT GetLevelCount() const { return static_cast<UINT>(mLevels.size()); }
    HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) const;
    HRESULT GetSurfaceLevel(UINT level, IDirect3DSurface9** surface);
    HRESULT LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags);
    HRESULT UnlockRect(UINT level);

    IDirect3DSurface9* Level(UINT level) const { return mLevels[level]; }

private:
    std::vector<IDirect3DSurface9*> mLevels;  // one reference each
};

// The bytes of a vertex or index buffer and their description; one lock at a time.
template <typename Desc>
class BufferResource : public IDirect3DResource9 {
public:
    // size 0 with offset 0: the whole buffer.
    HRESULT Lock(UINT offset, UINT size, void** data, DWORD flags);
    HRESULT Unlock();
    HRESULT GetDesc(Desc* desc) const;
    const uint8_t* Data() const { return mData.data(); }
    UINT Size() const { return static_cast<UINT>(mData.size()); }

protected:
    BufferResource(IDirect3DDevice9* device, UINT length, DWORD usage, D3DPOOL pool);

    Desc mDesc;

private:
    std::vector<uint8_t> mData;
    bool mLocked = false;
};

class IDirect3DVertexBuffer9 : public BufferResource<D3DVERTEXBUFFER_DESC> {
public:
    IDirect3DVertexBuffer9(IDirect3DDevice9* device, UINT length, DWORD usage, DWORD fvf, D3DPOOL pool);
};

class IDirect3DIndexBuffer9 : public BufferResource<D3DINDEXBUFFER_DESC> {
public:
    IDirect3DIndexBuffer9(IDirect3DDevice9* device, UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool);
    D3DFORMAT Format() const { return mDesc.Format; }
};

// A back buffer that Present copies into a window of the window layer.
class IDirect3DSwapChain9 : public IDirect3DResource9 {
public:
    IDirect3DSwapChain9(IDirect3DDevice9* device, const D3DPRESENT_PARAMETERS& parameters, bool implicit);
    ~IDirect3DSwapChain9() override;

    HRESULT GetBackBuffer(UINT index, D3DBACKBUFFER_TYPE type, IDirect3DSurface9** surface);
    HRESULT GetPresentParameters(D3DPRESENT_PARAMETERS* parameters) const;
    // Copies the back buffer (or sourceRect of it) into destRect of the window (its client area when null).
    HRESULT Present(const RECT* sourceRect, const RECT* destRect, HWND destWindow, const void* dirtyRegion,
                    DWORD flags);

private:
    D3DPRESENT_PARAMETERS mParameters;
    IDirect3DSurface9* mBackBuffer;
};

}  // namespace d3d

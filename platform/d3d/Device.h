#pragma once

#include <array>
#include <map>
#include <memory>
#include <vector>

#include "platform/d3d/Errors.h"
#include "platform/d3d/Resources.h"
#include "platform/d3d/Unknown.h"

namespace d3d {

class IDirect3DDevice9;
class Rasterizer;
struct ClipVertex;

// The Direct3D object: one adapter (the software rasteriser), caps from the device script.
class IDirect3D9 : public IUnknown {
public:
    UINT GetAdapterCount() const;
    HRESULT GetAdapterIdentifier(UINT adapter, DWORD flags, D3DADAPTER_IDENTIFIER9* identifier) const;
    HRESULT GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* mode) const;
    HRESULT GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS9* caps) const;
    // A zero back-buffer size takes the window's client size; a window is needed only for that.
    HRESULT CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focusWindow, DWORD behaviorFlags,
                         D3DPRESENT_PARAMETERS* parameters, IDirect3DDevice9** device);
};

// Null when the script says so (or for another SDK version).
IDirect3D9* Direct3DCreate9(UINT sdkVersion);

struct StreamSource {
    IDirect3DVertexBuffer9* buffer = nullptr;
    UINT offset = 0;
    UINT stride = 0;
};

struct LightSlot {
    D3DLIGHT9 light;
    bool enabled = false;
};

// Everything the pipeline reads when it draws.
struct DeviceState {
    std::array<DWORD, kRenderStateCount> renderStates{};
    std::array<std::array<DWORD, kTextureStageStateCount>, kTextureStageCount> stageStates{};
    std::array<std::array<DWORD, kSamplerStateCount>, kTextureStageCount> samplerStates{};
    std::array<IDirect3DTexture9*, kTextureStageCount> textures{};
    D3DMATRIX view, projection;
    std::array<D3DMATRIX, kTextureStageCount> textureTransforms;
    std::array<D3DMATRIX, kWorldMatrixCount> world;
    std::map<DWORD, LightSlot> lights;
    D3DMATERIAL9 material;
    D3DVIEWPORT9 viewport;
    DWORD fvf = 0;
    StreamSource stream;
    IDirect3DIndexBuffer9* indices = nullptr;
    IDirect3DSurface9* renderTarget = nullptr;
    IDirect3DSurface9* depthStencil = nullptr;
};

// The device: resource factory, state holder and software rasteriser.
class IDirect3DDevice9 : public IUnknown {
public:
    IDirect3DDevice9(IDirect3D9* d3d, HWND window, DWORD behaviorFlags, const D3DPRESENT_PARAMETERS& parameters);

    // ---- device life ----
    HRESULT TestCooperativeLevel();
    // Fails with D3DERR_INVALIDCALL while default-pool objects other than the implicit ones are alive.
    HRESULT Reset(D3DPRESENT_PARAMETERS* parameters);
    HRESULT GetDeviceCaps(D3DCAPS9* caps) const;
    HRESULT GetDirect3D(IDirect3D9** d3d);
    HRESULT Present(const RECT* sourceRect, const RECT* destRect, HWND destWindow, const void* dirtyRegion);
    HRESULT GetSwapChain(UINT index, IDirect3DSwapChain9** swapChain);
    HRESULT CreateAdditionalSwapChain(D3DPRESENT_PARAMETERS* parameters, IDirect3DSwapChain9** swapChain);
    HRESULT GetBackBuffer(UINT swapChain, UINT index, D3DBACKBUFFER_TYPE type, IDirect3DSurface9** surface);
    HRESULT SetSoftwareVertexProcessing(BOOL software);
    BOOL GetSoftwareVertexProcessing() const { return mSoftwareProcessing; }

    // ---- resources ----
    // levels 0: the whole chain down to 1x1.
    HRESULT CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                          IDirect3DTexture9** texture, void* sharedHandle);
    HRESULT CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool, IDirect3DVertexBuffer9** buffer,
                               void* sharedHandle);
    HRESULT CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                              IDirect3DIndexBuffer9** buffer, void* sharedHandle);
    HRESULT CreateRenderTarget(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE multiSample,
                               DWORD quality, BOOL lockable, IDirect3DSurface9** surface, void* sharedHandle);
    HRESULT CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE multiSample,
                                      DWORD quality, BOOL discard, IDirect3DSurface9** surface, void* sharedHandle);
    HRESULT CreateOffscreenPlainSurface(UINT width, UINT height, D3DFORMAT format, D3DPOOL pool,
                                        IDirect3DSurface9** surface, void* sharedHandle);

    // ---- copies ----
    // Render target into a system-memory surface of the same size and format.
    HRESULT GetRenderTargetData(IDirect3DSurface9* renderTarget, IDirect3DSurface9* destSurface);
    HRESULT UpdateSurface(IDirect3DSurface9* source, const RECT* sourceRect, IDirect3DSurface9* dest,
                          const POINT* destPoint);
    // Scaled copy between colour surfaces with point or linear filtering (D3DTEXF_*).
    HRESULT StretchRect(IDirect3DSurface9* source, const RECT* sourceRect, IDirect3DSurface9* dest,
                        const RECT* destRect, D3DTEXTUREFILTERTYPE filter);
    HRESULT ColorFill(IDirect3DSurface9* surface, const RECT* rect, D3DCOLOR color);

    // ---- targets and scenes ----
    HRESULT SetRenderTarget(DWORD index, IDirect3DSurface9* surface);  // also resets the viewport to it
    HRESULT GetRenderTarget(DWORD index, IDirect3DSurface9** surface);
    HRESULT SetDepthStencilSurface(IDirect3DSurface9* surface);
    HRESULT GetDepthStencilSurface(IDirect3DSurface9** surface);
    HRESULT BeginScene();
    HRESULT EndScene();
    HRESULT Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil);

    // ---- state ----
    HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix);
    HRESULT GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) const;
    HRESULT MultiplyTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix);
    HRESULT SetViewport(const D3DVIEWPORT9* viewport);
    HRESULT GetViewport(D3DVIEWPORT9* viewport) const;
    HRESULT SetMaterial(const D3DMATERIAL9* material);
    HRESULT GetMaterial(D3DMATERIAL9* material) const;
    HRESULT SetLight(DWORD index, const D3DLIGHT9* light);
    HRESULT GetLight(DWORD index, D3DLIGHT9* light) const;
    HRESULT LightEnable(DWORD index, BOOL enable);
    HRESULT GetLightEnable(DWORD index, BOOL* enable) const;
    HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value);
    HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) const;
    HRESULT SetTexture(DWORD stage, IDirect3DTexture9* texture);
    HRESULT GetTexture(DWORD stage, IDirect3DTexture9** texture);
    HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value);
    HRESULT GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value) const;
    HRESULT SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value);
    HRESULT GetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD* value) const;
    HRESULT SetFVF(DWORD fvf);
    HRESULT GetFVF(DWORD* fvf) const;
    HRESULT SetStreamSource(UINT stream, IDirect3DVertexBuffer9* buffer, UINT offset, UINT stride);
    HRESULT GetStreamSource(UINT stream, IDirect3DVertexBuffer9** buffer, UINT* offset, UINT* stride);
    HRESULT SetIndices(IDirect3DIndexBuffer9* indices);
    HRESULT GetIndices(IDirect3DIndexBuffer9** indices);

    // ---- drawing ----
    HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount);
    HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, int32_t baseVertexIndex, UINT minVertexIndex,
                                 UINT numVertices, UINT startIndex, UINT primitiveCount);
    HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* vertices, UINT stride);
    HRESULT DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT minVertexIndex, UINT numVertices,
                                   UINT primitiveCount, const void* indices, D3DFORMAT indexFormat,
                                   const void* vertices, UINT stride);

    // Default-pool objects alive (a Reset needs none); resources keep it up to date.
    void AddResetBlocker(int delta) { mResetBlockers += delta; }
    const DeviceState& State() const { return mState; }

private:
    ~IDirect3DDevice9() override;
    void SetDefaultStates();
    void CreateImplicitObjects();
    void ReleaseImplicitObjects();
    void ReleaseBoundObjects();
    // Holds a reference to the object in the slot, releasing what was there.
    template <typename T>
    static void Bind(T*& slot, T* object) {
        if (object) object->AddRef();
        if (slot) slot->Release();
        slot = object;
    }
    // Draws vertexCount vertices, in order or through indices into them (null: in order).
    HRESULT Draw(D3DPRIMITIVETYPE type, const uint8_t* vertices, UINT vertexCount, UINT stride,
                 const uint32_t* indices, UINT indexCount);

    IDirect3D9* mD3d;
    HWND mWindow;
    DWORD mBehaviorFlags;
    D3DPRESENT_PARAMETERS mParameters;
    IDirect3DSwapChain9* mSwapChain = nullptr;
    IDirect3DSurface9* mAutoDepth = nullptr;
    DeviceState mState;
    BOOL mSoftwareProcessing = FALSE;
    bool mInScene = false;
    int mResetBlockers = 0;
    std::unique_ptr<Rasterizer> mRasterizer;
    // A draw call's processed vertices and its indices, kept between calls so that a frame's draws
    // allocate nothing.
    std::vector<ClipVertex> mProcessed;
    std::vector<uint32_t> mIndices;
};

}  // namespace d3d

/*
 * Brings up the Direct3D 9 device, checks its health each time it is asked, brackets scenes and
 * takes everything down again. CreateDevice runs InitD3D first, and the states, lights and
 * particle renderer follow only once a device exists. The capabilities read there later decide
 * CanStretch, and the surfaces kept there are what UnbindDeviceObjects puts back. Release undoes
 * it all in dependency order, with the device and the Direct3D object last. Small factories for
 * render targets and DIBs complete it.
 */
#include "library/client/render/RenderEngine.h"

#include <algorithm>
#include <cstring>
#include <sstream>

#include "library/client/render/BitmapWrapper.h"
#include "library/client/resource/DxLog.h"
#include "library/client/render/DxReset.h"
#include "library/client/render/OutputMovieWrapper.h"
#include "library/client/render/PiercedWrapper.h"
#include "library/client/render/ParticleRender.h"
#include "library/client/render/SkinningStrategies.h"
#include "library/client/render/WindowWrapper.h"
#include "library/common/ClientClock.h"
#include "library/common/ClientOptions.h"
#include "library/common/ClientScheduler.h"
#include "library/common/ConfigInstance.h"
#include "library/common/Helper.h"
#include "library/common/PerformanceMonitor.h"
#include "platform/gdi/Image.h"
#include "platform/sys/Process.h"

namespace tavlin {

// Only reads options and registers hooks; the device comes later with CreateDevice. The
// configuration must already be loaded, as gSysCfg is used unchecked. The device hook looks at
// mDevice on each call, so it gives null until there is a device.
RenderEngine::RenderEngine() {
    mUsingMMX = gSysCfg->GetBool("DebugOption", "UsingMMX", false);
    // A negative setting is raised to 0 before the cast; -1 would otherwise become a huge unsigned
    // limit.
    mPoolLimit = static_cast<size_t>(std::max(gSysCfg->GetInt("ConstOption", "RENDER_POOL_LIMIT", kDefaultPoolLimit), 0));
    Helper::Hooks().device = [this] { return mDevice.Get(); };
    SetSkinMeshStrategyGetter([this] { return GetSkinMeshStrategy(); });
}

// Both hooks capture this, so they are cleared here; a later call through them would reach a
// deleted engine.
RenderEngine::~RenderEngine() {
    Release();
    Helper::Hooks().device = nullptr;
    SetSkinMeshStrategyGetter(nullptr);
}

RenderEngine* GetRenderEngineOnce(RenderEngine*& cached) {
    // Asked afresh every time: a pointer kept from an engine that has since been deleted must not be used.
    cached = Helper::GetRenderEngine();
    return cached;
}

bool RenderEngine::CreateDevice() {
    if (!mHwnd) mHwnd = Helper::GetMainWindowHandle();
    if (d3d::FAILED(InitD3D())) return false;
    InitRenderState();
    InitLight();
    mParticleRender = std::make_unique<ParticleRender>();
    return true;
}

// A missing window, a missing Direct3D object or a failed CreateDevice ends the set-up with an
// error. Failures in reading the capabilities or fetching the two default surfaces are only
// logged, and the method still returns S_OK.
HRESULT RenderEngine::InitD3D() {
    TV_LOG_FUNC();
    mHwnd = Helper::GetMainWindowHandle();
    if (!mHwnd) {
        TV_LOG_ERROR("No Main Wnd");
        return d3d::E_FAIL;
    }
    mD3d = d3d::ComPtr<d3d::IDirect3D9>::Adopt(d3d::Direct3DCreate9(d3d::D3D_SDK_VERSION));
    if (!mD3d) {
        TV_LOG_ERROR("Direct3DCreate9() Error");
        sys::ShellOpen("http://" + gClientConst.WebHost + "/help/download");
        Helper::ShowMessageBox("请下载最新版dx", "");
        return d3d::E_FAIL;
    }
    LogDevice();

    mD3dpp = d3d::D3DPRESENT_PARAMETERS{};
    mD3dpp.BackBufferWidth = 1024;
    mD3dpp.BackBufferHeight = 1024;
    mD3dpp.BackBufferFormat = d3d::D3DFMT_A8R8G8B8;
    // Direct3D treats 0 as one back buffer, the number D3DSWAPEFFECT_COPY allows. That swap effect
    // also rules out multisampling on the device's own back buffer.
    mD3dpp.BackBufferCount = 0;
    mD3dpp.MultiSampleType = d3d::D3DMULTISAMPLE_NONE;
    mD3dpp.SwapEffect = d3d::D3DSWAPEFFECT_COPY;
    mD3dpp.hDeviceWindow = mHwnd;
    mD3dpp.Windowed = d3d::TRUE;
    mD3dpp.EnableAutoDepthStencil = d3d::TRUE;
    mD3dpp.AutoDepthStencilFormat = d3d::D3DFMT_D16;
    mD3dpp.PresentationInterval = d3d::D3DPRESENT_INTERVAL_DEFAULT;

    const d3d::D3DDEVTYPE deviceType = d3d::D3DDEVTYPE_HAL;
    mD3dCaps = d3d::D3DCAPS9{};
    mD3dCaps.DeviceType = d3d::D3DDEVTYPE_HAL;
    HRESULT hr = mD3d->GetDeviceCaps(d3d::D3DADAPTER_DEFAULT, deviceType, &mD3dCaps);
    if (d3d::FAILED(hr)) {
        TV_LOG_DX_FAIL(hr, "mD3d->GetDeviceCaps(D3DADAPTER_DEFAULT, deviceType, &mD3dCaps)");
        // With the capabilities emptied, each later test reads as unsupported: vertex processing
        // falls back to software and CanStretch answers false.
        mD3dCaps = d3d::D3DCAPS9{};
    }
    if (!(mD3dCaps.SrcBlendCaps & d3d::D3DPBLENDCAPS_BLENDFACTOR)) TV_LOG_ERROR("不能使用scrblend factor");

    DWORD vp = 0;
    // A card that transforms and lights vertices gets a mixed device, which can switch between
    // hardware and software vertex processing while running; other cards get software processing
    // only.
    if (mD3dCaps.DevCaps & d3d::D3DDEVCAPS_HWTRANSFORMANDLIGHT) {
        TV_LOG_DEBUG("Use D3DCREATE_HARDWARE_VERTEXPROCESSING");
        vp = d3d::D3DCREATE_MIXED_VERTEXPROCESSING;
    } else {
        TV_LOG_DEBUG("Use D3DCREATE_SOFTWARE_VERTEXPROCESSING");
        vp = d3d::D3DCREATE_SOFTWARE_VERTEXPROCESSING;
    }
    // Makes Direct3D guard its device calls with its own lock.
    vp |= d3d::D3DCREATE_MULTITHREADED;

    hr = mD3d->CreateDevice(d3d::D3DADAPTER_DEFAULT, deviceType, mHwnd, vp, &mD3dpp, &mDevice);
    if (d3d::FAILED(hr)) {
        TV_LOG_DX_FAIL(hr, "this->mD3d->CreateDevice( D3DADAPTER_DEFAULT, deviceType, mHwnd, vp, &mD3dpp, &this->mDevice)");
        return hr;
    }
    // Both getters add a reference, so these surfaces have to be dropped before the device can
    // reach its last one; Release does that.
    hr = mDevice->GetRenderTarget(0, &mMainSurf);
    if (d3d::FAILED(hr)) TV_LOG_DX_FAIL(hr, "mDevice->GetRenderTarget(0, &mMainSurf)");
    hr = mDevice->GetDepthStencilSurface(&mDefaultDepthSurf);
    if (d3d::FAILED(hr)) TV_LOG_DX_FAIL(hr, "mDevice->GetDepthStencilSurface(&mDefaultDepthSurf)");
    mSkinSelector = std::make_unique<SkinMeshStrategySelector>(mDevice);
    return d3d::S_OK;
}

// Needs mD3d and goes through every adapter, although the device is made on the default one. The
// description check therefore also reacts to a second card.
void RenderEngine::LogDevice() {
    const UINT count = mD3d->GetAdapterCount();
    for (UINT i = 0; i < count; ++i) {
        d3d::D3DADAPTER_IDENTIFIER9 identifier;
        const HRESULT hr = mD3d->GetAdapterIdentifier(i, 0, &identifier);
        if (d3d::FAILED(hr)) TV_LOG_DX_FAIL(hr, "mD3d->GetAdapterIdentifier(i, 0, &identifier)");
        std::ostringstream text;
        text << FormatNameValue("identifier.Description", identifier.Description)
             << FormatNameValue("identifier.DeviceId", identifier.DeviceId)
             << FormatNameValue("identifier.VendorId", identifier.VendorId)
             << FormatNameValue("identifier.SubSysId", identifier.SubSysId)
             << FormatNameValue("identifier.Revision", identifier.Revision) << '\n';
        if (Logger* logger = Logger::GetInstance()) logger->Broadcast(text.str());
        CheckAdapterDescription(identifier.Description);
    }
}

// The flag is only ever set here, so one matching adapter is enough and later ones do not undo it.
void RenderEngine::CheckAdapterDescription(const char* description) {
    if (description && std::strstr(description, "FX 5200")) mStretchDisabled = true;
}

// True means that drawing may go on. A lost device just gives false, and the caller asks again
// later; one that is ready for a reset gets a handler scheduled; any other result stops the
// application.
bool RenderEngine::TestCooperativeLevel() {
    if (mResetPending) return false;
    if (!mDevice) return false;
    const HRESULT hr = mDevice->TestCooperativeLevel();
    if (hr == d3d::S_OK) return true;
    if (hr == d3d::D3DERR_DEVICELOST) return false;
    if (hr == d3d::D3DERR_DEVICENOTRESET) {
        TV_LOG_DX_FAIL(hr, "gHr");
        // Keeps later calls from scheduling a second handler; they return false until
        // SetResetPending(false).
        mResetPending = true;
        ClientScheduler* scheduler = Helper::GetScheduler();
        ClientClock* clock = Helper::GetClock();
        if (scheduler && clock) {
            // The start is the next frame, for example 101 when the clock shows 100, so the reset
            // does not happen inside the current call.
            scheduler->ScheduleTask(TaskInfo::Type::Frame, new DXResetHandler(), ClientScheduler::kDefaultPriority,
                                    clock->GetFrames() + 1, 1, 1, 0, nullptr, true, false);
        }
        return false;
    }
    TV_LOG_ERROR("the device can not reset stop ");
    Helper::StopApp();
    return false;
}

// EndDraw should follow only when this succeeded, because Direct3D refuses an EndScene without an
// open scene.
HRESULT RenderEngine::BeginDraw() {
    TV_PROFILE_NAMED("tavlin::RenderEngine::BeginDraw");
    if (!mDevice) return d3d::E_FAIL;
    const HRESULT hr = mDevice->BeginScene();
    if (d3d::FAILED(hr)) TV_LOG_DX_FAIL(hr, "mDevice->BeginScene()");
    return hr;
}

HRESULT RenderEngine::EndDraw() {
    TV_PROFILE_NAMED("tavlin::RenderEngine::EndDraw");
    if (!mDevice) return d3d::E_FAIL;
    const HRESULT hr = mDevice->EndScene();
    if (d3d::FAILED(hr)) TV_LOG_DX_FAIL(hr, "mDevice->EndScene()");
    return hr;
}

namespace {

// The reference count of a held object, reported when it is not the last one.
template <class T>
void ReleaseLast(d3d::ComPtr<T>& object, const char* name, const char* message) {
    if (!object) return;
    // COM has no call to read the count, so a reference is added and given back for the value
    // Release returns. With one outside holder the count goes 2, 3, 2, and 2 is logged.
    object->AddRef();
    const UINT count = object->Release();
    if (count != 1) TV_LOG_ERROR(FormatNameValue(name, count) << message);
    object.Reset();
}

}  // namespace

// The order matters: bindings go first, then the objects made from the device, then the device,
// then mD3d. Anything still held would keep the device alive and show up in the logged count. The
// destructor calls this again after an explicit Release, which the null checks on the device and
// mD3d allow for.
void RenderEngine::Release() {
    UnbindDeviceObjects();
    mParticleRender.reset();
    ReleaseCacheTexs();
    ReleaseBitmaps();
    mSwapChains.clear();
    mDxFonts.clear();
    mStretchCache.clear();
    ReleaseDepthSurfaces();
    ReleaseCImages();
    mSkinSelector.reset();
    mMainSurf.Reset();
    mDefaultDepthSurf.Reset();
    ReleaseLast(mDevice, "mDevice.GetRefCount()", "device not release");
    ReleaseLast(mD3d, "mD3d.GetRefCount()", "mD3d not release");
}

// Render target 0 cannot be set to null in Direct3D 9, so the main surface takes its place; the
// other bindings accept null.
void RenderEngine::UnbindDeviceObjects() {
    if (!mDevice) return;
    if (mMainSurf) mDevice->SetRenderTarget(0, mMainSurf.Get());
    mDevice->SetDepthStencilSurface(mDefaultDepthSurf.Get());
    for (DWORD stage = 0; stage < d3d::kTextureStageCount; ++stage) mDevice->SetTexture(stage, nullptr);
    mDevice->SetStreamSource(0, nullptr, 0, 0);
    mDevice->SetIndices(nullptr);
}

SkinMeshStrategy* RenderEngine::GetSkinMeshStrategy() {
    return mSkinSelector ? mSkinSelector->Get() : nullptr;
}

// Both matrices are handed over together or not at all, and the 0 returned does not tell which
// happened.
int RenderEngine::SetTransform(const dx::D3DXMATRIX* view, const dx::D3DXMATRIX* projection) {
    if (SkinMeshStrategy* strategy = GetSkinMeshStrategy(); strategy && view && projection) {
        strategy->SetTransform(*view, *projection);
    }
    return 0;
}

int RenderEngine::SetTextureUV(const dx::D3DXMATRIX* uv) {
    if (SkinMeshStrategy* strategy = GetSkinMeshStrategy(); strategy && uv) strategy->SetTextureUV(*uv);
    return 0;
}

// The option is read on each call, so a changed setting takes effect without a new device.
bool RenderEngine::CanStretch() const {
    return !mStretchDisabled && gSysCfg->GetBool("DebugOption", "CanStretch", true) &&
           (mD3dCaps.DevCaps2 & d3d::D3DDEVCAPS2_CAN_STRETCHRECT_FROM_TEXTURES);
}

// Rounds up to a power of two from 32 to 2048: 33 gives 64, and 0 or less gives 32. For 3000 it
// logs and returns 2048, so the result can be smaller than n.
int RenderEngine::GetPow2(int n) {
    for (int size = 32; size <= 2048; size *= 2) {
        if (size >= n) return size;
    }
    TV_LOG_ERROR("there are too bit" << n << ' ');
    return 2048;
}

RenderWrapper* RenderEngine::CreateWrapper(RenderTargetKind::Enum kind, int width, int height) {
    // Defaults apply only when both sides are 0; 0 × 300 is passed on as it stands.
    const bool defaults = width == 0 && height == 0;
    switch (kind) {
        case RenderTargetKind::Bitmap:
            return new BitmapWrapper(defaults ? gClientConst.DEF_BITMAP_WIDTH : width,
                                     defaults ? gClientConst.DEF_BITMAP_HEIGTH : height);
        case RenderTargetKind::Window: {
            const SIZE size{defaults ? gClientConst.DEF_WINDOW_WIDTH : width,
                            defaults ? gClientConst.DEF_WINDOW_HEIGHT : height};
            return new WindowWrapper(size, nullptr);
        }
        case RenderTargetKind::OutputMovie:
            return new OutputMovieWrapper(defaults ? gClientConst.DEF_WINDOW_WIDTH : width,
                                          defaults ? gClientConst.DEF_WINDOW_HEIGHT : height);
        case RenderTargetKind::Pierced:
            return new PiercedWrapper(defaults ? gClientConst.PIERCED_WND_WIDTH : width,
                                      defaults ? gClientConst.PIERCED_WND_HEIGHT : height);
        default:
            return nullptr;
    }
}

// size must not be null, while bits may be. The address points into the bitmap's own pixels, so it
// is good only as long as the bitmap lives; on failure it is set to null.
gdi::BitmapPtr RenderEngine::CreateDib(const SIZE* size, void** bits) {
    gdi::BitmapPtr bitmap = gdi::Bitmap::Create(size->cx, size->cy, true);
    if (bits) *bits = bitmap ? bitmap->TopRow() : nullptr;
    return bitmap;
}

}  // namespace tavlin

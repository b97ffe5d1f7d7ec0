/*
 * Creates the Direct3D object and its device, hands out resources and keeps the fixed-function
 * state in mState. CreateDevice completes the presentation parameters, the constructor builds the
 * implicit swap chain and depth surface from them, and SetDefaultStates then binds those and gives
 * the states their start values; Reset releases the old objects and repeats these last two steps.
 * Setters store values for later use, with bound objects going through Bind. Getters that hand out
 * an object add a reference, which the caller must release.
 */
#include "platform/d3d/Device.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/d3d/Rasterizer.h"
#include "platform/d3d/Script.h"
#include "platform/d3d/VertexProcessor.h"
#include "platform/win/Constants.h"
#include "platform/win/Window.h"

// The device over the software rasteriser; DeviceDraw.cpp draws and DeviceCopy.cpp copies.
// Supported: one adapter whose caps, identity and failures (creation, lost and reset devices) come
// from the device script; additional swap chains; textures, vertex and index buffers (16- and 32-bit
// indices), 32-bit render targets and off-screen surfaces, a D16 depth buffer; the fixed-function
// state: transforms, viewport, material, lights, render, texture-stage and sampler states, FVF
// streams; the call log.
// Missing: vertex and pixel shaders, multisampling (the type is ignored), more than one render
// target or back buffer, stencil and depth formats other than D16, hardware vertex processing.

namespace d3d {
namespace {

// Builds a log entry such as "Clear(0, 1, 4278190080)". Arguments are widened to unsigned 64 bits
// and printed in decimal, so a colour of 0xFF000000 appears as 4278190080.
std::string Call(const char* name, std::initializer_list<uint64_t> args) {
    std::string text = std::string(name) + "(";
    bool first = true;
    for (uint64_t arg : args) {
        if (!first) text += ", ";
        text += std::to_string(arg);
        first = false;
    }
    return text + ")";
}

}  // namespace

// ---- the Direct3D object ----
IDirect3D9* Direct3DCreate9(UINT sdkVersion) {
    // Logged before the checks, so a refused creation shows up in the log as well.
    if (LoggingCalls()) LogCall(Call("Direct3DCreate9", {sdkVersion}));
    if (Script().failCreateDirect3D || sdkVersion != D3D_SDK_VERSION) return nullptr;
    return new IDirect3D9();
}

UINT IDirect3D9::GetAdapterCount() const { return static_cast<UINT>(Script().adapterDescriptions.size()); }

HRESULT IDirect3D9::GetAdapterIdentifier(UINT adapter, DWORD, D3DADAPTER_IDENTIFIER9* identifier) const {
    if (!identifier || adapter >= GetAdapterCount()) return D3DERR_INVALIDCALL;
    *identifier = D3DADAPTER_IDENTIFIER9{};
    const std::string& description = Script().adapterDescriptions[adapter];
    // The structure has just been value-initialised and the copy stops one short of the array, so
    // the text stays terminated even when the description is longer than the field.
    std::strncpy(identifier->Description, description.c_str(), sizeof(identifier->Description) - 1);
    std::strncpy(identifier->Driver, "tavlin", sizeof(identifier->Driver) - 1);
    return S_OK;
}

HRESULT IDirect3D9::GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* mode) const {
    if (!mode || adapter >= GetAdapterCount()) return D3DERR_INVALIDCALL;
    const win::SIZE screen = {win::GetSystemMetrics(win::SM_CXSCREEN), win::GetSystemMetrics(win::SM_CYSCREEN)};
    *mode = D3DDISPLAYMODE{static_cast<UINT>(screen.cx), static_cast<UINT>(screen.cy), 60, D3DFMT_X8R8G8B8};
    return S_OK;
}

HRESULT IDirect3D9::GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS9* caps) const {
    if (!caps || adapter >= GetAdapterCount()) return D3DERR_INVALIDCALL;
    *caps = Script().caps;
    // These two fields repeat what the caller asked for and override whatever the script's caps
    // hold in them.
    caps->DeviceType = type;
    caps->AdapterOrdinal = adapter;
    return S_OK;
}

// Fills the gaps in the caller's parameters in place, so after success they show the size, format
// and window in use. Only a side given as zero is taken from the client area: 0 x 480 over an 800
// x 600 window becomes 800 x 480. A scripted failure is returned before any of this, and `device`
// is written only on success.
HRESULT IDirect3D9::CreateDevice(UINT adapter, D3DDEVTYPE, HWND focusWindow, DWORD behaviorFlags,
                                 D3DPRESENT_PARAMETERS* parameters, IDirect3DDevice9** device) {
    if (LoggingCalls()) LogCall(Call("CreateDevice", {adapter, behaviorFlags}));
    if (!parameters || !device || adapter >= GetAdapterCount()) return D3DERR_INVALIDCALL;
    if (FAILED(Script().createDeviceResult)) return Script().createDeviceResult;
    // The window named in the parameters wins; the focus window only stands in when there is none.
    HWND window = parameters->hDeviceWindow ? parameters->hDeviceWindow : focusWindow;
    if (parameters->BackBufferWidth == 0 || parameters->BackBufferHeight == 0) {
        RECT client;
        if (!window || !win::GetClientRect(window, &client)) return D3DERR_INVALIDCALL;
        if (parameters->BackBufferWidth == 0) parameters->BackBufferWidth = static_cast<UINT>(client.Width());
        if (parameters->BackBufferHeight == 0) parameters->BackBufferHeight = static_cast<UINT>(client.Height());
    }
    if (parameters->BackBufferFormat == D3DFMT_UNKNOWN) parameters->BackBufferFormat = D3DFMT_X8R8G8B8;
    if (parameters->hDeviceWindow == nullptr) parameters->hDeviceWindow = window;
    *device = new IDirect3DDevice9(this, window, behaviorFlags, *parameters);
    return S_OK;
}

// ---- the device ----
IDirect3DDevice9::IDirect3DDevice9(IDirect3D9* d3d, HWND window, DWORD behaviorFlags,
                                   const D3DPRESENT_PARAMETERS& parameters)
    : mD3d(d3d), mWindow(window), mBehaviorFlags(behaviorFlags), mParameters(parameters),
      mRasterizer(std::make_unique<Rasterizer>()) {
    // The device keeps its parent alive with this reference, and the destructor gives it back as
    // its last step.
    mD3d->AddRef();
    mSoftwareProcessing = (behaviorFlags & D3DCREATE_SOFTWARE_VERTEXPROCESSING) ? TRUE : FALSE;
    // The order matters: SetDefaultStates asks the swap chain for its back buffer and binds
    // mAutoDepth, so both members must be set up by then.
    CreateImplicitObjects();
    SetDefaultStates();
}

IDirect3DDevice9::~IDirect3DDevice9() {
    ReleaseBoundObjects();
    ReleaseImplicitObjects();
    mD3d->Release();
}

// Needs mParameters to be final, since the sizes are taken from there. The closing true sets these
// objects apart from the ones callers ask for, which are made with false.
void IDirect3DDevice9::CreateImplicitObjects() {
    mSwapChain = new IDirect3DSwapChain9(this, mParameters, true);
    if (mParameters.EnableAutoDepthStencil)
        // Depth is kept in 16 bits whatever format was asked for.
        mAutoDepth = new IDirect3DSurface9(this, mParameters.BackBufferWidth, mParameters.BackBufferHeight,
                                           D3DFMT_D16, D3DUSAGE_DEPTHSTENCIL, D3DPOOL_DEFAULT, true);
}

// Each member is nulled before Release runs, so nothing reached from the release can find the old
// pointer in it, and a second call does nothing.
void IDirect3DDevice9::ReleaseImplicitObjects() {
    if (mAutoDepth) std::exchange(mAutoDepth, nullptr)->Release();
    if (mSwapChain) std::exchange(mSwapChain, nullptr)->Release();
}

// Empties the slots that the setters fill through Bind. A new kind of bound object must be added
// here too, or the destructor and Reset would leave it bound.
void IDirect3DDevice9::ReleaseBoundObjects() {
    for (IDirect3DTexture9*& texture : mState.textures) Bind<IDirect3DTexture9>(texture, nullptr);
    Bind<IDirect3DVertexBuffer9>(mState.stream.buffer, nullptr);
    Bind<IDirect3DIndexBuffer9>(mState.indices, nullptr);
    Bind<IDirect3DSurface9>(mState.renderTarget, nullptr);
    Bind<IDirect3DSurface9>(mState.depthStencil, nullptr);
}

void IDirect3DDevice9::SetDefaultStates() {
    // Has to come before mState.stream is overwritten further down: assigning over a buffer that
    // is still bound would lose the pointer without a release.
    ReleaseBoundObjects();
    auto& rs = mState.renderStates;
    // Render states not named below start at 0.
    rs.fill(0);
    // Depth testing starts enabled only when the device made its own depth surface; binding one
    // later with SetDepthStencilSurface does not switch it on.
    rs[D3DRS_ZENABLE] = mParameters.EnableAutoDepthStencil ? D3DZB_TRUE : D3DZB_FALSE;
    rs[D3DRS_FILLMODE] = D3DFILL_SOLID;
    rs[D3DRS_SHADEMODE] = D3DSHADE_GOURAUD;
    rs[D3DRS_ZWRITEENABLE] = TRUE;
    rs[D3DRS_LASTPIXEL] = TRUE;
    rs[D3DRS_SRCBLEND] = D3DBLEND_ONE;
    rs[D3DRS_DESTBLEND] = D3DBLEND_ZERO;
    rs[D3DRS_CULLMODE] = D3DCULL_CCW;
    rs[D3DRS_ZFUNC] = D3DCMP_LESSEQUAL;
    rs[D3DRS_ALPHAFUNC] = D3DCMP_ALWAYS;
    rs[D3DRS_TEXTUREFACTOR] = 0xFFFFFFFF;
    rs[D3DRS_CLIPPING] = TRUE;
    rs[D3DRS_LIGHTING] = TRUE;
    rs[D3DRS_COLORVERTEX] = TRUE;
    rs[D3DRS_LOCALVIEWER] = TRUE;
    rs[D3DRS_DIFFUSEMATERIALSOURCE] = D3DMCS_COLOR1;
    rs[D3DRS_SPECULARMATERIALSOURCE] = D3DMCS_COLOR2;
    // States that hold a float are stored as its bit pattern in a DWORD, so 1.0f is kept as
    // 0x3F800000. A plain 1 here would be read back as a tiny fraction.
    rs[D3DRS_POINTSIZE] = BitsFromFloat(1.0f);
    rs[D3DRS_POINTSIZE_MIN] = BitsFromFloat(1.0f);
    rs[D3DRS_POINTSCALE_A] = BitsFromFloat(1.0f);
    rs[D3DRS_MULTISAMPLEANTIALIAS] = TRUE;
    rs[D3DRS_POINTSIZE_MAX] = BitsFromFloat(64.0f);
    rs[D3DRS_COLORWRITEENABLE] = 0xF;
    rs[D3DRS_BLENDOP] = D3DBLENDOP_ADD;
    rs[D3DRS_BLENDFACTOR] = 0xFFFFFFFF;
    rs[D3DRS_SRCBLENDALPHA] = D3DBLEND_ONE;
    rs[D3DRS_DESTBLENDALPHA] = D3DBLEND_ZERO;
    rs[D3DRS_BLENDOPALPHA] = D3DBLENDOP_ADD;
    for (UINT stage = 0; stage < kTextureStageCount; ++stage) {
        auto& ts = mState.stageStates[stage];
        ts.fill(0);
        // Only stage 0 starts active: it multiplies its two colour arguments and takes alpha from
        // the first alone. Later stages stay disabled until the caller sets their operations.
        ts[D3DTSS_COLOROP] = stage == 0 ? D3DTOP_MODULATE : D3DTOP_DISABLE;
        ts[D3DTSS_ALPHAOP] = stage == 0 ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE;
        ts[D3DTSS_COLORARG1] = ts[D3DTSS_ALPHAARG1] = D3DTA_TEXTURE;
        ts[D3DTSS_COLORARG2] = ts[D3DTSS_ALPHAARG2] = D3DTA_CURRENT;
        ts[D3DTSS_COLORARG0] = ts[D3DTSS_ALPHAARG0] = ts[D3DTSS_RESULTARG] = D3DTA_CURRENT;
        // Each stage starts with the coordinate set of its own number, so stage 2 uses set 2.
        ts[D3DTSS_TEXCOORDINDEX] = stage;
        auto& ss = mState.samplerStates[stage];
        ss.fill(0);
        ss[D3DSAMP_ADDRESSU] = ss[D3DSAMP_ADDRESSV] = ss[D3DSAMP_ADDRESSW] = D3DTADDRESS_WRAP;
        ss[D3DSAMP_MAGFILTER] = ss[D3DSAMP_MINFILTER] = D3DTEXF_POINT;
        ss[D3DSAMP_MAXANISOTROPY] = 1;
    }
    mState.view = mState.projection = IdentityMatrix();
    mState.textureTransforms.fill(IdentityMatrix());
    mState.world.fill(IdentityMatrix());
    mState.lights.clear();
    mState.material = D3DMATERIAL9{};
    mState.fvf = 0;
    mState.stream = StreamSource{};
    IDirect3DSurface9* backBuffer = nullptr;
    // GetBackBuffer hands out a reference, which is given back below once the surface is bound.
    // SetRenderTarget also sets the viewport to the whole back buffer, which is why no viewport
    // default appears above.
    mSwapChain->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &backBuffer);
    SetRenderTarget(0, backBuffer);
    backBuffer->Release();
    // mAutoDepth is null when no automatic depth surface was asked for; the setter takes that as
    // no depth buffer.
    SetDepthStencilSurface(mAutoDepth);
}

// Each call uses up one scripted result, and an empty queue means S_OK. With two failures queued,
// the first two calls return them in order and the third succeeds.
HRESULT IDirect3DDevice9::TestCooperativeLevel() {
    auto& levels = Script().cooperativeLevels;
    HRESULT result = S_OK;
    if (!levels.empty()) {
        result = levels.front();
        levels.pop_front();
    }
    // The cast to 32 bits stops a negative code from being sign-extended to 64: 0x88760868 is
    // logged as 2289436776.
    if (LoggingCalls()) LogCall(Call("TestCooperativeLevel", {static_cast<uint32_t>(result)}));
    return result;
}

// Refuses while mResetBlockers is above zero and then leaves objects and state untouched; the log
// entry carries that count. On success the implicit objects are made anew and transforms, lights,
// textures and other states return to their defaults, so callers must set them again. The
// completed parameters are copied back to the caller.
HRESULT IDirect3DDevice9::Reset(D3DPRESENT_PARAMETERS* parameters) {
    if (LoggingCalls()) LogCall(Call("Reset", {static_cast<uint64_t>(mResetBlockers)}));
    if (!parameters || mResetBlockers > 0) return D3DERR_INVALIDCALL;
    D3DPRESENT_PARAMETERS next = *parameters;
    if (next.BackBufferWidth == 0 || next.BackBufferHeight == 0) {
        RECT client;
        if (mWindow && win::GetClientRect(mWindow, &client)) {
            if (next.BackBufferWidth == 0) next.BackBufferWidth = static_cast<UINT>(client.Width());
            if (next.BackBufferHeight == 0) next.BackBufferHeight = static_cast<UINT>(client.Height());
        }
    }
    if (next.BackBufferFormat == D3DFMT_UNKNOWN) next.BackBufferFormat = D3DFMT_X8R8G8B8;
    if (!next.hDeviceWindow) next.hDeviceWindow = mWindow;
    // Bindings go first because the old back buffer is normally still bound as the render target.
    // Both releases must precede CreateImplicitObjects, which overwrites the member pointers.
    ReleaseBoundObjects();
    ReleaseImplicitObjects();
    mParameters = next;
    *parameters = next;
    CreateImplicitObjects();
    SetDefaultStates();
    return S_OK;
}

HRESULT IDirect3DDevice9::GetDeviceCaps(D3DCAPS9* caps) const {
    return mD3d->GetDeviceCaps(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, caps);
}

HRESULT IDirect3DDevice9::GetDirect3D(IDirect3D9** d3d) {
    if (!d3d) return D3DERR_INVALIDCALL;
    mD3d->AddRef();
    *d3d = mD3d;
    return S_OK;
}

// Reaches the implicit swap chain only; an additional one is presented by calling Present on that
// chain.
HRESULT IDirect3DDevice9::Present(const RECT* sourceRect, const RECT* destRect, HWND destWindow,
                                  const void* dirtyRegion) {
    if (LoggingCalls()) LogCall("Present");
    return mSwapChain->Present(sourceRect, destRect, destWindow, dirtyRegion, 0);
}

// Index 0 is the implicit chain. Chains from CreateAdditionalSwapChain have no index here, so
// their callers must keep the pointer they were given.
HRESULT IDirect3DDevice9::GetSwapChain(UINT index, IDirect3DSwapChain9** swapChain) {
    if (index != 0 || !swapChain) return D3DERR_INVALIDCALL;
    mSwapChain->AddRef();
    *swapChain = mSwapChain;
    return S_OK;
}

HRESULT IDirect3DDevice9::CreateAdditionalSwapChain(D3DPRESENT_PARAMETERS* parameters,
                                                    IDirect3DSwapChain9** swapChain) {
    if (LoggingCalls()) LogCall("CreateAdditionalSwapChain");
    if (!parameters || !swapChain) return D3DERR_INVALIDCALL;
    // Window and size are completed in a local copy, so unlike with CreateDevice and Reset the
    // caller's parameters stay as they were.
    D3DPRESENT_PARAMETERS next = *parameters;
    if (!next.hDeviceWindow) next.hDeviceWindow = mWindow;
    if (next.BackBufferWidth == 0 || next.BackBufferHeight == 0) {
        RECT client;
        if (!next.hDeviceWindow || !win::GetClientRect(next.hDeviceWindow, &client)) return D3DERR_INVALIDCALL;
        if (next.BackBufferWidth == 0) next.BackBufferWidth = static_cast<UINT>(client.Width());
        if (next.BackBufferHeight == 0) next.BackBufferHeight = static_cast<UINT>(client.Height());
    }
    *swapChain = new IDirect3DSwapChain9(this, next, false);
    return S_OK;
}

HRESULT IDirect3DDevice9::GetBackBuffer(UINT swapChain, UINT index, D3DBACKBUFFER_TYPE type,
                                        IDirect3DSurface9** surface) {
    if (swapChain != 0) return D3DERR_INVALIDCALL;
    return mSwapChain->GetBackBuffer(index, type, surface);
}

HRESULT IDirect3DDevice9::SetSoftwareVertexProcessing(BOOL software) {
    if (LoggingCalls()) LogCall(Call("SetSoftwareVertexProcessing", {static_cast<uint64_t>(software)}));
    mSoftwareProcessing = software;
    return S_OK;
}

// ---- resources ----
HRESULT IDirect3DDevice9::CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                                        D3DPOOL pool, IDirect3DTexture9** texture, void*) {
    // The entry is written before the checks, so the log also holds requests that are refused.
    if (LoggingCalls()) LogCall(Call("CreateTexture", {width, height, levels, usage, format, pool}));
    // BytesPerPixel doubles as the test for a supported format: a result of 0 refuses the texture.
    if (!texture || width == 0 || height == 0 || BytesPerPixel(format) == 0) return D3DERR_INVALIDCALL;
    if ((usage & (D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL)) && pool != D3DPOOL_DEFAULT)
        return D3DERR_INVALIDCALL;
    const D3DCAPS9& caps = Script().caps;
    // The limits come from the script and are inclusive: with MaxTextureWidth at 2048, a width of
    // 2048 passes and 2049 fails.
    if (width > caps.MaxTextureWidth || height > caps.MaxTextureHeight) return D3DERR_INVALIDCALL;
    *texture = new IDirect3DTexture9(this, width, height, levels, usage, format, pool);
    return S_OK;
}

HRESULT IDirect3DDevice9::CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                                             IDirect3DVertexBuffer9** buffer, void*) {
    if (LoggingCalls()) LogCall(Call("CreateVertexBuffer", {length, usage, fvf, pool}));
    if (!buffer || length == 0) return D3DERR_INVALIDCALL;
    *buffer = new IDirect3DVertexBuffer9(this, length, usage, fvf, pool);
    return S_OK;
}

HRESULT IDirect3DDevice9::CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                            IDirect3DIndexBuffer9** buffer, void*) {
    if (LoggingCalls()) LogCall(Call("CreateIndexBuffer", {length, usage, format, pool}));
    // The length counts bytes, not indices: 12 bytes hold six 16-bit or three 32-bit indices.
    if (!buffer || length == 0 || (format != D3DFMT_INDEX16 && format != D3DFMT_INDEX32)) return D3DERR_INVALIDCALL;
    *buffer = new IDirect3DIndexBuffer9(this, length, usage, format, pool);
    return S_OK;
}

HRESULT IDirect3DDevice9::CreateRenderTarget(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE,
                                             DWORD, BOOL, IDirect3DSurface9** surface, void*) {
    if (LoggingCalls()) LogCall(Call("CreateRenderTarget", {width, height, format}));
    // Only formats of four bytes a pixel pass, which fits Clear, as it fills a colour target
    // through Row32.
    if (!surface || width == 0 || height == 0 || BytesPerPixel(format) != 4) return D3DERR_INVALIDCALL;
    *surface = new IDirect3DSurface9(this, width, height, format, D3DUSAGE_RENDERTARGET, D3DPOOL_DEFAULT, false);
    return S_OK;
}

HRESULT IDirect3DDevice9::CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE,
                                                    DWORD, BOOL, IDirect3DSurface9** surface, void*) {
    if (LoggingCalls()) LogCall(Call("CreateDepthStencilSurface", {width, height, format}));
    // D16 is the one format that SetDepthStencilSurface and Clear accept, so any other is refused
    // at creation already.
    if (!surface || width == 0 || height == 0 || format != D3DFMT_D16) return D3DERR_INVALIDCALL;
    *surface = new IDirect3DSurface9(this, width, height, format, D3DUSAGE_DEPTHSTENCIL, D3DPOOL_DEFAULT, false);
    return S_OK;
}

HRESULT IDirect3DDevice9::CreateOffscreenPlainSurface(UINT width, UINT height, D3DFORMAT format, D3DPOOL pool,
                                                      IDirect3DSurface9** surface, void*) {
    if (LoggingCalls()) LogCall(Call("CreateOffscreenPlainSurface", {width, height, format, pool}));
    // Takes the caller's pool and no usage bits, whereas the render targets and depth surfaces
    // above are fixed to the default pool.
    if (!surface || width == 0 || height == 0 || BytesPerPixel(format) != 4) return D3DERR_INVALIDCALL;
    *surface = new IDirect3DSurface9(this, width, height, format, 0, pool, false);
    return S_OK;
}

// ---- targets and scenes ----
HRESULT IDirect3DDevice9::SetRenderTarget(DWORD index, IDirect3DSurface9* surface) {
    if (index != 0 || !surface || !surface->IsColor()) return D3DERR_INVALIDCALL;
    Bind(mState.renderTarget, surface);
    mState.viewport = D3DVIEWPORT9{0, 0, surface->Width(), surface->Height(), 0.0f, 1.0f};
    return S_OK;
}

HRESULT IDirect3DDevice9::GetRenderTarget(DWORD index, IDirect3DSurface9** surface) {
    // D3DERR_NOTFOUND is kept for a valid request while no target is bound; a wrong index or a
    // null pointer gives D3DERR_INVALIDCALL.
    if (index != 0 || !surface || !mState.renderTarget) return index == 0 && surface ? D3DERR_NOTFOUND
                                                                                     : D3DERR_INVALIDCALL;
    mState.renderTarget->AddRef();
    *surface = mState.renderTarget;
    return S_OK;
}

HRESULT IDirect3DDevice9::SetDepthStencilSurface(IDirect3DSurface9* surface) {
    // Null is allowed and detaches the depth buffer; from then on Clear fails when asked for
    // D3DCLEAR_ZBUFFER.
    if (surface && surface->Format() != D3DFMT_D16) return D3DERR_INVALIDCALL;
    Bind(mState.depthStencil, surface);
    return S_OK;
}

HRESULT IDirect3DDevice9::GetDepthStencilSurface(IDirect3DSurface9** surface) {
    if (!surface) return D3DERR_INVALIDCALL;
    if (!mState.depthStencil) return D3DERR_NOTFOUND;
    mState.depthStencil->AddRef();
    *surface = mState.depthStencil;
    return S_OK;
}

// Scenes do not nest: a second BeginScene before EndScene fails and leaves the first scene open.
HRESULT IDirect3DDevice9::BeginScene() {
    if (mInScene) return D3DERR_INVALIDCALL;
    mInScene = true;
    return S_OK;
}

HRESULT IDirect3DDevice9::EndScene() {
    if (!mInScene) return D3DERR_INVALIDCALL;
    mInScene = false;
    return S_OK;
}

namespace {

// Columns x1 to x2 - 1 of rows y1 to y2 - 1 set to value: whole rows that follow each other in one fill,
// else the first row by a fill and the others copied from it.
template <class Row, class Pixel>
void FillRows(Row row, int32_t x1, int32_t x2, int32_t y1, int32_t y2, Pixel value) {
    // The rectangle must not be empty, since the first row is used without a check; Clear makes
    // sure of that before it calls.
    Pixel* first = row(y1) + x1;
    const size_t count = static_cast<size_t>(x2 - x1);
    // True when the next row's part begins right where this one ends, as with columns 0 to 639 of
    // rows 640 pixels apart. A narrower rectangle leaves a gap, and one long fill would overwrite
    // the pixels in it. Testing the row count first avoids asking for a row below the rectangle.
    if (y2 - y1 > 1 && row(y1 + 1) + x1 == first + count) {
        const size_t all = count * static_cast<size_t>(y2 - y1);
        uint8_t byte;
        std::memcpy(&byte, &value, 1);
        // Checks whether all bytes of the value are alike, as memset can write only one byte. For
        // 32 bits the factor is 0x01010101: 0xFFFFFFFF matches, while 0xFF000000 does not and
        // takes the ordinary fill. For 16 bits it is 0x0101.
        if (value == static_cast<Pixel>(byte * (static_cast<Pixel>(-1) / 0xFF)))
            std::memset(first, byte, all * sizeof(Pixel));
        else
            std::fill(first, first + all, value);
        return;
    }
    std::fill(first, first + count, value);
    for (int32_t y = y1 + 1; y < y2; ++y) std::memcpy(row(y) + x1, first, count * sizeof(Pixel));
}

}  // namespace

// Fills the viewport, or each given rectangle cut down to it. Asking for depth without a D16
// surface bound fails the whole call before a pixel changes, while a missing colour target is just
// skipped.
HRESULT IDirect3DDevice9::Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD) {
    if (LoggingCalls()) LogCall(Call("Clear", {count, flags, color}));
    IDirect3DSurface9* target = mState.renderTarget;
    IDirect3DSurface9* depth = mState.depthStencil;
    if ((flags & D3DCLEAR_ZBUFFER) && (!depth || depth->Format() != D3DFMT_D16)) return D3DERR_INVALIDCALL;
    const D3DVIEWPORT9& vp = mState.viewport;
    const D3DRECT whole{static_cast<int32_t>(vp.X), static_cast<int32_t>(vp.Y), static_cast<int32_t>(vp.X + vp.Width),
                        static_cast<int32_t>(vp.Y + vp.Height)};
    const UINT n = (count == 0 || !rects) ? 1 : count;
    // Maps 0 to 1 onto the 16-bit range, rounded to nearest: 0.5 gives 32767.5 + 0.5 = 32768, and
    // 2.0 is clamped first and gives 65535.
    const uint16_t depthValue = static_cast<uint16_t>(std::clamp(z, 0.0f, 1.0f) * 65535.0f + 0.5f);
    for (UINT i = 0; i < n; ++i) {
        D3DRECT r = (count == 0 || !rects) ? whole : rects[i];
        // With a viewport from 100,100 to 300,300, a rectangle from 50,50 to 150,150 shrinks to
        // 100,100 to 150,150. One that starts at x 400 ends up with x1 400 and x2 300 and is
        // skipped.
        r.x1 = std::max(r.x1, whole.x1);
        r.y1 = std::max(r.y1, whole.y1);
        r.x2 = std::min(r.x2, whole.x2);
        r.y2 = std::min(r.y2, whole.y2);
        if (r.x1 >= r.x2 || r.y1 >= r.y2) continue;
        if ((flags & D3DCLEAR_TARGET) && target) {
            const int32_t x2 = std::min<int32_t>(r.x2, static_cast<int32_t>(target->Width()));
            const int32_t y2 = std::min<int32_t>(r.y2, static_cast<int32_t>(target->Height()));
            const auto row = [target](int32_t y) { return target->Row32(static_cast<UINT>(y)); };
            if (r.y1 < y2 && r.x1 < x2) FillRows(row, r.x1, x2, r.y1, y2, static_cast<uint32_t>(color));
        }
        if (flags & D3DCLEAR_ZBUFFER) {
            // SetViewport checks against the colour target only, so the depth surface needs its
            // own cut: a 512 x 512 one under an 800 x 600 viewport is filled up to column and row
            // 511.
            const int32_t x2 = std::min<int32_t>(r.x2, static_cast<int32_t>(depth->Width()));
            const int32_t y2 = std::min<int32_t>(r.y2, static_cast<int32_t>(depth->Height()));
            const auto row = [depth](int32_t y) { return depth->Row16(static_cast<UINT>(y)); };
            if (r.y1 < y2 && r.x1 < x2) FillRows(row, r.x1, x2, r.y1, y2, depthValue);
        }
    }
    return S_OK;
}

// ---- state ----
namespace {

// Finds the matrix for a transform type, or null for a type without one, which the callers turn
// into D3DERR_INVALIDCALL. Texture and world types are numbered in sequence, so the distance from
// the first is the index: D3DTS_WORLD + 3 gives world[3].
D3DMATRIX* TransformSlot(DeviceState& state, D3DTRANSFORMSTATETYPE type) {
    if (type == D3DTS_VIEW) return &state.view;
    if (type == D3DTS_PROJECTION) return &state.projection;
    if (type >= D3DTS_TEXTURE0 && type <= D3DTS_TEXTURE7) return &state.textureTransforms[type - D3DTS_TEXTURE0];
    if (type >= D3DTS_WORLD && type < D3DTS_WORLD + kWorldMatrixCount) return &state.world[type - D3DTS_WORLD];
    return nullptr;
}

}  // namespace

HRESULT IDirect3DDevice9::SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) {
    if (LoggingCalls()) LogCall(Call("SetTransform", {state}));
    D3DMATRIX* slot = TransformSlot(mState, state);
    if (!slot || !matrix) return D3DERR_INVALIDCALL;
    *slot = *matrix;
    return S_OK;
}

HRESULT IDirect3DDevice9::GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) const {
    // The helper is shared with the setters and takes a mutable state; the cast is sound because
    // the slot is only read here.
    const D3DMATRIX* slot = TransformSlot(const_cast<DeviceState&>(mState), state);
    if (!slot || !matrix) return D3DERR_INVALIDCALL;
    *matrix = *slot;
    return S_OK;
}

HRESULT IDirect3DDevice9::MultiplyTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) {
    D3DMATRIX* slot = TransformSlot(mState, state);
    // The given matrix is the left operand and the stored one the right; matrix products depend on
    // order, so swapping them would change the result.
    if (!slot || !matrix) return D3DERR_INVALIDCALL;
    *slot = Multiply(*matrix, *slot);
    return S_OK;
}

// Measured against the bound target, so the target has to be set first. On a target 640 wide, X
// 100 with width 540 fits and width 541 is refused, leaving the old viewport in force.
HRESULT IDirect3DDevice9::SetViewport(const D3DVIEWPORT9* viewport) {
    if (!viewport || !mState.renderTarget || viewport->X + viewport->Width > mState.renderTarget->Width() ||
        viewport->Y + viewport->Height > mState.renderTarget->Height())
        return D3DERR_INVALIDCALL;
    mState.viewport = *viewport;
    return S_OK;
}

HRESULT IDirect3DDevice9::GetViewport(D3DVIEWPORT9* viewport) const {
    if (!viewport) return D3DERR_INVALIDCALL;
    *viewport = mState.viewport;
    return S_OK;
}

HRESULT IDirect3DDevice9::SetMaterial(const D3DMATERIAL9* material) {
    if (LoggingCalls()) LogCall("SetMaterial");
    if (!material) return D3DERR_INVALIDCALL;
    mState.material = *material;
    return S_OK;
}

HRESULT IDirect3DDevice9::GetMaterial(D3DMATERIAL9* material) const {
    if (!material) return D3DERR_INVALIDCALL;
    *material = mState.material;
    return S_OK;
}

HRESULT IDirect3DDevice9::SetLight(DWORD index, const D3DLIGHT9* light) {
    if (!light) return D3DERR_INVALIDCALL;
    // Creates the entry on first use. For a known index only the light is replaced and its enabled
    // mark is kept, so a light that is on stays on.
    mState.lights[index].light = *light;
    return S_OK;
}

HRESULT IDirect3DDevice9::GetLight(DWORD index, D3DLIGHT9* light) const {
    const auto found = mState.lights.find(index);
    if (!light || found == mState.lights.end()) return D3DERR_INVALIDCALL;
    *light = found->second.light;
    return S_OK;
}

HRESULT IDirect3DDevice9::LightEnable(DWORD index, BOOL enable) {
    if (enable && mState.lights.count(index) == 0) {
        // Enabling a light never set gives the default white light along +z.
        D3DLIGHT9 light;
        light.Diffuse = {1, 1, 1, 0};
        light.Direction = {0, 0, 1};
        mState.lights[index].light = light;
    }
    const auto found = mState.lights.find(index);
    // No entry can be missing here except when disabling a light that was never set; that creates
    // nothing and still returns S_OK.
    if (found != mState.lights.end()) found->second.enabled = enable != 0;
    return S_OK;
}

HRESULT IDirect3DDevice9::GetLightEnable(DWORD index, BOOL* enable) const {
    const auto found = mState.lights.find(index);
    // A light that was never set or enabled is an error here rather than a FALSE.
    if (!enable || found == mState.lights.end()) return D3DERR_INVALIDCALL;
    *enable = found->second.enabled ? TRUE : FALSE;
    return S_OK;
}

HRESULT IDirect3DDevice9::SetRenderState(D3DRENDERSTATETYPE state, DWORD value) {
    if (LoggingCalls()) LogCall(Call("SetRenderState", {state, value}));
    // Only the index is checked, as it addresses a fixed array; the value is stored as given, even
    // one that makes no sense for the state.
    if (state >= kRenderStateCount) return D3DERR_INVALIDCALL;
    mState.renderStates[state] = value;
    return S_OK;
}

HRESULT IDirect3DDevice9::GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) const {
    if (state >= kRenderStateCount || !value) return D3DERR_INVALIDCALL;
    *value = mState.renderStates[state];
    return S_OK;
}

HRESULT IDirect3DDevice9::SetTexture(DWORD stage, IDirect3DTexture9* texture) {
    // The log holds 1 or 0 for whether a texture was given, not its address, so the entry does not
    // vary with where the object lies in memory.
    if (LoggingCalls()) LogCall(Call("SetTexture", {stage, texture != nullptr}));
    if (stage >= kTextureStageCount) return D3DERR_INVALIDCALL;
    Bind(mState.textures[stage], texture);
    return S_OK;
}

HRESULT IDirect3DDevice9::GetTexture(DWORD stage, IDirect3DTexture9** texture) {
    if (stage >= kTextureStageCount || !texture) return D3DERR_INVALIDCALL;
    *texture = mState.textures[stage];
    // An empty stage is no error: the caller gets a null pointer with S_OK and has nothing to
    // release.
    if (*texture) (*texture)->AddRef();
    return S_OK;
}

HRESULT IDirect3DDevice9::SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) {
    if (LoggingCalls()) LogCall(Call("SetTextureStageState", {stage, type, value}));
    // Both indices are checked since they address a table of stages by state types.
    if (stage >= kTextureStageCount || type >= kTextureStageStateCount) return D3DERR_INVALIDCALL;
    mState.stageStates[stage][type] = value;
    return S_OK;
}

HRESULT IDirect3DDevice9::GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value) const {
    if (stage >= kTextureStageCount || type >= kTextureStageStateCount || !value) return D3DERR_INVALIDCALL;
    *value = mState.stageStates[stage][type];
    return S_OK;
}

HRESULT IDirect3DDevice9::SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) {
    if (LoggingCalls()) LogCall(Call("SetSamplerState", {sampler, type, value}));
    // Samplers share the stage count, so each stage has one sampler of the same number and higher
    // sampler numbers are refused.
    if (sampler >= kTextureStageCount || type >= kSamplerStateCount) return D3DERR_INVALIDCALL;
    mState.samplerStates[sampler][type] = value;
    return S_OK;
}

HRESULT IDirect3DDevice9::GetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD* value) const {
    if (sampler >= kTextureStageCount || type >= kSamplerStateCount || !value) return D3DERR_INVALIDCALL;
    *value = mState.samplerStates[sampler][type];
    return S_OK;
}

HRESULT IDirect3DDevice9::SetFVF(DWORD fvf) {
    if (LoggingCalls()) LogCall(Call("SetFVF", {fvf}));
    // Any bit combination is accepted and kept as given, so success here says nothing about the
    // vertex layout.
    mState.fvf = fvf;
    return S_OK;
}

HRESULT IDirect3DDevice9::GetFVF(DWORD* fvf) const {
    if (!fvf) return D3DERR_INVALIDCALL;
    *fvf = mState.fvf;
    return S_OK;
}

HRESULT IDirect3DDevice9::SetStreamSource(UINT stream, IDirect3DVertexBuffer9* buffer, UINT offset, UINT stride) {
    if (LoggingCalls()) LogCall(Call("SetStreamSource", {stream, buffer != nullptr, offset, stride}));
    if (stream != 0) return D3DERR_INVALIDCALL;
    // A null buffer unbinds the stream, yet offset and stride are still replaced by the given
    // values. Neither is checked against the buffer's length.
    Bind(mState.stream.buffer, buffer);
    mState.stream.offset = offset;
    mState.stream.stride = stride;
    return S_OK;
}

HRESULT IDirect3DDevice9::GetStreamSource(UINT stream, IDirect3DVertexBuffer9** buffer, UINT* offset, UINT* stride) {
    // All pointers are checked before the first write, so a failed call leaves the caller's
    // variables alone and adds no reference.
    if (stream != 0 || !buffer || !offset || !stride) return D3DERR_INVALIDCALL;
    *buffer = mState.stream.buffer;
    if (*buffer) (*buffer)->AddRef();
    *offset = mState.stream.offset;
    *stride = mState.stream.stride;
    return S_OK;
}

// Null unbinds the index buffer. The call leaves no log entry, so the log alone does not show
// which indices were bound.
HRESULT IDirect3DDevice9::SetIndices(IDirect3DIndexBuffer9* indices) {
    Bind(mState.indices, indices);
    return S_OK;
}

HRESULT IDirect3DDevice9::GetIndices(IDirect3DIndexBuffer9** indices) {
    if (!indices) return D3DERR_INVALIDCALL;
    *indices = mState.indices;
    // As with textures, no bound buffer means null and S_OK; otherwise the caller owns the added
    // reference.
    if (*indices) (*indices)->AddRef();
    return S_OK;
}

}  // namespace d3d

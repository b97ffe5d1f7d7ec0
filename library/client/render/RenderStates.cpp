/*
 * Sets up the device's fixed-function state and wraps the calls that choose where and how it
 * draws. InitRenderState and InitLight read their values from the configuration, with
 * SetDefaultLights as the fallback when no lights are configured. The other methods bind targets,
 * depth surfaces, viewports and matrices, clear, and lock or save surfaces. Failures are mostly
 * logged and passed on as an HRESULT, and a viewport has to be set after the render target,
 * because binding target 0 resets it to the full surface.
 */
#include <cstdio>

#include "library/client/resource/DxLog.h"
#include "library/client/render/RenderEngine.h"
#include "library/common/ClientOptions.h"
#include "library/common/ConfigInstance.h"

namespace tavlin {

namespace {

// Splits a colour laid out as 0xAARRGGBB into floats from 0 to 1. 0xFF808080 gives 128 / 255,
// about 0.5, for red, green and blue, and 1 for alpha.
d3d::D3DCOLORVALUE ColorValue(D3DCOLOR color) {
    return {static_cast<float>((color >> 16) & 0xFF) / 255.0f, static_cast<float>((color >> 8) & 0xFF) / 255.0f,
            static_cast<float>(color & 0xFF) / 255.0f, static_cast<float>(color >> 24) / 255.0f};
}

d3d::D3DCOLORVALUE Grey(int v) { return ColorValue(d3d::D3DCOLOR_XRGB(v, v, v)); }

// A directional light has no position or range, so only its direction and colours are filled in.
// The direction gives the way the light travels; it need not have unit length but must not be
// zero.
d3d::D3DLIGHT9 DirectionalLight(d3d::D3DVECTOR direction, d3d::D3DCOLORVALUE diffuse, d3d::D3DCOLORVALUE ambient) {
    d3d::D3DLIGHT9 light;
    light.Type = d3d::D3DLIGHT_DIRECTIONAL;
    light.Diffuse = diffuse;
    light.Ambient = ambient;
    light.Direction = direction;
    return light;
}

}  // namespace

// Evaluates the call once and logs its source text on failure, then goes on, so one refused state
// does not stop the rest. The do-while makes it a single statement that also works in an if
// without braces.
#define TV_SET_STATE(call)                           \
    do {                                             \
        const HRESULT tvHr_ = (call);                \
        if (d3d::FAILED(tvHr_)) TV_LOG_DX_FAIL(tvHr_, #call); \
    } while (0)

// The configuration must be loaded before this runs, as gSysCfg is used without a check. Each key
// has a default: lighting and depth test on, no culling, so both sides of a face are drawn, and
// white ambient light.
void RenderEngine::InitRenderState() {
    if (!mDevice) return;
    const char* section = gClientConst.D3D_SEC;
    const IniConfig* cfg = gSysCfg;
    TV_SET_STATE(mDevice->SetRenderState(d3d::D3DRS_LIGHTING, cfg->GetBool(section, "D3DRS_LIGHTING", true)));
    TV_SET_STATE(mDevice->SetRenderState(d3d::D3DRS_DITHERENABLE, d3d::TRUE));
    TV_SET_STATE(mDevice->SetRenderState(d3d::D3DRS_ZENABLE, cfg->GetBool(section, "D3DRS_ZENABLE", true)));
    TV_SET_STATE(mDevice->SetRenderState(d3d::D3DRS_CULLMODE,
                                         static_cast<DWORD>(cfg->GetInt(section, "D3DRS_CULLMODE", d3d::D3DCULL_NONE))));
    TV_SET_STATE(mDevice->SetRenderState(d3d::D3DRS_AMBIENT,
                                         cfg->GetDxColor(section, "D3DRS_AMBIENT", d3d::D3DCOLOR_XRGB(0xff, 0xff, 0xff))));
    // Without this, a world matrix that scales would also scale the normals and make lit surfaces
    // too bright or too dark.
    TV_SET_STATE(mDevice->SetRenderState(d3d::D3DRS_NORMALIZENORMALS, d3d::TRUE));
    TV_SET_STATE(mDevice->SetRenderState(d3d::D3DRS_ALPHABLENDENABLE, d3d::TRUE));
    TV_SET_STATE(mDevice->SetSamplerState(0, d3d::D3DSAMP_MAGFILTER, d3d::D3DTEXF_LINEAR));
    TV_SET_STATE(mDevice->SetSamplerState(0, d3d::D3DSAMP_MINFILTER, d3d::D3DTEXF_LINEAR));
}

void RenderEngine::InitLight() {
    if (!mDevice) return;
    TV_LOG_DEBUG(FormatNameValue("mD3dCaps.MaxActiveLights", mD3dCaps.MaxActiveLights));
    // Lights left on by an earlier call would otherwise keep shining beside the new set.
    for (DWORD i = 0; i < mD3dCaps.MaxActiveLights; ++i) mDevice->LightEnable(i, d3d::FALSE);
    const IniConfig* cfg = gSysCfg;
    uint32_t num = static_cast<uint32_t>(cfg->GetInt(gClientConst.D3D_SEC, "LightNum", 0));
    const int32_t maxLights = static_cast<int32_t>(mD3dCaps.MaxActiveLights);
    // Caps the configured number at what the device can light at once: with 8 active lights, a
    // LightNum of 12 becomes 8. A negative number is huge once unsigned, so it ends at the cap
    // too. The cap is skipped if the device's figure, read as signed, is not above 0.
    if (maxLights > 0 && num >= static_cast<uint32_t>(maxLights)) num = static_cast<uint32_t>(maxLights);
    TV_LOG_DEBUG(TV_NV(num));
    if (num == 0) {
        SetDefaultLights();
        return;
    }
    for (uint32_t i = 0; i < num; ++i) {
        char section[32];
        std::snprintf(section, sizeof section, "light%u", i);
        const d3d::D3DVECTOR direction = cfg->GetVector3(section, "direction", d3d::D3DVECTOR{1.0f, 0.0f, 1.0f});
        const D3DCOLOR ambient = cfg->GetDxColor(section, "ambient", 0xFFFFFFFF);
        const D3DCOLOR diffuse = cfg->GetDxColor(section, "diffuse", 0xFF808080);
        const d3d::D3DLIGHT9 light = DirectionalLight(direction, ColorValue(diffuse), ColorValue(ambient));
        HRESULT hr = mDevice->SetLight(i, &light);
        if (d3d::FAILED(hr)) TV_LOG_DX_FAIL(hr, "mDevice->SetLight(i, &light)");
        hr = mDevice->LightEnable(i, d3d::TRUE);
        if (d3d::FAILED(hr)) TV_LOG_DX_FAIL(hr, "mDevice->LightEnable(i, TRUE)");
    }
}

// Lights the scene from eight fixed directions in greys; a diffuse of 155 becomes 155 / 255, about
// 0.61, per channel. It relies on InitLight having checked the device.
void RenderEngine::SetDefaultLights() {
    struct Builtin {
        d3d::D3DVECTOR direction;
        int diffuse;
        int ambient;
    };
    static const Builtin kLights[8] = {
        {{1, 0, 0}, 155, 130},        {{-1, 0, 0}, 155, 130},    {{0, 0, 1}, 255, 155},
        {{0, -1, 0}, 100, 100},       {{0, 0, -1}, 255, 155},    {{140, -70, 140}, 100, 100},
        {{-140, 0, 140}, 100, 100},   {{140, 0, -140}, 100, 100},
    };
    for (DWORD i = 0; i < 8; ++i) {
        const d3d::D3DLIGHT9 light =
            DirectionalLight(kLights[i].direction, Grey(kLights[i].diffuse), Grey(kLights[i].ambient));
        mDevice->SetLight(i, &light);
    }
    // Enabled only after each has been set, because LightEnable on an index with no light assigned
    // gives it Direct3D's own default light.
    for (DWORD i = 0; i < 8; ++i) mDevice->LightEnable(i, d3d::TRUE);
}

// Needs an existing device: unlike the viewport and target setters, this and SetViewMat do not
// check for one.
HRESULT RenderEngine::SetWorldMat(const dx::D3DXMATRIX* worldMat) {
    const HRESULT hr = mDevice->SetTransform(d3d::D3DTS_WORLD, worldMat);
    if (d3d::FAILED(hr)) TV_LOG_DX_FAIL(hr, "mDevice->SetTransform(D3DTS_WORLD, &worldMat)");
    return hr;
}

HRESULT RenderEngine::SetViewMat(const dx::D3DXMATRIX* viewMat) {
    const HRESULT hr = mDevice->SetTransform(d3d::D3DTS_VIEW, viewMat);
    if (d3d::FAILED(hr)) TV_LOG_DX_FAIL(hr, "mDevice->SetTransform(D3DTS_VIEW, &viewMat)");
    return hr;
}

// Right and bottom are exclusive: {10, 20, 110, 70} gives a viewport at 10, 20 that is 100 wide
// and 50 high. The depth range stays the full 0 to 1.
HRESULT RenderEngine::SetViewPort(const RECT* rect) {
    if (!mDevice) return d3d::E_FAIL;
    d3d::D3DVIEWPORT9 viewPort;
    viewPort.X = static_cast<DWORD>(rect->left);
    viewPort.Y = static_cast<DWORD>(rect->top);
    viewPort.Width = static_cast<DWORD>(rect->right - rect->left);
    viewPort.Height = static_cast<DWORD>(rect->bottom - rect->top);
    viewPort.MinZ = 0.0f;
    viewPort.MaxZ = 1.0f;
    const HRESULT hr = mDevice->SetViewport(&viewPort);
    if (d3d::FAILED(hr)) TV_LOG_DX_FAIL(hr, "mDevice->SetViewport(&viewPort)");
    return hr;
}

// Covers the whole of the render target that is bound now, so it undoes a narrower viewport.
HRESULT RenderEngine::SetViewPort() {
    if (!mDevice) return d3d::E_FAIL;
    SurfaceRef target;
    HRESULT hr = mDevice->GetRenderTarget(0, &target);
    if (d3d::FAILED(hr)) return hr;
    d3d::D3DSURFACE_DESC desc;
    target->GetDesc(&desc);
    const RECT rect{0, 0, static_cast<int32_t>(desc.Width), static_cast<int32_t>(desc.Height)};
    return SetViewPort(&rect);
}

// Clears only inside the current viewport, so that must be set first. Depth goes to 1.0, the far
// end of the range; the stencil value has no effect without the stencil flag. The result is 0 even
// on failure, which is just logged.
int RenderEngine::ClearColor(D3DCOLOR color) {
    if (!mDevice) return 0;
    const HRESULT hr = mDevice->Clear(0, nullptr, d3d::D3DCLEAR_TARGET | d3d::D3DCLEAR_ZBUFFER, color, 1.0f, 1);
    if (d3d::FAILED(hr)) TV_LOG_DX_FAIL(hr, "mDevice->Clear( 0L, NULL, D3DCLEAR_TARGET|D3DCLEAR_ZBUFFER , color, 1.0f, 1L)");
    return 0;
}

HRESULT RenderEngine::SetRenderTarget(TextureRef texture) {
    if (!mDevice || !texture) return d3d::E_FAIL;
    SurfaceRef target;
    HRESULT hr = texture->GetSurfaceLevel(0, &target);
    if (d3d::FAILED(hr)) {
        TV_LOG_DX_FAIL(hr, "texture->GetSurfaceLevel(0, &target)");
        return hr;
    }
    hr = mDevice->SetRenderTarget(0, target.Get());
    if (d3d::FAILED(hr)) TV_LOG_DX_FAIL(hr, "mDevice->SetRenderTarget(0, target)");
    return hr;
}

HRESULT RenderEngine::SetRenderTarget(SwapChainRef swapChain) {
    if (!mDevice || !swapChain) return d3d::E_FAIL;
    SurfaceRef target;
    HRESULT hr = swapChain->GetBackBuffer(0, d3d::D3DBACKBUFFER_TYPE_MONO, &target);
    if (d3d::FAILED(hr)) {
        TV_LOG_DX_FAIL(hr, "swapChain->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &target)");
        return hr;
    }
    hr = mDevice->SetRenderTarget(0, target.Get());
    if (d3d::FAILED(hr)) TV_LOG_DX_FAIL(hr, "mDevice->SetRenderTarget(0, target)");
    return hr;
}

// A null surface selects the engine's default depth surface rather than turning depth off.
HRESULT RenderEngine::SetDepthSurf(SurfaceRef surface) {
    if (!mDevice) return d3d::E_FAIL;
    const HRESULT hr = mDevice->SetDepthStencilSurface(surface ? surface.Get() : mDefaultDepthSurf.Get());
    if (d3d::FAILED(hr)) TV_LOG_DX_FAIL(hr, "mDevice->SetDepthStencilSurface(depthSurf ? depthSurf : mDefaultDepthSurf)");
    return hr;
}

SurfaceRef RenderEngine::GetSurface(TextureRef texture) {
    SurfaceRef surface;
    if (!texture) return surface;
    const HRESULT hr = texture->GetSurfaceLevel(0, &surface);
    if (d3d::FAILED(hr)) TV_LOG_DX_FAIL(hr, "textutre->GetSurfaceLevel(0, &surface)");
    return surface;
}

SurfaceRef RenderEngine::GetSurface(SwapChainRef swapChain) {
    SurfaceRef surface;
    if (!swapChain) return surface;
    const HRESULT hr = swapChain->GetBackBuffer(0, d3d::D3DBACKBUFFER_TYPE_MONO, &surface);
    if (d3d::FAILED(hr)) TV_LOG_DX_FAIL(hr, "swapChain->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &surface)");
    return surface;
}

// The pointer in lockedRect is for reading only and stays valid until UnlockSurface, which must
// follow a successful lock.
HRESULT RenderEngine::LockSurface(SurfaceRef surface, d3d::D3DLOCKED_RECT* lockedRect) {
    if (!surface) return d3d::E_FAIL;
    const HRESULT hr = surface->LockRect(lockedRect, nullptr,
                                         d3d::D3DLOCK_READONLY | d3d::D3DLOCK_NOSYSLOCK | d3d::D3DLOCK_NO_DIRTY_UPDATE);
    if (d3d::FAILED(hr)) {
        UnlockSurface(surface);
        return hr;
    }
    return d3d::S_OK;
}

HRESULT RenderEngine::UnlockSurface(SurfaceRef surface) {
    if (!surface) return d3d::E_FAIL;
    const HRESULT hr = surface->UnlockRect();
    if (d3d::FAILED(hr)) TV_LOG_DX_FAIL(hr, "surface->UnlockRect()");
    return hr;
}

HRESULT RenderEngine::SaveTexture(TextureRef texture, const std::string& filename, dx::D3DXIMAGE_FILEFORMAT format) {
    const HRESULT hr =
        dx::D3DXSaveSurfaceToFile(("test/" + filename).c_str(), format, GetSurface(texture).Get(), nullptr, nullptr);
    if (d3d::FAILED(hr))
        TV_LOG_DX_FAIL(hr, "::D3DXSaveSurfaceToFile(std::string(\"test\\\\\" + filename).c_str(), format , GetSurface(mTexture), NULL, NULL)");
    return hr;
}

// Unlike GetTex, this does not look in the pool, and it writes the adjusted dimensions back to
// size. It does so before creating the texture, so size changes even when the result is null.
TextureRef RenderEngine::CreateTex(SIZE* size, DWORD usage, d3d::D3DPOOL pool) {
    TextureRef tex;
    if (!mDevice) return tex;
    UINT w = static_cast<UINT>(GetPow2(size->cx));
    UINT h = static_cast<UINT>(GetPow2(size->cy));
    UINT numMipMap = 1;
    d3d::D3DFORMAT fmt = d3d::D3DFMT_A8R8G8B8;
    HRESULT hr = dx::D3DXCheckTextureRequirements(mDevice.Get(), &w, &h, &numMipMap, usage, &fmt, pool);
    if (d3d::FAILED(hr))
        TV_LOG_DX_FAIL(hr, "D3DXCheckTextureRequirements(mDevice, &w, &h, &numMipMap, usage, &fmt, pool)");
    size->cx = static_cast<int32_t>(w);
    size->cy = static_cast<int32_t>(h);
    hr = dx::D3DXCreateTexture(mDevice.Get(), w, h, numMipMap, usage, fmt, pool, &tex);
    if (d3d::FAILED(hr)) {
        TV_LOG_DX_FAIL(hr, "D3DXCreateTexture(mDevice, w, h , numMipMap, usage ,fmt,pool,&tex)");
        tex.Reset();
    }
    return tex;
}

}  // namespace tavlin

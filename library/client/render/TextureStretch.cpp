/*
 * Copies a rectangle of a texture onto a rectangle of a surface, scaling where the sizes differ.
 * StretchTexutreRect does it by drawing a textured quad, and both StretchRect overloads only find
 * the target's surface and pass on to it. The quad's vertex buffer comes from mStretchCache, so a
 * repeated pair of rectangles needs no new buffer. DxStretchRect is separate and leaves the work
 * to the device's own StretchRect, without cache, clear or draw states.
 */
#include <cstring>

#include "library/client/resource/DxLog.h"
#include "library/client/render/RenderEngine.h"
#include "library/common/ClientOptions.h"
#include "library/common/PerformanceMonitor.h"

namespace tavlin {

namespace {

// Logs a failed call and carries on, so a single refused state does not skip the EndDraw that must
// follow BeginDraw. The call is evaluated once, and the do/while makes the macro a single
// statement.
#define TV_STRETCH_STEP(call)                                  \
    do {                                                       \
        const HRESULT tvHr_ = (call);                          \
        if (d3d::FAILED(tvHr_)) TV_LOG_DX_FAIL(tvHr_, #call);  \
    } while (0)

}  // namespace

const StretchCacheEntry* RenderEngine::FindStretchEntry(const RECT& from, const RECT& to) const {
    for (const StretchCacheEntry& entry : mStretchCache) {
        if (entry.mFromRect == from && entry.mToRect == to) return &entry;
    }
    return nullptr;
}

// Returns null only after storing a failure in *hr; when an entry is found, *hr is left untouched.
// The pointer refers into mStretchCache, so it must not be kept beyond a change to the cache.
StretchCacheEntry* RenderEngine::FindOrMakeStretchEntry(const RECT& from, const RECT& to, UINT texWidth,
                                                        UINT texHeight, HRESULT* hr) {
    if (const StretchCacheEntry* found = FindStretchEntry(from, to)) return const_cast<StretchCacheEntry*>(found);
    const float w = static_cast<float>(texWidth);
    const float h = static_cast<float>(texHeight);
    auto vertex = [](int32_t x, int32_t y, float u, float v) {
        return Vertex2d{static_cast<float>(x), static_cast<float>(y), 0.5f, 1.0f, u, v};
    };
    // Corners run clockwise from the top left, the order the triangle fan needs to form two
    // triangles. Texture coordinates are fractions of the texture: a left edge of 64 in a 256
    // pixel wide texture becomes 0.25.
    const Vertex2d vertices[4] = {
        vertex(to.left, to.top, from.left / w, from.top / h),
        vertex(to.right, to.top, from.right / w, from.top / h),
        vertex(to.right, to.bottom, from.right / w, from.bottom / h),
        vertex(to.left, to.bottom, from.left / w, from.bottom / h),
    };
    // Buffers in D3DPOOL_DEFAULT do not survive a device reset, and Direct3D 9 refuses the reset
    // while one exists, so the cached entries have to be released first.
    VertexBufferRef vb;
    *hr = mDevice->CreateVertexBuffer(sizeof(vertices), 0, Vertex2d::FVF, d3d::D3DPOOL_DEFAULT, &vb, nullptr);
    if (d3d::FAILED(*hr)) {
        TV_LOG_DX_FAIL(*hr, "mDevice->CreateVertexBuffer(sizeof(vertices), 0, Vertex2d::FVF, D3DPOOL_DEFAULT, &vb, 0)");
        return nullptr;
    }
    void* data = nullptr;
    *hr = vb->Lock(0, 0, &data, 0);
    if (d3d::FAILED(*hr)) {
        TV_LOG_DX_FAIL(*hr, "vb->Lock(0, 0, &data, 0)");
        return nullptr;
    }
    std::memcpy(data, vertices, sizeof(vertices));
    vb->Unlock();
    // Cached only after the vertices are written, so a failed create or lock leaves no half-made
    // entry behind.
    mStretchCache.push_back(StretchCacheEntry{from, to, texWidth, texHeight, std::move(vb)});
    return &mStretchCache.back();
}

HRESULT RenderEngine::StretchTexutreRect(TextureRef fromTexture, const RECT& fromRect, SurfaceRef toSurface,
                                         const RECT& toRect, d3d::D3DTEXTUREFILTERTYPE filter) {
    TV_PROFILE_NAMED("tavlin::RenderEngine::StretchTexutreRect");
    if (!mDevice || !fromTexture || !toSurface) return d3d::E_FAIL;
    d3d::D3DSURFACE_DESC desc;
    HRESULT hr = fromTexture->GetLevelDesc(0, &desc);
    if (d3d::FAILED(hr)) TV_LOG_DX_FAIL(hr, "GetSurface(fromTexture)->GetDesc(&desc)");
    const StretchCacheEntry* entry = FindOrMakeStretchEntry(fromRect, toRect, desc.Width, desc.Height, &hr);
    if (!entry) return hr;

    hr = mDevice->SetRenderTarget(0, toSurface.Get());
    if (d3d::FAILED(hr)) TV_LOG_DX_FAIL(hr, "mDevice->SetRenderTarget(0, toSurface)");
    // The quad needs no depth test, and Direct3D 9 does not allow a depth surface smaller than the
    // render target.
    hr = SetDepthSurf(SurfaceRef());
    if (d3d::FAILED(hr)) TV_LOG_DX_FAIL(hr, "this->SetDepthSurf(0)");
    hr = BeginDraw();
    if (d3d::FAILED(hr)) {
        TV_LOG_DX_FAIL(hr, "this->BeginDraw()");
        return hr;
    }
    ClearColor(gClientConst.PIERCED_COLOR);
    // With blending off, the quad replaces what the clear left instead of mixing with it by alpha.
    TV_STRETCH_STEP(mDevice->SetRenderState(d3d::D3DRS_ALPHABLENDENABLE, d3d::FALSE));
    // Clamping keeps a filtered edge from picking up texels from the opposite side of the texture.
    TV_STRETCH_STEP(mDevice->SetSamplerState(0, d3d::D3DSAMP_ADDRESSU, d3d::D3DTADDRESS_CLAMP));
    TV_STRETCH_STEP(mDevice->SetSamplerState(0, d3d::D3DSAMP_ADDRESSV, d3d::D3DTADDRESS_CLAMP));
    // The rectangles must agree in position as well as size: 100 x 100 at (0, 0) drawn to (10, 0)
    // still uses the caller's filter.
    const DWORD textureFilterType = fromRect == toRect ? d3d::D3DTEXF_NONE : filter;
    TV_STRETCH_STEP(mDevice->SetSamplerState(0, d3d::D3DSAMP_MINFILTER, textureFilterType));
    TV_STRETCH_STEP(mDevice->SetSamplerState(0, d3d::D3DSAMP_MAGFILTER, textureFilterType));
    TV_STRETCH_STEP(mDevice->SetSamplerState(0, d3d::D3DSAMP_MIPFILTER, textureFilterType));
    TV_STRETCH_STEP(mDevice->SetTexture(0, fromTexture.Get()));
    TV_STRETCH_STEP(mDevice->SetStreamSource(0, entry->mVb.Get(), 0, sizeof(Vertex2d)));
    TV_STRETCH_STEP(mDevice->SetFVF(Vertex2d::FVF));
    TV_STRETCH_STEP(mDevice->DrawPrimitive(d3d::D3DPT_TRIANGLEFAN, 0, 2));
    SetViewPort(&toRect);
    // Unbinding drops the device's reference to the texture, which may be a render target in a
    // later pass.
    TV_STRETCH_STEP(mDevice->SetTexture(0, nullptr));
    hr = EndDraw();
    if (d3d::FAILED(hr)) {
        TV_LOG_DX_FAIL(hr, "this->EndDraw()");
        return hr;
    }
    // Wrap is Direct3D's default addressing. The blend and filter states are not put back, so
    // later drawing has to set its own.
    TV_STRETCH_STEP(mDevice->SetSamplerState(0, d3d::D3DSAMP_ADDRESSU, d3d::D3DTADDRESS_WRAP));
    TV_STRETCH_STEP(mDevice->SetSamplerState(0, d3d::D3DSAMP_ADDRESSV, d3d::D3DTADDRESS_WRAP));
    return d3d::S_OK;
}

HRESULT RenderEngine::StretchRect(TextureRef fromTexture, const RECT& fromRect, TextureRef toTexture,
                                  const RECT& toRect, d3d::D3DTEXTUREFILTERTYPE filter) {
    return StretchTexutreRect(std::move(fromTexture), fromRect, GetSurface(std::move(toTexture)), toRect, filter);
}

HRESULT RenderEngine::StretchRect(TextureRef fromTexture, const RECT& fromRect, SwapChainRef toSwapChain,
                                  const RECT& toRect, d3d::D3DTEXTUREFILTERTYPE filter) {
    return StretchTexutreRect(std::move(fromTexture), fromRect, GetSurface(std::move(toSwapChain)), toRect, filter);
}

// Both surfaces must be in the default pool, as the device's StretchRect requires.
HRESULT RenderEngine::DxStretchRect(SurfaceRef fromSurface, const RECT& fromRect, SurfaceRef toSurface,
                                    const RECT& toRect, d3d::D3DTEXTUREFILTERTYPE filter) {
    TV_PROFILE();
    if (!mDevice) return d3d::E_FAIL;
    const HRESULT hr = mDevice->StretchRect(fromSurface.Get(), &fromRect, toSurface.Get(), &toRect, filter);
    if (d3d::FAILED(hr))
        TV_LOG_DX_FAIL(hr, "mDevice->StretchRect(fromSurface, &fromRect, toSurface, &toRect, textureFilterType)");
    return hr;
}

}  // namespace tavlin

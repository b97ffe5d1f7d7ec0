/*
 * Couples a texture with its depth surface so that both are bound in one call. The size asked for
 * and the texture's real dimensions are kept apart, as the texture may be larger.
 */
#include "library/client/render/RenderTexture.h"

#include "library/client/resource/DxLog.h"

namespace tavlin {

namespace {
RenderEngine* sRenderEngine = nullptr;
}

RenderTexture::RenderTexture(TextureRef texture, SurfaceRef depthSurf, const SIZE* size)
    : mTexture(std::move(texture)), mDepthSurf(std::move(depthSurf)), mSize(*size), mRect{0, 0, size->cx, size->cy} {
    GetRenderEngineOnce(sRenderEngine);
    d3d::D3DSURFACE_DESC desc;
    if (mTexture && d3d::SUCCEEDED(mTexture->GetLevelDesc(0, &desc))) {
        mTextureWidth = desc.Width;
        mTextureHeight = desc.Height;
    }
}

RenderTexture::~RenderTexture() {
    mDepthSurf.Reset();
    mTexture.Reset();
}

HRESULT RenderTexture::SetRenderTarget() {
    if (!GetRenderEngineOnce(sRenderEngine)) return d3d::E_FAIL;
    const HRESULT hr = sRenderEngine->SetDepthSurf(mDepthSurf);
    // A depth failure is only logged; the returned result speaks for the texture alone.
    if (d3d::FAILED(hr)) TV_LOG_DX_FAIL(hr, "sRenderEngine->SetDepthSurf(mDepthSurf)");
    return sRenderEngine->SetRenderTarget(mTexture);
}

}  // namespace tavlin

#pragma once

#include "library/client/render/RenderEngine.h"

namespace tavlin {

// An off-screen drawing target: a texture, its depth surface (may be null) and the size asked for.
class RenderTexture {
public:
    RenderTexture(TextureRef texture, SurfaceRef depthSurf, const SIZE* size);
    ~RenderTexture();
    RenderTexture(const RenderTexture&) = delete;
    RenderTexture& operator=(const RenderTexture&) = delete;

    const TextureRef& GetTexture() const { return mTexture; }
    const SurfaceRef& GetDepthSurf() const { return mDepthSurf; }
    const RECT& GetRect() const { return mRect; }
    const SIZE& GetSize() const { return mSize; }
    UINT GetTextureWidth() const { return mTextureWidth; }
    UINT GetTextureHeight() const { return mTextureHeight; }
    // Its depth surface (the device's own when null) and its texture become the device's targets.
    HRESULT SetRenderTarget();

private:
    TextureRef mTexture;
    SurfaceRef mDepthSurf;
    SIZE mSize;
    RECT mRect;
    UINT mTextureWidth = 0;
    UINT mTextureHeight = 0;
};

}  // namespace tavlin

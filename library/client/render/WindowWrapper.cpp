/*
 * Borrows textures and a swap chain of one size from the render engine, and at present time copies
 * the finished picture into that chain and shows it in the window. CreateTexture must have run
 * before OnPresentEnd, which returns false while the engine, the target or the chain is absent.
 */
#include "library/client/render/WindowWrapper.h"

#include "library/client/resource/DxLog.h"
#include "library/client/render/RenderTexture.h"
#include "library/common/ClientOptions.h"

namespace tavlin {

WindowWrapper::WindowWrapper(SIZE size, const RECT* rect)
    : mDestRect{0, 0, size.cx, size.cy}, mSrcRect{0, 0, size.cx, size.cy}, mSize(size) {
    mClearColor = gClientConst.WINDOW_WRAPPER_COLOR;
    SetRenderRect(size, rect);
}

WindowWrapper::~WindowWrapper() {
    DestroyTexture();
    mSwapChain.Reset();
}

bool WindowWrapper::CreateTexture() {
    ReadMultiSampleOption();
    RenderEngine* engine = Engine();
    if (!engine) return false;
    mTextures.Acquire(*engine, mSize, mIsMultiSample);
    mSwapChain = engine->GetSwapChain(mSize);
    return true;
}

bool WindowWrapper::DestroyTexture() {
    // Without an engine the textures cannot be handed back, but the swap chain reference is
    // dropped all the same.
    if (RenderEngine* engine = Engine()) mTextures.Release(*engine);
    mSwapChain.Reset();
    return true;
}

bool WindowWrapper::OnMultiSampleToNormalSample() {
    RenderEngine* engine = Engine();
    return engine && mTextures.Reduce(*engine);
}

bool WindowWrapper::OnPresentEnd() {
    RenderEngine* engine = Engine();
    if (!engine || !mTextures.target || !mSwapChain) return false;
    HRESULT hr = engine->StretchRect(mTextures.target->GetTexture(), mTextures.target->GetRect(), mSwapChain,
                                     RECT{0, 0, mSize.cx, mSize.cy}, d3d::D3DTEXF_NONE);
    // A failed copy is only logged: the present still runs, and its result alone decides the
    // return value.
    if (d3d::FAILED(hr))
        TV_LOG_DX_FAIL(hr, "sRenderEngine->StretchRect(mTargetTex->GetTexture(), mTargetTex->GetRect(), mSwapChain, CRect(0,0, mSize.cx, mSize.cy), D3DTEXF_NONE)");
    hr = mSwapChain->Present(&mSrcRect, &mDestRect, mHwnd, nullptr, 0);
    if (d3d::FAILED(hr)) TV_LOG_DX_FAIL(hr, "mSwapChain->Present(mSrcRect, mDestRect, mHwnd, 0, 0)");
    // Success codes other than S_OK also count as false.
    return hr == d3d::S_OK;
}

}  // namespace tavlin

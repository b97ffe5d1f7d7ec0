/*
 * Frames drawing passes for a render target, and manages the pair of textures such a pass can use.
 * A Begin method checks the device, calls its hook and then BeginDraw; the matching End calls
 * EndDraw before its hook, so that hook runs outside the scene. With multisampling on, the first
 * pass draws at twice the width and height, and PassTextures::Reduce shrinks the result into the
 * normal texture. An application event sent after a device reset leads to OnReset.
 */
#include "library/client/render/RenderWrapper.h"

#include "library/client/resource/DxLog.h"
#include "library/client/render/RenderTexture.h"
#include "library/common/AEC.h"
#include "library/common/ClientOptions.h"
#include "library/common/ConfigInstance.h"
#include "library/common/Event.h"
#include "library/common/EventDispatcher.h"
#include "library/common/EventType.h"
#include "library/common/Helper.h"
#include "library/common/PerformanceMonitor.h"

namespace tavlin {

namespace {
RenderEngine* sRenderEngine = nullptr;
}

RenderWrapper::RenderWrapper() : mClearColor(gClientConst.PIERCED_COLOR) {
    GetRenderEngineOnce(sRenderEngine);
    if (EventDispatcher* dispatcher = Helper::GetEventDispatcher()) dispatcher->Register(EventType::Application, this);
}

RenderWrapper::~RenderWrapper() {
    // The dispatcher was given this object's address, so it has to forget it before the object is
    // gone.
    if (EventDispatcher* dispatcher = Helper::GetEventDispatcher()) dispatcher->UnregisterAll(this);
}

RenderEngine* RenderWrapper::Engine() { return GetRenderEngineOnce(sRenderEngine); }

void RenderWrapper::Handle(Event* event) {
    if (event && event->GetType() == EventType::Application && event->GetCode() == AEC::AfterResetDevice) Reset();
}

void RenderWrapper::Reset() {
    if (!OnReset()) TV_LOG_ERROR("reset fail");
}

void RenderWrapper::ClearColor(D3DCOLOR color) {
    if (RenderEngine* engine = Engine()) engine->ClearColor(color);
}

// The viewport is set first because a clear is confined to it. For a size of 300 by 200 with
// multisampling it covers 600 by 400. It is not put back afterwards.
void RenderWrapper::Clear() {
    SIZE size = *GetSize();
    if (mIsMultiSample) size = SIZE{2 * size.cx, 2 * size.cy};
    const RECT rect{0, 0, size.cx, size.cy};
    if (RenderEngine* engine = Engine()) engine->SetViewPort(&rect);
    ClearColor(mClearColor);
}

bool RenderWrapper::TestCooperativeLevel() {
    RenderEngine* engine = Engine();
    return engine && engine->TestCooperativeLevel();
}

bool RenderWrapper::AcquireTexture() { return CreateTexture(); }

bool RenderWrapper::ReleaseTexture() { return DestroyTexture(); }

bool RenderWrapper::MultiSampleBegin() {
    TV_PROFILE();
    mPassBegun = true;
    mMultiSampleBegun = false;
    if (!TestCooperativeLevel()) return false;
    OnMultiSampleBegin();
    if (d3d::FAILED(Engine()->BeginDraw())) return false;
    // The viewport comes after the hook, since a render target bound there would reset it.
    const RECT rect = GetMultiSampleRect();
    Engine()->SetViewPort(&rect);
    mMultiSampleBegun = true;
    return true;
}

bool RenderWrapper::MultiSampleEnd() {
    // The flag is set only once BeginDraw has succeeded, so a failed begin is not followed by an
    // EndDraw without a scene.
    if (!mMultiSampleBegun) return false;
    mMultiSampleBegun = false;
    if (d3d::FAILED(Engine()->EndDraw())) return false;
    OnMultiSampleEnd();
    return true;
}

// Before the first pass there is nothing to convert, and that counts as success.
bool RenderWrapper::MultiSampleToNormalSample() { return mPassBegun ? OnMultiSampleToNormalSample() : true; }

bool RenderWrapper::NormalSampleBegin() {
    mPassBegun = true;
    if (!TestCooperativeLevel()) return false;
    OnNormalSampleBegin();
    return d3d::SUCCEEDED(Engine()->BeginDraw());
}

bool RenderWrapper::NormalSampleEnd() {
    RenderEngine* engine = Engine();
    if (!engine || d3d::FAILED(engine->EndDraw())) return false;
    OnNormalSampleEnd();
    return true;
}

bool RenderWrapper::PresentBegin() { return OnPresentBegin(); }

bool RenderWrapper::PresentEnd() { return OnPresentEnd(); }

RECT RenderWrapper::ToMultiSampleRect(RECT rect) {
    const d3d::POINT topLeft = ToMultiSamplePoint({rect.left, rect.top});
    const d3d::POINT bottomRight = ToMultiSamplePoint({rect.right, rect.bottom});
    return {topLeft.x, topLeft.y, bottomRight.x, bottomRight.y};
}

RECT RenderWrapper::ToNormalSampleRect(RECT rect) {
    const d3d::POINT topLeft = ToNormalSamplePoint({rect.left, rect.top});
    const d3d::POINT bottomRight = ToNormalSamplePoint({rect.right, rect.bottom});
    return {topLeft.x, topLeft.y, bottomRight.x, bottomRight.y};
}

void RenderWrapper::SetRenderRect(const SIZE& size, const RECT* rect) {
    mRenderRect = rect ? *rect : RECT{0, 0, size.cx, size.cy};
}

// Doubles all four edges, so position and size scale together: {10, 20, 110, 70} becomes {20, 40,
// 220, 140}.
RECT RenderWrapper::GetMultiSampleRect() {
    if (!mIsMultiSample) return mRenderRect;
    return {2 * mRenderRect.left, 2 * mRenderRect.top, 2 * mRenderRect.right, 2 * mRenderRect.bottom};
}

void RenderWrapper::ReadMultiSampleOption() { mIsMultiSample = gSysCfg->GetBool("DebugOption", "IsMultiSample", true); }

// Without multisampling both pointers name the same texture, and ownsMultiSample records whether
// there is a second one to give back. On false, one texture may still have been made, so Release
// is needed then too; it copes with null pointers. Release must also come before another Acquire,
// which overwrites both pointers.
bool PassTextures::Acquire(RenderEngine& engine, SIZE size, bool multiSample) {
    target = engine.CreateRenderTexture(size);
    ownsMultiSample = multiSample;
    this->multiSample = ownsMultiSample ? engine.CreateRenderTexture(SIZE{2 * size.cx, 2 * size.cy}) : target;
    return target && this->multiSample;
}

void PassTextures::Release(RenderEngine& engine) {
    // A shared texture is skipped here and released once, through target.
    if (ownsMultiSample) engine.ReleaseRenderTexture(multiSample);
    multiSample = nullptr;
    engine.ReleaseRenderTexture(target);
}

bool PassTextures::SetMultiSampleTarget() {
    if (!multiSample) return false;
    const HRESULT hr = multiSample->SetRenderTarget();
    if (d3d::FAILED(hr)) TV_LOG_DX_FAIL(hr, "mMultiSampleTex->SetRenderTarget()");
    return d3d::SUCCEEDED(hr);
}

bool PassTextures::SetNormalTarget() {
    if (!target) return false;
    const HRESULT hr = target->SetRenderTarget();
    if (d3d::FAILED(hr)) TV_LOG_DX_FAIL(hr, "mTargetTex->SetRenderTarget()");
    return d3d::SUCCEEDED(hr);
}

// Going from 600 by 400 to 300 by 200 with linear filtering blends each 2 by 2 block into one
// pixel, which smooths edges. With a shared texture the picture is already in target, so there is
// nothing to copy.
bool PassTextures::Reduce(RenderEngine& engine) {
    if (!ownsMultiSample) return true;
    if (!multiSample || !target) return false;
    const HRESULT hr = engine.StretchRect(multiSample->GetTexture(), multiSample->GetRect(), target->GetTexture(),
                                          target->GetRect(), d3d::D3DTEXF_LINEAR);
    if (d3d::FAILED(hr))
        TV_LOG_DX_FAIL(hr, "sRenderEngine->StretchRect( mMultiSampleTex->GetTexture(), mMultiSampleTex->GetRect(), mTargetTex->GetTexture(), mTargetTex->GetRect(), D3DTEXF_LINEAR)");
    return d3d::SUCCEEDED(hr);
}

}  // namespace tavlin

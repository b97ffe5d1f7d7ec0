/*
 * Draws figures at double size into a texture, shrinks them to normal size, copies the result
 * through system memory into a bitmap and hands its rectangles to the presenters. Two pieces of
 * state tie the steps together: mRenderCapsQue holds the places handed out in this frame, and
 * mCurrRenderTexture is the texture they lie in. A figure placed in the shared texture waits in
 * the queue until End(), while one in a temporary texture is shown and taken off the queue in
 * WrapperPresent(). mLastResult carries the latest device result between the calls, so
 * WrapperPresent() can report on the drawing before it.
 */
#include "library/client/render/PiercedRenderManager.h"

#include <algorithm>
#include <iterator>

#include "library/client/render/PiercedPresenter.h"
#include "library/client/render/RenderTexture.h"
#include "library/client/resource/DxLog.h"
#include "library/common/Assert.h"
#include "library/common/ClientOptions.h"
#include "library/common/ConfigInstance.h"
#include "library/common/Helper.h"
#include "library/common/Logger.h"
#include "platform/gdi/Bitmap.h"

namespace tavlin {

namespace {

// Columns × rows of the shared texture by number of figures (9 and more share the last row).
constexpr std::array<SIZE, 10> kLayouts = {{{0, 0}, {1, 2}, {2, 2}, {2, 2}, {2, 2}, {2, 4}, {2, 4}, {2, 4}, {2, 4}, {4, 4}}};

// Turns normal-sample pixels into pixels of the multisample texture, which is twice as wide and
// twice as high: {10, 20, 110, 220} becomes {20, 40, 220, 440}.
RECT Doubled(const RECT& rect) { return {2 * rect.left, 2 * rect.top, 2 * rect.right, 2 * rect.bottom}; }

// Right and bottom edges are exclusive, so places that merely touch do not intersect: {0, 0, 200,
// 200} and {0, 200, 200, 400} can stand one below the other.
bool Intersects(const RECT& a, const RECT& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// A colour in the configuration overrides the built-in one; the built-in one is also used when no
// configuration is loaded.
D3DCOLOR ReadClearColor() {
    const IniConfig* store = gSysCfg;
    const uint32_t fallback = gClientConst.PIERCED_COLOR;
    return store ? store->GetColor("DebugOption", "PiercedWrapperColor", fallback) : fallback;
}

}  // namespace

// The multisample texture must be twice the target in both directions, because Stretch() and the
// viewports reach it through Doubled().
PiercedRenderManager::PiercedRenderTexture::PiercedRenderTexture(RenderEngine& engine, SIZE size)
    : mEngine(engine), mMultiSampleSize{2 * size.cx, 2 * size.cy}, mSize(size) {
    mMultiSampleTex = engine.CreateRenderTexture(mMultiSampleSize);
    mTargetTex = engine.CreateRenderTexture(mSize);
    mBackTex = engine.CreateMemRenderTexture(mSize);
    // The bitmap takes the texture's size, so that the read-back copy always fits it.
    const SIZE target = GetTargetSize();
    mBackBmp = RenderEngine::CreateDib(&target, &mBackBits);
}

// The textures are plain pointers handed back to the engine here, so the engine must outlive this
// object, and copying is deleted to keep them from being released twice.
PiercedRenderManager::PiercedRenderTexture::~PiercedRenderTexture() {
    mBackBmp.reset();
    mEngine.ReleaseRenderTexture(mMultiSampleTex);
    mEngine.ReleaseRenderTexture(mTargetTex);
    mEngine.ReleaseRenderTexture(mBackTex);
}

// Asks the texture and not mSize, since the created texture may be larger than requested. Packing,
// clamping and the read-back all rely on this size. Without a target texture it falls back to the
// requested size.
SIZE PiercedRenderManager::PiercedRenderTexture::GetTargetSize() const {
    if (!mTargetTex) return mSize;
    return {static_cast<int32_t>(mTargetTex->GetTextureWidth()), static_cast<int32_t>(mTargetTex->GetTextureHeight())};
}

HRESULT PiercedRenderManager::PiercedRenderTexture::SetRenderTarget() {
    return mMultiSampleTex ? mMultiSampleTex->SetRenderTarget() : d3d::E_FAIL;
}

// Source and destination share the same rectangle, doubled on the multisample side, so a 2 × 2
// block of drawn pixels is blended into one target pixel by the linear filter.
HRESULT PiercedRenderManager::PiercedRenderTexture::Stretch(const RECT& rect) {
    if (!mMultiSampleTex || !mTargetTex) return d3d::E_FAIL;
    // A surface copy per place: the texture stretch would clear the whole target each time.
    const HRESULT hr = mEngine.DxStretchRect(mEngine.GetSurface(mMultiSampleTex->GetTexture()), Doubled(rect),
                                             mEngine.GetSurface(mTargetTex->GetTexture()), rect, d3d::D3DTEXF_LINEAR);
    if (d3d::FAILED(hr))
        TV_LOG_DX_FAIL(hr, "sRenderEngine->StretchRect( mMultiSampleTex->GetTexture(), mMultiSampleTex->GetRect(), "
                           "mTargetTex->GetTexture(), mTargetTex->GetRect(), D3DTEXF_LINEAR)");
    return hr;
}

// The reduction runs once per rectangle, but the read-back after it moves the whole target once,
// however many figures it holds. It stops at the first failed step and leaves the bitmap with its
// earlier content.
HRESULT PiercedRenderManager::PiercedRenderTexture::SwapToBackBmp(const std::vector<RECT>& rects) {
    HRESULT hr = d3d::S_OK;
    for (const RECT& rect : rects) {
        hr = Stretch(rect);
        if (d3d::FAILED(hr)) {
            TV_LOG_DX_FAIL(hr, "Stretch()");
            return hr;
        }
    }
    hr = mEngine.FrontRenderTextureToBackRenderTexture(mTargetTex, mBackTex);
    if (d3d::FAILED(hr)) {
        TV_LOG_DX_FAIL(hr, "sRenderEngine->FrontRenderTextureToBackRenderTexture(mTargetTex, mBackTex)");
        return hr;
    }
    const SIZE size = GetTargetSize();
    hr = mEngine.CopyDataFromSurfaceToBitmap(mEngine.GetSurface(mBackTex->GetTexture()), mBackBmp.get(), size.cx,
                                             size.cy, 4);
    if (d3d::FAILED(hr))
        TV_LOG_DX_FAIL(hr, "sRenderEngine->CopyDataFromSurfaceToBitmap(sRenderEngine->GetSurface(mBackTex->GetTexture()), "
                           "mBackBmp, GetTargetSize().cx, GetTargetSize().cy, sizeof(DWORD))");
    return hr;
}

PiercedRenderManager::PiercedRenderManager()
    : mEngine(Helper::GetRenderEngine()),
      mCellSize{gClientConst.PIERCED_WND_WIDTH, gClientConst.PIERCED_WND_HEIGHT},
      mClearColor(ReadClearColor()) {
    CreateTextures();
}

PiercedRenderManager::~PiercedRenderManager() { ReleaseTextures(); }

// Temporary textures are appended to the list, so ReleaseTextures() must run before this is called
// again. Without an engine both texture pointers stay null, and Begin() and AddWrapper() then
// return false.
void PiercedRenderManager::CreateTextures() {
    if (!mEngine) {
        TV_LOG_ERROR("sRenderEngine is null ");
        return;
    }
    // The count picks the layout, capped at the last entry: 5 figures give 2 × 4 cells, and 12
    // figures use entry 9 with 4 × 4 cells.
    const SIZE layout = kLayouts[static_cast<size_t>(std::min<int32_t>(mWrapperCount, kLayouts.size() - 1))];
    mSharedTexture = std::make_unique<PiercedRenderTexture>(
        *mEngine, SIZE{mCellSize.cx * layout.cx, mCellSize.cy * layout.cy});
    for (int i = 0; i < 2; ++i)
        mTempTextures.push_back(
            std::make_unique<PiercedRenderTexture>(*mEngine, SIZE{2 * mCellSize.cx, 2 * mCellSize.cy}));
    mCurrRenderTexture = mSharedTexture.get();
}

void PiercedRenderManager::ReleaseTextures() {
    // This pointer does not own its texture, so it is cleared before the textures it may point to
    // are destroyed.
    mCurrRenderTexture = nullptr;
    mSharedTexture.reset();
    mTempTextures.clear();
}

SIZE PiercedRenderManager::GetSharedTextureSize() const {
    return mSharedTexture ? mSharedTexture->GetTargetSize() : SIZE{0, 0};
}

// Counts below 1 and an unchanged count are ignored; otherwise the textures are rebuilt. Change
// the count between frames: the queue is not cleared, and its places would then refer to new,
// undrawn textures, which also need Begin() to become the render target.
void PiercedRenderManager::SetWrapperCount(int32_t count) {
    if (count == mWrapperCount || count < 1) return;
    mWrapperCount = count;
    ReleaseTextures();
    CreateTextures();
}

void PiercedRenderManager::AddWrapperCount() { CountChanged(++mRegisterCount); }

void PiercedRenderManager::RemoveWrapperCount() { CountChanged(--mRegisterCount); }

// When the last figure leaves, the count of 0 is not passed on, so the existing textures stay
// ready for the next one.
void PiercedRenderManager::CountChanged(int32_t count) {
    if (count > 0) SetWrapperCount(count);
}

// False means that the frame cannot be drawn at all. A failed switch of the render target is
// logged and kept in mLastResult, but still returns true.
bool PiercedRenderManager::Begin() {
    if (!mEngine || !mSharedTexture || !mEngine->TestCooperativeLevel()) return false;
    mCurrRenderTexture = mSharedTexture.get();
    mLastResult = mCurrRenderTexture->SetRenderTarget();
    if (d3d::FAILED(mLastResult)) TV_LOG_DX_FAIL(mLastResult, "mMultiSampleTex->SetRenderTarget()");
    return true;
}

// Tries the spot below a queued place, or the top of the column to its right when the bottom edge
// is passed. In a 512 × 512 texture, 200 × 200 figures go to (0, 0), (0, 200), (200, 0) and (200,
// 200). For a fifth, the first three candidates are taken and the next starts at x = 400, would
// end at 600, and the search gives up.
bool PiercedRenderManager::FindPlace(int32_t width, int32_t height, RECT& place) const {
    const SIZE texture = mCurrRenderTexture->GetTargetSize();
    if (mRenderCapsQue.empty()) {
        place = {0, 0, width, height};
        return texture.cx >= width && texture.cy >= height;
    }
    for (const RenderCap& queued : mRenderCapsQue) {
        RECT candidate{queued.rect.left, queued.rect.bottom, queued.rect.left + width, queued.rect.bottom + height};
        if (candidate.bottom > texture.cy) candidate = {queued.rect.right, 0, queued.rect.right + width, height};
        if (candidate.right > texture.cx) return false;
        const bool taken = std::any_of(mRenderCapsQue.begin(), mRenderCapsQue.end(),
                                       [&](const RenderCap& other) { return Intersects(candidate, other.rect); });
        if (!taken) {
            place = candidate;
            return true;
        }
    }
    return false;
}

// Returns the first temporary texture that is large enough. If none is, the last one is used after
// logging; PresentPiercedWarpper() then leaves the oversized figure out, because its place exceeds
// the bitmap.
PiercedRenderManager::PiercedRenderTexture* PiercedRenderManager::GetTempRenderTexture(SIZE size) {
    for (const auto& texture : mTempTextures) {
        const SIZE fits = texture->GetTargetSize();
        if (fits.cx >= size.cx && fits.cy >= size.cy) return texture.get();
    }
    TV_LOG_ERROR("can' find suit texture " << FormatNameValue("size.cx", size.cx) << FormatNameValue("size.cy", size.cy));
    TV_ASSERT(0 && "can' find suit texture ");
    return mTempTextures.empty() ? nullptr : mTempTextures.back().get();
}

// Fractions of the size are cut off, so 120.9 becomes 120. The new place goes to the back of the
// queue, where WrapperMultiSampleBegin() expects it, and has no target until then.
bool PiercedRenderManager::AddWrapper(float width, float height) {
    if (!mCurrRenderTexture) return false;
    RenderCap place;
    place.cellWidth = mCellSize.cx;
    place.cellHeight = mCellSize.cy;
    const int32_t w = static_cast<int32_t>(width);
    const int32_t h = static_cast<int32_t>(height);
    if (!FindPlace(w, h, place.rect)) {
        PiercedRenderTexture* temporary = GetTempRenderTexture(SIZE{w, h});
        if (!temporary) return false;
        mCurrRenderTexture = temporary;
        place.rect = {0, 0, w, h};
    }
    mRenderCapsQue.push_back(place);
    return true;
}

// Binds the target to the place added last, so it must directly follow the AddWrapper() of the
// same figure.
bool PiercedRenderManager::WrapperMultiSampleBegin(PiercedPresenter* target) {
    if (mRenderCapsQue.empty() || !mEngine) return false;
    RenderCap& place = mRenderCapsQue.back();
    place.target = target;
    // A temporary texture was not made the render target by Begin(), so that happens here. It
    // holds one figure at a time and is cleared before the viewport is narrowed to the place.
    if (IsDrawingIntoTemporary()) {
        mLastResult = mCurrRenderTexture->SetRenderTarget();
        if (d3d::FAILED(mLastResult)) TV_LOG_DX_FAIL(mLastResult, "mCurrRenderTexture->SetRenderTarget()");
        if (mEngine->ClearColor(mClearColor) != 0) TV_LOG_ERROR("sRenderEngine->ClearColor(mClearColor)");
    }
    const RECT viewport = Doubled(place.rect);
    mEngine->SetViewPort(&viewport);
    // Only the places are reduced and shown, so each clears its own part.
    if (!IsDrawingIntoTemporary() && mEngine->ClearColor(mClearColor) != 0)
        TV_LOG_ERROR("sRenderEngine->ClearColor(mClearColor)");
    mLastResult = mEngine->BeginDraw();
    return d3d::SUCCEEDED(mLastResult);
}

bool PiercedRenderManager::WrapperMultiSampleEnd(PiercedPresenter*) {
    if (!mEngine) return false;
    mLastResult = mEngine->EndDraw();
    return d3d::SUCCEEDED(mLastResult);
}

// Starts another drawing pass with the render target and viewport as they are; nothing is cleared,
// so what the figure has drawn so far stays.
bool PiercedRenderManager::WrapperNormalSampleBegin(PiercedPresenter*) {
    if (!mEngine) return false;
    mLastResult = mEngine->BeginDraw();
    return d3d::SUCCEEDED(mLastResult);
}

bool PiercedRenderManager::WrapperNormalSampleEnd(PiercedPresenter* target) { return WrapperMultiSampleEnd(target); }

// The rectangle is in normal-sample pixels of the whole texture, not relative to the figure's
// place: {10, 0, 60, 50} sets {20, 0, 120, 100}.
bool PiercedRenderManager::SetViewPort(const RECT& rect) {
    if (!mEngine) return false;
    const RECT viewport = Doubled(rect);
    mLastResult = mEngine->SetViewPort(&viewport);
    return d3d::SUCCEEDED(mLastResult);
}

bool PiercedRenderManager::WrapperPresent(PiercedPresenter*) {
    // A figure in the shared texture is not shown yet; the result just tells whether the last
    // device call went well.
    if (!IsDrawingIntoTemporary() || mRenderCapsQue.empty()) return mLastResult == d3d::S_OK;
    mLastResult = SwapQueued(true);
    PresentPiercedWarpper(mRenderCapsQue.back());
    // The place must leave the queue before the shared texture becomes current again, or End()
    // would read its rectangle from the wrong texture and FindPlace() would treat it as occupied.
    mRenderCapsQue.pop_back();
    mCurrRenderTexture = mSharedTexture.get();
    mLastResult = mCurrRenderTexture->SetRenderTarget();
    if (d3d::FAILED(mLastResult)) TV_LOG_DX_FAIL(mLastResult, "mCurrRenderTexture->SetRenderTarget()");
    return mLastResult == d3d::S_OK;
}

bool PiercedRenderManager::End() {
    if (mRenderCapsQue.empty()) return true;
    mLastResult = SwapQueued(false);
    if (d3d::FAILED(mLastResult)) TV_LOG_DX_FAIL(mLastResult, "mCurrRenderTexture->SwapToBackBmp()");
    // The bitmap is complete at this point, so the figures are pushed in the order they were
    // added, and the queue is empty for the next frame.
    while (!mRenderCapsQue.empty()) {
        PresentPiercedWarpper(mRenderCapsQue.front());
        mRenderCapsQue.pop_front();
    }
    return d3d::SUCCEEDED(mLastResult);
}

// The queue must not be empty when lastOnly is set, because std::prev() needs an element before
// the end; both callers check this first.
HRESULT PiercedRenderManager::SwapQueued(bool lastOnly) {
    const SIZE texture = mCurrRenderTexture->GetTargetSize();
    std::vector<RECT> rects;
    for (auto place = lastOnly ? std::prev(mRenderCapsQue.end()) : mRenderCapsQue.begin(); place != mRenderCapsQue.end();
         ++place) {
        // Within the texture: a place that does not fit is not shown anyway.
        rects.push_back({std::max(place->rect.left, 0), std::max(place->rect.top, 0),
                         std::min(place->rect.right, texture.cx), std::min(place->rect.bottom, texture.cy)});
        if (rects.back().left >= rects.back().right || rects.back().top >= rects.back().bottom) rects.pop_back();
    }
    return mCurrRenderTexture->SwapToBackBmp(rects);
}

// The queue holds plain pointers, so a presenter destroyed between its drawing and End() must be
// removed first. The place itself stays queued, which keeps its area reserved for the rest of the
// frame.
bool PiercedRenderManager::RemoveWrapper(PiercedPresenter* target) {
    for (RenderCap& place : mRenderCapsQue) {
        if (place.target == target) {
            place.target = nullptr;
            return true;
        }
    }
    return false;
}

void PiercedRenderManager::PresentPiercedWarpper(const RenderCap& place) {
    // The target is null when the figure was removed or its drawing was never begun.
    if (!place.target) return;
    const gdi::BitmapPtr& bitmap = mCurrRenderTexture->GetBackBmp();
    if (!bitmap || place.rect.left < 0 || place.rect.top < 0 || place.rect.right > bitmap->Width() ||
        place.rect.bottom > bitmap->Height()) {
        TV_LOG_ERROR("place outside the bitmap " << TV_NV(place.rect.left) << TV_NV(place.rect.top)
                                                 << TV_NV(place.rect.right) << TV_NV(place.rect.bottom));
        return;
    }
    if (!place.target->PresenceToWnd(nullptr, bitmap, place.rect)) TV_LOG_ERROR("fail to PresenceToWnd");
}

}  // namespace tavlin

#pragma once

#include <array>
#include <deque>
#include <list>
#include <memory>
#include <vector>

#include "library/client/render/RenderEngine.h"

namespace tavlin {

class PiercedPresenter;
class RenderTexture;

// Presents many desktop figures at once: each frame the figures are drawn side by side into one
// shared render texture (sized for the expected number of figures), which is read back once into a
// bitmap whose rectangles are pushed to the figures' layered windows. A figure that does not fit is
// drawn into a temporary texture and presented at once. Per frame: Begin; for each figure
// AddWrapper, WrapperMultiSampleBegin, its drawing, WrapperMultiSampleEnd, WrapperPresent; End.
// Main thread only.
class PiercedRenderManager {
public:
    // The textures of one drawing place: the doubled multisample texture, the target texture, the
    // system-memory texture it is read back into and the bitmap it is copied to.
    class PiercedRenderTexture {
    public:
        PiercedRenderTexture(RenderEngine& engine, SIZE size);
        ~PiercedRenderTexture();
        PiercedRenderTexture(const PiercedRenderTexture&) = delete;
        PiercedRenderTexture& operator=(const PiercedRenderTexture&) = delete;

        HRESULT SetRenderTarget();
        // Reduces the multisample picture of the rectangle (normal-sample pixels) into the target.
        HRESULT Stretch(const RECT& rect);
        // Reduces the rectangles, reads back and copies into the bitmap; the last result.
        HRESULT SwapToBackBmp(const std::vector<RECT>& rects);
        // The target texture's size (a power of two in each direction).
        SIZE GetTargetSize() const;
        const gdi::BitmapPtr& GetBackBmp() const { return mBackBmp; }

    private:
        RenderEngine& mEngine;
        RenderTexture* mMultiSampleTex = nullptr;
        RenderTexture* mTargetTex = nullptr;
        RenderTexture* mBackTex = nullptr;
        gdi::BitmapPtr mBackBmp;
        void* mBackBits = nullptr;
        SIZE mMultiSampleSize;
        SIZE mSize;
    };

    // One figure's place in the current texture (normal-sample pixels).
    struct RenderCap {
        PiercedPresenter* target = nullptr;
        int32_t cellWidth = 0;
        int32_t cellHeight = 0;
        RECT rect{};
    };

    PiercedRenderManager();
    ~PiercedRenderManager();
    PiercedRenderManager(const PiercedRenderManager&) = delete;
    PiercedRenderManager& operator=(const PiercedRenderManager&) = delete;

    bool Begin();
    bool AddWrapper(float width, float height);
    bool WrapperMultiSampleBegin(PiercedPresenter* target);
    bool WrapperMultiSampleEnd(PiercedPresenter* target);
    bool WrapperNormalSampleBegin(PiercedPresenter* target);
    bool WrapperNormalSampleEnd(PiercedPresenter* target);
    bool WrapperPresent(PiercedPresenter* target);
    bool End();
    // The place bound to the target is not presented; false when none is.
    bool RemoveWrapper(PiercedPresenter* target);
    bool SetViewPort(const RECT& rect);

    // The number of figures the shared texture is sized for (at least 1).
    void SetWrapperCount(int32_t count);
    void AddWrapperCount();
    void RemoveWrapperCount();
    int32_t GetWrapperCount() const { return mWrapperCount; }

    SIZE GetSharedTextureSize() const;
    PiercedRenderTexture* GetSharedTexture() const { return mSharedTexture.get(); }
    const std::deque<RenderCap>& GetQueue() const { return mRenderCapsQue; }
    bool IsDrawingIntoTemporary() const { return mCurrRenderTexture != mSharedTexture.get(); }

private:
    void CreateTextures();
    void ReleaseTextures();
    // The place of a w × h rectangle in the current texture, packed in columns; false when none.
    bool FindPlace(int32_t width, int32_t height, RECT& place) const;
    PiercedRenderTexture* GetTempRenderTexture(SIZE size);
    void PresentPiercedWarpper(const RenderCap& place);
    void CountChanged(int32_t count);
    // Reduces and reads back the current texture's queued places (or the last one only).
    HRESULT SwapQueued(bool lastOnly);

    RenderEngine* mEngine;
    std::deque<RenderCap> mRenderCapsQue;
    int32_t mWrapperCount = 1;
    int32_t mRegisterCount = 0;
    PiercedRenderTexture* mCurrRenderTexture = nullptr;
    std::unique_ptr<PiercedRenderTexture> mSharedTexture;
    std::list<std::unique_ptr<PiercedRenderTexture>> mTempTextures;
    SIZE mCellSize;
    D3DCOLOR mClearColor;
    HRESULT mLastResult = d3d::S_OK;
};

}  // namespace tavlin

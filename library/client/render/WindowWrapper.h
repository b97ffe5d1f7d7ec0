#pragma once

#include "library/client/render/RenderWrapper.h"

namespace tavlin {

// A target shown in a window: each frame borrows its textures and the swap chain of its size, and the
// present step copies the picture into the swap chain and presents it into the window.
class WindowWrapper : public RenderWrapper {
public:
    WindowWrapper(SIZE size, const RECT* rect);
    ~WindowWrapper() override;

    void SetWnd(win::HWND hwnd) { mHwnd = hwnd; }
    win::HWND GetHwnd() override { return mHwnd; }
    const SIZE* GetSize() override { return &mSize; }

    RECT mDestRect;
    RECT mSrcRect;

protected:
    bool CreateTexture() override;
    bool DestroyTexture() override;
    bool OnMultiSampleBegin() override { return mTextures.SetMultiSampleTarget(); }
    bool OnNormalSampleBegin() override { return mTextures.SetNormalTarget(); }
    bool OnMultiSampleToNormalSample() override;
    bool OnPresentEnd() override;

private:
    SIZE mSize;
    win::HWND mHwnd = nullptr;
    SwapChainRef mSwapChain;
    PassTextures mTextures;
};

}  // namespace tavlin

#pragma once

#include <string>

#include "library/client/render/RenderEngine.h"
#include "library/common/IEventHandler.h"

namespace tavlin {

// A place one scene is drawn into in one tick. The frame: a multisample pass at twice the size, its
// reduction to the target's size, a normal-sample pass over it, and a present step; subclasses supply
// the textures and the present step through the protected hooks.
class RenderWrapper : public IEventHandler {
public:
    RenderWrapper();
    ~RenderWrapper() override;

    void Handle(Event* event) override;
    virtual void Reset();
    virtual void ClearColor(D3DCOLOR color);
    virtual void Clear();
    virtual bool TestCooperativeLevel();
    virtual bool AcquireTexture();
    virtual bool ReleaseTexture();
    virtual bool MultiSampleBegin();
    virtual bool MultiSampleEnd();
    virtual bool MultiSampleToNormalSample();
    virtual bool NormalSampleBegin();
    virtual bool NormalSampleEnd();
    virtual bool PresentBegin();
    virtual bool PresentEnd();
    virtual win::HWND GetHwnd() { return nullptr; }
    virtual d3d::POINT ToMultiSamplePoint(d3d::POINT point) { return {2 * point.x, 2 * point.y}; }
    virtual RECT ToMultiSampleRect(RECT rect);
    virtual d3d::POINT ToNormalSamplePoint(d3d::POINT point) { return point; }
    virtual RECT ToNormalSampleRect(RECT rect);
    virtual SIZE GetRenderSize() { return *GetSize(); }
    virtual SIZE GetDisplaySize() { return *GetSize(); }
    virtual const SIZE* GetSize() = 0;
    virtual void SetHint(int) {}

    void SetRenderRect(const SIZE& size, const RECT* rect);
    virtual RECT GetRenderRect() { return mRenderRect; }
    virtual RECT GetMultiSampleRect();
    void SetClearColor(D3DCOLOR color) { mClearColor = color; }
    D3DCOLOR GetClearColor() const { return mClearColor; }
    bool IsMultiSample() const { return mIsMultiSample; }
    // Appends where and whether the target shows its picture; true only for a target that keeps
    // showing its last picture, so that an unchanged frame (with AppendPictureLook the same) need not
    // be drawn again.
    virtual bool AppendLook(std::string&) { return false; }
    // Appends what a frame's pixels depend on in the target (not where it shows them); true only for a
    // target whose frames can be kept and shown again (CopyFrame, PresentFrame).
    virtual bool AppendPictureLook(std::string&) { return false; }
    virtual bool KeepsFrames() const { return false; }
    // True when the next frame would show nowhere, so that it need not be drawn; the target then
    // keeps what it shows out of sight too.
    virtual bool OutOfSight() { return false; }
    // A copy of the picture the frame in progress presents, or null; call after the present.
    virtual std::unique_ptr<CImage> CopyFrame() { return nullptr; }
    // Shows a copied picture as this frame's, instead of drawing one; false when it was not shown.
    virtual bool PresentFrame(CImage&) { return false; }

protected:
    virtual bool CreateTexture() = 0;
    virtual bool DestroyTexture() = 0;
    virtual bool OnReset() { return true; }
    virtual bool OnMultiSampleBegin() { return true; }
    virtual bool OnMultiSampleEnd() { return true; }
    virtual bool OnNormalSampleBegin() { return true; }
    virtual bool OnNormalSampleEnd() { return true; }
    virtual bool OnMultiSampleToNormalSample() { return true; }
    virtual bool OnPresentBegin() { return true; }
    virtual bool OnPresentEnd() { return true; }

    // Reads "IsMultiSample" into mIsMultiSample; once per frame.
    void ReadMultiSampleOption();
    RenderEngine* Engine();

    D3DCOLOR mClearColor;
    bool mMultiSampleBegun = false;
    bool mIsMultiSample = true;
    RECT mRenderRect;
    bool mPassBegun = false;
};

// The render textures of the two passes: the target at the size, and the multisample texture at twice
// the size (or the target itself when multisampling is off). Null members when the pools could not
// supply them; a frame then draws nothing.
struct PassTextures {
    RenderTexture* multiSample = nullptr;
    RenderTexture* target = nullptr;
    bool ownsMultiSample = false;

    bool Acquire(RenderEngine& engine, SIZE size, bool multiSample);
    void Release(RenderEngine& engine);
    bool SetMultiSampleTarget();
    bool SetNormalTarget();
    // Linear reduction of the multisample picture into the target; true when nothing needed doing.
    bool Reduce(RenderEngine& engine);
};

}  // namespace tavlin

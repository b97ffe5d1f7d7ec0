#pragma once

#include <memory>

#include "library/client/render/DxReset.h"
#include "library/client/scene/Sprite.h"
#include "platform/win/Types.h"

namespace tavlin {

class RenderWrapper;
class ViewerBase;
struct RenderHelper;

// The root sprite of one scene: owns the scene's render target and viewer and draws its tree in the
// four passes each frame. The owner assigns the target and the viewer before attaching it.
class SceneSprite : public Sprite, public DxResetBase {
public:
    explicit SceneSprite(Sprite* parent = nullptr);
    ~SceneSprite() override;

    void Attach() override;
    void Detach() override;
    RenderItem* CreateRenderItem() override;
    void DoMultiSampleRender() override {}
    void DoPresent() override {}
    bool CanRender() override;
    virtual win::HWND GetHwnd();

    bool AfterReset() override { return true; }
    bool BeforeReset() override { return true; }

    // One frame of the tree.
    void Render();
    void SetPosition(float x, float y);
    float GetPositionX() const { return mPositionX; }
    float GetPositionY() const { return mPositionY; }
    win::SIZE GetRenderSize();
    bool IsWndVisible();
    void SetTopMost();

    // Owned from assignment until Detach.
    void SetRenderWrapper(RenderWrapper* wrapper) { mRenderWrapper = wrapper; }
    RenderWrapper* GetRenderWrapper() const { return mRenderWrapper; }
    void SetViewer(ViewerBase* viewer) { mViewer = viewer; }
    ViewerBase* GetViewer() const { return mViewer; }

protected:
    // True while role sprites exist; the viewer is called only then.
    virtual bool HasRoles() const { return false; }

private:
    RenderWrapper* mRenderWrapper = nullptr;
    ViewerBase* mViewer = nullptr;
    float mPositionX = 0;
    float mPositionY = 0;
    std::unique_ptr<RenderHelper> mRenderHelper;
};

}  // namespace tavlin

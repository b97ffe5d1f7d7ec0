#pragma once

#include <string>

#include "library/client/render/DxReset.h"
#include "library/client/render/RenderEngine.h"

namespace tavlin {

class RenderWrapper;
class ViewerBase;

// What a scene's frame draws through; refilled by the scene sprite before each frame.
struct RenderHelper {
    RenderWrapper* wrapper = nullptr;
    ViewerBase* viewer = nullptr;
    bool firstDraw = true;
};

class RenderHelperUser {
public:
    virtual ~RenderHelperUser() = default;
    bool SetRenderTarget(TextureRef texture);

    RenderHelper* mHelper = nullptr;
};

// The object through which the sprite tree of one scene reaches its render target during a frame.
class RenderItem : public RenderHelperUser, public DxResetSimple<RenderItem> {
public:
    ~RenderItem() override;

    virtual bool OneFrameBegin() { return true; }
    virtual bool NeedRender() { return true; }
    virtual bool AfterResetDevice() { return true; }
    virtual bool BeforeResetDevice() { return true; }
    virtual bool MultiSampleRenderBegin();
    virtual bool MultiSampleRenderEnd();
    virtual bool MultiSampleToNormalSample() { return true; }
    virtual bool NormalSampleRenderBegin();
    virtual bool NormalSampleRenderEnd();
    virtual bool PresentBegin();
    virtual bool PresentEnd();
    virtual bool OneFrameEnd() { return true; }

    std::string mStateKey;

protected:
    // Counts a call under the operation's name and the item's class.
    void CountCall(const char* operation) const;
};

// The item of a scene: drives the scene's render target through its frame.
class DirectRenderItem : public RenderItem {
public:
    static DirectRenderItem* Create() { return new DirectRenderItem(); }

    bool OneFrameBegin() override;
    bool MultiSampleRenderBegin() override;
    bool MultiSampleRenderEnd() override;
    bool MultiSampleToNormalSample() override;
    bool NormalSampleRenderBegin() override;
    bool NormalSampleRenderEnd() override;
    bool PresentBegin() override;
    bool PresentEnd() override;
    bool OneFrameEnd() override;

private:
    RenderWrapper* Wrapper() const;
};

}  // namespace tavlin

#pragma once

#include "library/client/scene/SceneLogic.h"
#include "platform/win/Types.h"

namespace tavlin {

// A scene logic shown in a preview window; makes a hidden "Loading" text under its scene sprite.
class WndSceneLogic : public SceneLogic {
public:
    void CreateLoadingSprite(SceneSprite* sprite) override;

    // The preview window, set by the derived logic once it exists; not owned.
    win::HWND mPreviewWnd = nullptr;
};

// The logic behind one tab of the studio window.
class TabLogicBase {
public:
    virtual void Enter() = 0;
    virtual void Activate() = 0;
    virtual void Detach() = 0;
    virtual ~TabLogicBase() = default;
};

// The tab logic of the web-page tabs: does nothing.
class NULLTabLogicBase : public TabLogicBase {
public:
    void Enter() override {}
    void Activate() override {}
    void Detach() override {}
};

}  // namespace tavlin

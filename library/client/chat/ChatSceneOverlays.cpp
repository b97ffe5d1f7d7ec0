/*
 * Makes the windows that accompany a scene's figure and wraps each in an overlay object that owns
 * it, so dropping the overlay closes the window. Both makers create the window, return null if
 * that fails, attach it to the scene as an observer and then call its move handler once by hand.
 * Name tags are also entered in the z-order list and leave it on destruction.
 */
#include "library/client/chat/ChatSceneOverlays.h"

#include "library/client/desktop/PetNotifyMsgWnd.h"
#include "library/client/scene/SceneSprite.h"
#include "library/client/ui/ImagePiercedWnd.h"
#include "library/client/ui/WndZOrderManager.h"
#include "library/common/EventType.h"
#include "library/common/Helper.h"
#include "library/common/Logger.h"
#include "library/common/UEC.h"
#include "platform/dx/Vector.h"
#include "platform/win/Constants.h"

namespace tavlin {

namespace {

// A name tag's window, destroyed with the overlay.
class NameTag : public SceneOverlay {
public:
    explicit NameTag(std::unique_ptr<SceneNameWnd> window) : mWindow(std::move(window)) {}
    ~NameTag() override {
        // The list knows the window by its handle, so the entry is removed while the handle still
        // exists.
        if (WndZOrderManager* zOrder = Helper::GetWndZOrderManager()) zOrder->RemoveWnd(mWindow->GetSafeHwnd());
        if (mWindow->GetSafeHwnd()) mWindow->DestroyWindow();
    }

private:
    std::unique_ptr<SceneNameWnd> mWindow;
};

// The pet notice's window, destroyed with the overlay.
class PetNoticeOverlay : public PetNotice {
public:
    explicit PetNoticeOverlay(std::unique_ptr<PetNotifyMsgWnd> window) : mWindow(std::move(window)) {}
    ~PetNoticeOverlay() override {
        mWindow->Hide();
        if (mWindow->GetSafeHwnd()) mWindow->DestroyWindow();
    }
    bool IsShown() const override { return mWindow->IsShown(); }
    void Start() override { mWindow->StartAnimation(); }
    void Hide() override { mWindow->Hide(); }

private:
    std::unique_ptr<PetNotifyMsgWnd> mWindow;
};

}  // namespace

std::unique_ptr<SceneOverlay> ChatSceneOverlayFactory::MakeNameTag(SceneSprite& scene, const std::string& name,
                                                                   bool iconOnly, bool iconAndText) {
    auto window = std::make_unique<SceneNameWnd>();
    // iconAndText wins over iconOnly; with both false the tag is text only. The name is not used
    // for an icon alone.
    const bool made = iconAndText ? window->CreateIconText(name) : iconOnly ? window->CreateIcon() : window->CreateText(name);
    if (!made) {
        TV_LOG_ERROR("create fail " << TV_NV(name));
        return nullptr;
    }
    window->UpdateFrame();
    if (WndZOrderManager* zOrder = Helper::GetWndZOrderManager()) {
        zOrder->AddWnd(window->GetSafeHwnd(), std::to_string(scene.mId), kTagZOrderLevel, 1);
    }
    // The scene gets a plain pointer; ownership goes to the returned overlay.
    scene.AttachObserver(window.get());
    window->OnSceneSpriteMove(dx::D3DXVECTOR2{}, dx::D3DXVECTOR2{});
    // The tag takes the scene's present visibility now instead of waiting for its next change.
    window->OnSceneSpriteShow(scene.IsWndVisible());
    return std::make_unique<NameTag>(std::move(window));
}

std::unique_ptr<PetNotice> ChatSceneOverlayFactory::MakePetNotice(SceneSprite& scene) {
    auto window = std::make_unique<PetNotifyMsgWnd>();
    if (!window->CreateWnd()) {
        TV_LOG_ERROR("create fail");
        return nullptr;
    }
    scene.AttachObserver(window.get());
    // The callback captures nothing and posts the event, so it depends on neither the overlay nor
    // the scene.
    window->SetClickCallback([] { Helper::PostEvent(EventType::UserInterface, UEC::PetNotifyMsgClick); });
    window->OnSceneSpriteMove(dx::D3DXVECTOR2{}, dx::D3DXVECTOR2{});
    return std::make_unique<PetNoticeOverlay>(std::move(window));
}

}  // namespace tavlin

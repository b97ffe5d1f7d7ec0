/*
 * Connects the pet message logic to the real desktop: figures are reached through DesktopLogic,
 * message windows through the window pool. AcquireMessageWnd wraps a pool window in a
 * PooledMessageView, which forwards calls to the window and turns the window's page notices into
 * observer notices. The view borrows the window until Recycle or Destroy gives it back.
 * GetPetMessageDesktop hands out this implementation unless another one has been set.
 */
#include "library/client/desktop/PetMessageDesktop.h"

#include "library/client/desktop/DesktopLogic.h"
#include "library/client/desktop/PetMessageWnd.h"
#include "library/client/desktop/PetWndManager.h"
#include "library/client/scene/SceneSprite.h"
#include "library/client/ui/WndMethod.h"
#include "library/common/Event.h"
#include "library/common/EventType.h"
#include "library/common/Helper.h"
#include "library/common/LEC.h"
#include "platform/win/Window.h"

namespace tavlin {

namespace {

// Null stands for a missing figure as well as for a figure without a sprite; the callers below
// treat both as having nothing to act on.
SceneSprite* FigureSprite(int32_t userId) {
    SceneLogicAdapter* logic = DesktopLogic::Instance()->GetSceneLogic(userId);
    return logic ? logic->GetSprite() : nullptr;
}

constexpr int32_t kBottomRight = 4;  // WndMethod::MoveAnchored's kinds

// A message window of the pool; its dialog's notices reach the observer.
class PooledMessageView : public PetMessageView, public IHtmlDlgObserver {
public:
    explicit PooledMessageView(PetMessageWnd* window) : mWindow(window) {}
    void SetObserver(PetMessageViewObserver* observer) override {
        mObserver = observer;
        // The window reports to this view, which then passes itself on to the observer. Once the
        // pool has the window back or has gone, the pointer may be dead, so the window is left
        // alone.
        if (IsOut()) mWindow->mObserver = observer ? this : nullptr;
    }
    // This call and the ones down to MoveBottomRightTo use mWindow unchecked, so they are allowed
    // until Recycle or Destroy has set it to null.
    void SetItem(const std::shared_ptr<PetMessageItem>& item) override { mWindow->SetItem(item); }
    std::shared_ptr<PetMessageItem> GetItem() const override { return mWindow->GetItem(); }
    bool NavigateHtml(int32_t messageId) override { return mWindow->NavigateHtml(messageId); }
    void SetMessageCount(int32_t count) override { mWindow->SetMessageCount(count); }
    void FadeIn() override { mWindow->FadeIn(); }
    void FadeOut() override { mWindow->FadeOut(); }
    void SetHoldingTime(int32_t ms) override { mWindow->SetHoldingTime(ms); }
    bool IsReplied() const override { return mWindow->IsReplied(); }
    void MoveBottomRightTo(win::POINT point) override {
        WndMethod::MoveAnchored(mWindow->GetSafeHwnd(), point, kBottomRight, win::POINT{0, 0});
    }
    void Recycle() override {
        // Notices stop first, so hiding the window cannot call back into the logic.
        SetObserver(nullptr);
        mWindow->ShowWindow(win::SW_HIDE);
        Event* event = Event::Acquire();
        event->SetType(EventType::Logic);
        event->SetCode(LEC::RecyclePetWnd);
        event->SetUserData(static_cast<ui::Wnd*>(mWindow));
        // Queued and not done at once, because Recycle can run inside the window's own close
        // notice (OnHtmlClose, OnViewClose, RecycleShowWnd); destroying the window there would
        // pull it from under its running code.
        Helper::QueueEvent(event);
        mWindow = nullptr;
    }
    void Destroy() override {
        SetObserver(nullptr);
        if (gPetWndManager) gPetWndManager->DestroyMessageWnd(mWindow);
        mWindow = nullptr;
    }

    win::HWND GetHwnd() const override { return mWindow ? mWindow->GetSafeHwnd() : nullptr; }

    // The observer may hand this view back; nothing of it is touched after the call.
    void OnHtmlComplete(HtmlDlg*) override {
        if (mObserver) mObserver->OnViewComplete(this);
    }
    void OnHtmlError(HtmlDlg*) override {
        if (mObserver) mObserver->OnViewError(this);
    }
    void OnHtmlClose(HtmlDlg*) override {
        if (mObserver) mObserver->OnViewClose(this);
    }

private:
    // The pool has not destroyed the window (it destroys what is still out when it goes).
    bool IsOut() const { return mWindow && gPetWndManager && gPetWndManager->IsHandedOut(mWindow); }

    // Owned by the pool; null once the window has been handed back.
    PetMessageWnd* mWindow;
    PetMessageViewObserver* mObserver = nullptr;
};

// The desktop logic's figures and the window pool's message windows.
class DesktopPetMessages : public PetMessageDesktop {
public:
    // True as soon as the figure's logic exists, even while it has no sprite and FigureSprite
    // gives null.
    bool HasFigure(int32_t userId) override { return DesktopLogic::Instance()->GetSceneLogic(userId) != nullptr; }
    bool IsFigureVisible(int32_t userId) override {
        SceneSprite* sprite = FigureSprite(userId);
        const win::HWND window = sprite ? sprite->GetHwnd() : nullptr;
        return window && win::IsWindowVisible(window);
    }
    void SetFigureVisible(int32_t userId, bool visible) override {
        SceneSprite* sprite = FigureSprite(userId);
        if (!sprite) return;
        const win::HWND window = sprite->GetHwnd();
        // A window already in the wanted state is skipped; a sprite that has no window yet still
        // gets the Show call.
        if (window && win::IsWindowVisible(window) == visible) return;
        sprite->Show(visible);
    }
    bool ShowPetNotice() override {
        SceneSprite* sprite = FigureSprite(Helper::GetUserId());
        if (!sprite) return false;
        sprite->ShowPetNotice();
        return true;
    }
    void HidePetNotice() override {
        if (SceneSprite* sprite = FigureSprite(Helper::GetUserId())) sprite->HidePetNotice();
    }
    void PreloadPlayer(int32_t userId, const std::vector<int32_t>& itemIds, int32_t seqId) override {
        DesktopLogic::Instance()->PreloadPlayer(userId, itemIds, seqId);
    }
    void PlayInterprop(int32_t userId, int32_t interPropId, int32_t pictureAnimId1, int32_t pictureAnimId2,
                       int32_t soundId, const std::string& text, int32_t serial, int32_t idlePropId) override {
        DesktopLogic::Instance()->PlayInterprop(userId, interPropId, pictureAnimId1, pictureAnimId2, soundId, text,
                                                true, serial, idlePropId);
    }
    void StopInterprop(int32_t userId, int32_t interPropId) override {
        DesktopLogic::Instance()->StopInterprop(userId, interPropId);
    }
    bool IsChatPlayer(int32_t userId) override { return DesktopLogic::IsChatPlayer(userId); }
    bool IsPetPlayerShow(int32_t userId) override { return DesktopLogic::IsPetPlayerShow(userId); }
    bool GetShowSelf() override { return DesktopLogic::Instance()->GetShowSelf(); }
    std::unique_ptr<PetMessageView> AcquireMessageWnd() override {
        PetMessageWnd* window = gPetWndManager ? gPetWndManager->AcquireMessageWnd() : nullptr;
        if (!window) return nullptr;
        // A pool window without a handle cannot be shown, so it goes back to be destroyed and the
        // caller sees the same null as when the pool gives none.
        if (!window->GetSafeHwnd()) {
            gPetWndManager->DestroyMessageWnd(window);
            return nullptr;
        }
        // Deleting the view does not return the window, so Recycle or Destroy must be called
        // before the view is dropped.
        return std::make_unique<PooledMessageView>(window);
    }
    win::POINT GetWorkAreaCorner() override {
        const win::RECT area = Helper::GetTopLevelRect();
        return win::POINT{area.right, area.bottom};
    }
};

// Borrowed: whoever sets it keeps it alive until it is replaced or set to null.
PetMessageDesktop* gDesktop = nullptr;

}  // namespace

PetMessageDesktop& GetPetMessageDesktop() {
    static DesktopPetMessages desktopLogic;
    // Chosen at each call, so a reference taken before SetPetMessageDesktop still leads to the
    // earlier desktop.
    return gDesktop ? *gDesktop : desktopLogic;
}

void SetPetMessageDesktop(PetMessageDesktop* desktop) { gDesktop = desktop; }

}  // namespace tavlin

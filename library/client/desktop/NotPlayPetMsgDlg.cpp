/*
 * Shows a small skinned note with a message count near the member's figure and takes it away on a
 * click. Show creates the window, and OnInitDialog fills it, hides it and registers for logic
 * events. OnFirstUserLoaded, run from there or later from Handle, attaches the note to the
 * figure's sprite, places it and makes it visible. From then on the sprite's move and show notices
 * steer it. The session reaches all this through the hook that InstallPetWindowHooks sets.
 */
#include "library/client/desktop/NotPlayPetMsgDlg.h"

#include "library/client/desktop/DesktopLogic.h"
#include "library/client/desktop/PetMessageWnd.h"
#include "library/client/desktop/PetUserHtml.h"
#include "library/client/desktop/SceneLogicAdapter.h"
#include "library/client/scene/SceneSprite.h"
#include "library/client/session/SessionHooks.h"
#include "library/client/ui/ImagePiercedWnd.h"
#include "library/client/ui/WndMethod.h"
#include "library/common/Event.h"
#include "library/common/EventDispatcher.h"
#include "library/common/EventType.h"
#include "library/common/Helper.h"
#include "library/common/LEC.h"
#include "library/common/Logger.h"
#include "library/common/UEC.h"
#include "platform/ui/Format.h"
#include "platform/win/Constants.h"
#include "platform/win/Window.h"

namespace tavlin {

namespace {

constexpr win::RECT kTextRect{60, 35, 260, 55};
constexpr int32_t kBottomMiddle = 2;
constexpr int32_t kBottomRight = 4;

}  // namespace

// A note that was created belongs to itself and is freed in PostNcDestroy, so callers must not
// delete the result or rely on it once the window can be clicked.
NotPlayPetMsgDlg* NotPlayPetMsgDlg::Show(int32_t count, ui::Wnd* parent) {
    auto* note = new NotPlayPetMsgDlg(count, parent);
    if (!note->Create(kTemplateId, parent)) {
        TV_LOG_ERROR("create fail");
        delete note;
        return nullptr;
    }
    return note;
}

NotPlayPetMsgDlg::NotPlayPetMsgDlg(int32_t count, ui::Wnd* parent) : ui::Dialog(kTemplateId, parent), mCount(count) {}

NotPlayPetMsgDlg::~NotPlayPetMsgDlg() {
    if (EventDispatcher* dispatcher = Helper::GetEventDispatcher()) dispatcher->UnregisterAll(this);
    WndMethod::SkinBkRelease(mBackground);
}

bool NotPlayPetMsgDlg::OnInitDialog() {
    ui::Dialog::OnInitDialog();
    const win::HWND hwnd = GetSafeHwnd();
    mBackground = WndMethod::SkinBkCreate(kSkinId);
    // This sets the size; the position 0, 0 is replaced in OnFirstUserLoaded before the note is
    // shown.
    win::SetWindowPos(hwnd, nullptr, 0, 0, kSize.cx, kSize.cy, win::SWP_NOZORDER | win::SWP_NOACTIVATE);
    if (mText.SubclassDlgItem(kTextId, this)) {
        WndMethod::SkinControl(mText.GetSafeHwnd(), kTextSkinId);
        const std::string pattern = Helper::LoadResourceString(kStringId);
        // When the pattern cannot be filled in, it is shown as it stands, without the count.
        mText.SetWindowText(ui::FormatString(pattern, {mCount}).value_or(pattern));
        mText.MoveWindow(kTextRect);
        mText.ShowWindow(win::SW_SHOW);
    }
    ShowWindow(win::SW_HIDE);
    if (EventDispatcher* dispatcher = Helper::GetEventDispatcher()) dispatcher->Register(EventType::Logic, this);
    // LEC::FirstUserLoaded comes once a run: a note made after it shows at once.
    if (DesktopLogic::Instance()->IsDefaultLoaded()) OnFirstUserLoaded();
    return true;
}

void NotPlayPetMsgDlg::Handle(Event* event) {
    if (event->GetType() != EventType::Logic || event->GetCode() != LEC::FirstUserLoaded) return;
    TV_LOG_EVENT_BEGIN(LEC::FirstUserLoaded);
    OnFirstUserLoaded();
    TV_LOG_EVENT_END(LEC::FirstUserLoaded);
}

void NotPlayPetMsgDlg::OnFirstUserLoaded() {
    const win::HWND hwnd = GetSafeHwnd();
    SceneLogicAdapter* logic = DesktopLogic::Instance()->GetDefaultSceneLogic();
    SceneSprite* sprite = logic ? logic->GetSprite() : nullptr;
    // Attaching comes before the placing below, because OnSceneSpriteMove works from mObserved;
    // the comparison keeps a repeated call from attaching to the same sprite again.
    if (sprite && mObserved != sprite) sprite->AttachObserver(this);
    if (sprite && sprite->IsWndVisible()) {
        WndMethod::MoveTo(hwnd, -100, -100);
        // Both arguments are ignored there, since the position comes from the sprite's pop point.
        OnSceneSpriteMove(dx::D3DXVECTOR2{}, dx::D3DXVECTOR2{});
    } else {
        const win::RECT area = Helper::GetTopLevelRect();
        WndMethod::MoveAnchored(hwnd, win::POINT{area.right, area.bottom}, kBottomRight, win::POINT{0, 0});
    }
    WndMethod::SetTopmost(hwnd, true, false);
    // Shown without activation, so the keyboard focus stays in the window the member is working
    // in.
    ShowWindow(win::SW_SHOWNOACTIVATE);
}

void NotPlayPetMsgDlg::OnSceneSpriteMove(const dx::D3DXVECTOR2&, const dx::D3DXVECTOR2&) {
    if (!mObserved) return;
    dx::D3DXVECTOR2 pop;
    mObserved->GetPopPoint(pop);
    WndMethod::MoveAnchored(GetSafeHwnd(), win::POINT{SceneNameWnd::Round(pop.x), SceneNameWnd::Round(pop.y)},
                            kBottomMiddle, win::POINT{0, 0});
}

// An attached figure takes the note along when it hides and brings it back; the corner position is
// chosen in OnFirstUserLoaded alone.
void NotPlayPetMsgDlg::OnSceneSpriteShow(bool shown) { ShowWindow(shown ? win::SW_SHOWNOACTIVATE : win::SW_HIDE); }

bool NotPlayPetMsgDlg::OnEraseBkgnd(win::WPARAM dc) {
    if (mBackground && dc) WndMethod::SkinBkDraw(mBackground, *reinterpret_cast<gdi::Dc*>(dc), GetClientRect());
    // True tells Windows that the background is done, so it is not filled again over the skin.
    return true;
}

void NotPlayPetMsgDlg::OnLButtonDown(win::UINT, win::POINT) {
    // Posted first, because DestroyWindow leads to PostNcDestroy, which deletes this note; nothing
    // of it may be touched after that call.
    Helper::PostEvent(EventType::UserInterface, UEC::PetMessageNotReply);
    DestroyWindow();
}

void NotPlayPetMsgDlg::OnDestroy() {
    // Leaves the dispatcher while the object is still whole, so that no event finds it during or
    // after the teardown.
    if (EventDispatcher* dispatcher = Helper::GetEventDispatcher()) dispatcher->UnregisterAll(this);
    ui::Dialog::OnDestroy();
}

void InstallPetWindowHooks() {
    PetUserHtml::RegisterRuntimeClass();
    PetMessageHtml::RegisterRuntimeClass();
    GetSessionHooks().showNotPlayedPetMessage = [](int32_t count, win::HWND parent) {
        // The result can be dropped because the note frees itself.
        NotPlayPetMsgDlg::Show(count, ui::Wnd::FromHandlePermanent(parent));
    };
}

// Undoes the hook alone; the two runtime classes stay registered.
void RemovePetWindowHooks() { GetSessionHooks().showNotPlayedPetMessage = nullptr; }

}  // namespace tavlin

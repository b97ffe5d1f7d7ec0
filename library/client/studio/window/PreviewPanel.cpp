/*
 * Shows the preview area of a studio tab and turns mouse input over it into events. PreviewWnd
 * reports left drags as yaw steps and, as a registered drop target, maps a dropped material to a
 * request through AnswerDrop. PreviewPanel owns that window, sets its rectangle before creating
 * it, and announces it once created. The balance text is filled from UserInfo at creation and
 * afterwards by Logic events, which Handle passes on to SetToken. Payloads are mostly pointers to
 * locals or to borrowed records, so a handler has to read them during the call.
 */
#include "library/client/studio/window/PreviewPanel.h"

#include "library/client/net/ItemInfo.h"
#include "library/client/net/NetworkEvent.h"
#include "library/client/net/PresenceResponses.h"
#include "library/client/studio/logic/ItemDragManager.h"
#include "library/client/studio/window/MaterialSource.h"
#include "library/client/ui/ResourceFormat.h"
#include "library/client/ui/WndMethod.h"
#include "library/common/ClientOptions.h"
#include "library/common/ConfigInstance.h"
#include "library/common/Event.h"
#include "library/common/EventDispatcher.h"
#include "library/common/EventType.h"
#include "library/common/Helper.h"
#include "library/common/LEC.h"
#include "library/common/LayoutKeys.h"
#include "library/common/Logger.h"
#include "library/common/UEC.h"
#include "library/common/UserInfo.h"
#include "platform/ui/Constants.h"
#include "platform/win/Constants.h"
#include "platform/win/Window.h"

namespace tavlin {

namespace {

constexpr int32_t kPreviewLeft = 12;
constexpr int32_t kPreviewTop = 11;
constexpr int32_t kBgItemType = 4;
constexpr int32_t kBodycardItemType = 6;

}  // namespace

// The window.

PreviewWnd::DropAnswer PreviewWnd::AnswerDrop(const ItemInfo* item, const ScriptItemInfo* script) {
    // The item record decides first, and the script record counts only when the item has another
    // type or is absent. For example, an item of type 4 gives cursor 240 and AddBgItem even if a
    // script record came with it. With neither record the answer is 0 and 0, which changes no
    // cursor and sends nothing.
    if (item) {
        switch (item->GetItemType()) {
            case ItemType::Aspect: return {kAcceptCursor, UEC::AddAspectItem};
            case kBgItemType: return {kAcceptCursor, UEC::AddBgItem};
            case kBodycardItemType: return {kAcceptCursor, UEC::AddBodycardItem};
            default: return {kRefuseCursor, script ? UEC::AddScriptItem : 0};
        }
    }
    if (script) return {kAcceptCursor, UEC::AddScriptItem};
    return {};
}

// The setting is read once per window, so a later change reaches only windows constructed
// afterwards.
PreviewWnd::PreviewWnd() {
    // 0 or below would divide by zero or turn the figure the wrong way.
    const IniConfig* store = gSysCfg;
    const int32_t base = store ? store->GetInt(gClientConst.DEBUG_SEC, "TurningRatioBase", kDefaultTurningRatioBase)
                               : kDefaultTurningRatioBase;
    mTurningRatioBase = base > 0 ? base : kDefaultTurningRatioBase;
}

// The window must go while this class's overrides still exist. Left to a base destructor, the
// OnDestroy above it would not run and the drop registration would keep a pointer to a dead
// object.
PreviewWnd::~PreviewWnd() {
    if (GetSafeHwnd()) DestroyWindow();
}

// Uses mRect as it stands, so the owner has to fill it in first. The drop target is registered
// only after the window exists, which leaves nothing to undo when creation fails.
bool PreviewWnd::Create(ui::Wnd* parent, win::UINT id) {
    if (!CreateEx(0, ui::AfxRegisterWndClass(win::CS_DBLCLKS), "PreviewWnd", win::WS_CHILD | win::WS_VISIBLE, mRect,
                  parent ? parent->GetSafeHwnd() : nullptr, id)) {
        TV_LOG_ERROR("fail");
        return false;
    }
    mDropTarget.Register(this, kMaterialDragType);
    return true;
}

void PreviewWnd::OnDestroy() {
    mDropTarget.Unregister();
    // Capture is released only if this window holds it, so another window's drag is not cut short.
    if (win::GetCapture() == GetSafeHwnd()) win::ReleaseCapture();
    mIsDragging = false;
    DropableWnd::OnDestroy();
}

void PreviewWnd::OnLButtonDown(win::UINT flags, win::POINT point) {
    TV_LOG_FUNC();
    TV_LOG_DEBUG(TV_NV(point.x) << " " << TV_NV(point.y));
    if (GetClientRect().Contains(point)) {
        // Screen coordinates are kept here and in OnMouseMove, so the differences stay right
        // wherever the window lies.
        win::GetCursorPos(&mLastCursorPos);
        mIsDragging = true;
        // With capture the moves and the button release still arrive here when the cursor leaves
        // the window.
        win::SetCapture(GetSafeHwnd());
    }
    DropableWnd::OnLButtonDown(flags, point);
}

void PreviewWnd::OnMouseMove(win::UINT flags, win::POINT point) {
    if (mIsDragging) {
        win::POINT cursor{0, 0};
        win::GetCursorPos(&cursor);
        // With the base at 10, a move from x 200 to x 215 gives 1.5 and a move back gives -1.5.
        // The division is done in float so that moves shorter than the base are not lost.
        float ratio = static_cast<float>(cursor.x - mLastCursorPos.x) / static_cast<float>(mTurningRatioBase);
        Helper::SendEvent(EventType::UserInterface, UEC::PreviewYaw, &ratio);
        // Each event carries only the move since the previous one; without this update the earlier
        // distance would be added again every time.
        mLastCursorPos = cursor;
    }
    DropableWnd::OnMouseMove(flags, point);
}

void PreviewWnd::OnLButtonUp(win::UINT flags, win::POINT point) {
    mIsDragging = false;
    if (win::GetCapture() == GetSafeHwnd()) win::ReleaseCapture();
    DropableWnd::OnLButtonUp(flags, point);
}

void PreviewWnd::OnRButtonUp(win::UINT flags, win::POINT point) {
    if (GetClientRect().Contains(point)) Helper::SendEvent(EventType::UserInterface, UEC::PreviewReset);
    DropableWnd::OnRButtonUp(flags, point);
}

// Returning true stops the default handling, which would put the class cursor back. Borders and
// child windows are left to the base.
bool PreviewWnd::OnSetCursor(win::HWND hwnd, win::UINT hitTest, win::UINT message) {
    if (hwnd == GetSafeHwnd() && hitTest == win::HTCLIENT) {
        win::SetCursor(Helper::GetCursor(kTurnCursor));
        return true;
    }
    return DropableWnd::OnSetCursor(hwnd, hitTest, message);
}

// Reporting the background as erased keeps Windows from blanking the rendered figure before a
// repaint.
bool PreviewWnd::OnEraseBkgnd(win::WPARAM) { return true; }

// The point is in screen coordinates, as it is compared with the window rectangle. The handle is
// tested before that rectangle is asked for.
bool PreviewWnd::TakesDrag(int32_t x, int32_t y, int32_t dragType) const {
    return dragType == kMaterialDragType && GetSafeHwnd() && GetWindowRect().Contains({x, y});
}

void PreviewWnd::OnDragOver(DragableWnd* window, int32_t x, int32_t y, int32_t dragType) {
    if (!TakesDrag(x, y, dragType)) return;
    const MaterialSource source = ReadMaterialSource(window);
    if (!source.isMaterial) return;
    const DropAnswer answer = AnswerDrop(source.item, source.script);
    if (answer.cursor) win::SetCursor(Helper::GetCursor(answer.cursor));
}

// Tests the point and works out the answer afresh instead of relying on an earlier OnDragOver.
void PreviewWnd::OnDrop(DragableWnd* window, int32_t x, int32_t y, int32_t dragType) {
    if (!TakesDrag(x, y, dragType)) return;
    const MaterialSource source = ReadMaterialSource(window);
    if (!source.isMaterial) return;
    const DropAnswer answer = AnswerDrop(source.item, source.script);
    // The request tells which record to attach. AddScriptItem comes out of AnswerDrop only with a
    // script record, and the other requests only with an item record, so the attached pointer is
    // never null.
    if (answer.request == UEC::AddScriptItem) {
        Helper::SendEvent(EventType::UserInterface, UEC::AddScriptItem, const_cast<ScriptItemInfo*>(source.script));
    } else if (answer.request) {
        Helper::SendEvent(EventType::UserInterface, answer.request, const_cast<ItemInfo*>(source.item));
    }
}

// The panel.

PreviewPanel::PreviewPanel() : mPreviewWnd(std::make_unique<PreviewWnd>()) {
    mPreviewWnd->mRect = {kPreviewLeft, kPreviewTop, kPreviewLeft + gClientConst.PREVIEW_WND_WIDTH,
                          kPreviewTop + gClientConst.PREVIEW_WND_HEIGTH};
    if (EventDispatcher* dispatcher = Helper::GetEventDispatcher()) dispatcher->Register(EventType::Logic, this);
}

// The preview window is destroyed first, while its parent panel is still whole. Unregistering then
// keeps the dispatcher from calling a panel that is going away.
PreviewPanel::~PreviewPanel() {
    mPreviewWnd.reset();
    if (EventDispatcher* dispatcher = Helper::GetEventDispatcher()) dispatcher->UnregisterAll(this);
    if (mTokenText.GetSafeHwnd()) mTokenText.DestroyWindow();
    if (mRefreshButton.GetSafeHwnd()) mRefreshButton.DestroyWindow();
}

void PreviewPanel::CreateChildren() {
    mPreviewWnd->Create(this, kPreviewWndId);
    Helper::SendEvent(EventType::UserInterface, UEC::PreviewWndCreated, static_cast<ui::Wnd*>(mPreviewWnd.get()));
    const LayoutKeys& keys = LayoutKeys::Get();
    WndMethod::CreateButton(mRefreshButton, keys.REFRESH_TOKEN_BTN_RECT, this, kRefreshButtonId, 0,
                            kRefreshButtonSkinId, true, win::WS_CHILD);
    WndMethod::CreateStatic(mTokenText, keys.TOKEN_TEXT_RECT, this, kTokenTextId, 0, kTokenTextSkinId,
                            win::WS_CHILD | win::WS_VISIBLE);
    // Has to follow the creation of the text control, because SetToken does nothing without its
    // window.
    SetToken(UserInfo::GetInstance().mTokens);
}

// Only the window goes; the PreviewWnd object lives until the destructor, so pointers from
// GetPreviewWnd stay valid.
void PreviewPanel::DestroyChildren() {
    if (mPreviewWnd && mPreviewWnd->GetSafeHwnd()) mPreviewWnd->DestroyWindow();
}

void PreviewPanel::BeforeDrawBk(gdi::Dc* dc) {
    // The rectangle the child was created with is already in the panel's client coordinates, so it
    // needs no conversion.
    if (dc && mPreviewWnd) dc->ExcludeClipRect(mPreviewWnd->mRect);
}

// The balance is not stored here. A value that arrives before the text control exists is dropped,
// and CreateChildren reads UserInfo instead.
void PreviewPanel::SetToken(int32_t points) {
    TV_LOG_FUNC();
    if (mTokenText.GetSafeHwnd()) mTokenText.SetWindowText(FormatResourceString(kTokenStringId, {points}));
}

bool PreviewPanel::OnCommand(win::WPARAM wParam, win::LPARAM lParam) {
    if (win::LOWORD(wParam) == kRefreshButtonId) {
        Helper::SendEvent(EventType::UserInterface, UEC::RefreshToken);
        return true;
    }
    return PanelWnd::OnCommand(wParam, lParam);
}

void PreviewPanel::Handle(Event* event) {
    if (event->GetType() != EventType::Logic || event->GetCode() != LEC::SetToken) return;
    TV_LOG_EVENT_BEGIN(LEC::SetToken);
    OnSetToken(event);
    TV_LOG_EVENT_END(LEC::SetToken);
}

void PreviewPanel::OnSetToken(Event* event) {
    const int32_t* token = PointerParam<int32_t>(event->GetUserData());
    if (!token) {
        TV_LOG_ERROR("token is null ");
        return;
    }
    SetToken(*token);
}

void PreviewPanel::DisableWnd(ui::Wnd& window) { window.EnableWindow(false); }
void PreviewPanel::EnableWnd(ui::Wnd& window) { window.EnableWindow(true); }
void PreviewPanel::HideWnd(ui::Wnd& window) { window.ShowWindow(win::SW_HIDE); }
void PreviewPanel::ShowWnd(ui::Wnd& window) { window.ShowWindow(win::SW_SHOW); }

}  // namespace tavlin

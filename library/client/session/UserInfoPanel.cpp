/*
 * Builds the member's card and keeps it in step with the shared UserInfo. Logic events reach
 * Handle, which rereads UserInfo for the picture and the signature but takes the nick name from
 * the event itself. Editing swaps two controls: BeginEditSignature hides the button and shows the
 * border holding the edit, and EndEditSignature swaps them back and sends the text out as a
 * UserInterface event. Whether an edit is under way is read from the border's visibility, not from
 * a flag. Enter, a lost focus and an outside click all lead to EndEditSignature.
 */
#include "library/client/session/UserInfoPanel.h"

#include "library/client/ui/DynamicImage.h"
#include "library/client/ui/WndMethod.h"
#include "library/common/ConfigInstance.h"
#include "library/common/Event.h"
#include "library/common/EventDispatcher.h"
#include "library/common/Helper.h"
#include "library/common/LEC.h"
#include "library/common/LayoutKeys.h"
#include "library/common/LoginStatus.h"
#include "library/common/TextHelpers.h"
#include "library/common/UEC.h"
#include "library/common/UserInfo.h"
#include "platform/ui/ControlConstants.h"
#include "platform/win/Constants.h"
#include "platform/win/Window.h"

namespace tavlin {

namespace {

constexpr int32_t kFaceStringId = 194;
constexpr int32_t kFontPointTenths = 90;
constexpr uint32_t kNoId = 0xFFFF;
constexpr int32_t kButtonSkinId = 200;
constexpr int32_t kBorderSkinId = 199;
constexpr int32_t kEditBackgroundSkinId = 202;
constexpr int32_t kEditTextSkinId = 201;
constexpr int32_t kNickNameSkinId = 29;
// Lengths are in bytes. A 32-byte signature is shown whole and a 33-byte one is cut; 28 bytes and
// three dots make 31, so a cut caption is no longer than the longest whole one.
constexpr size_t kLongestWholeSignature = 32;
constexpr int32_t kSignatureCut = 28;
constexpr int32_t kDefaultMoodLimit = 20;

}  // namespace

// The edit.

bool SignatureEdit::PreTranslateMessage(win::MSG* msg) {
    // Once the panel is set, Enter counts as handled even when no edit is running, so the base
    // class does not see it.
    if (msg->message == win::WM_KEYDOWN && msg->wParam == win::VK_RETURN && mPanel) {
        if (mPanel->IsEditing()) mPanel->EndEditSignature();
        return true;
    }
    return SkinEdit::PreTranslateMessage(msg);
}

void SignatureEdit::OnKillFocus(win::HWND next) {
    SkinEdit::OnKillFocus(next);
    if (mPanel && mPanel->IsEditing()) mPanel->EndEditSignature();
}

// The panel.

UserInfoPanel::UserInfoPanel() : mSnapshot(std::make_unique<DynamicImage>()) {
    // Events can arrive from here on, before CreateChildren has made a window, so the methods
    // behind Handle test GetSafeHwnd before they touch a control.
    if (EventDispatcher* dispatcher = Helper::GetEventDispatcher()) dispatcher->Register(EventType::Logic, this);
}

UserInfoPanel::~UserInfoPanel() {
    mSnapshot.reset();
    if (EventDispatcher* dispatcher = Helper::GetEventDispatcher()) dispatcher->UnregisterAll(this);
}

std::string UserInfoPanel::SignatureCaption(const std::string& signature) {
    if (CountTextBytes(signature) <= kLongestWholeSignature) return signature;
    return Helper::CutText(signature, kSignatureCut);
}

void UserInfoPanel::CreateChildren() {
    const LayoutKeys& keys = LayoutKeys::Get();
    const UserInfo& user = UserInfo::GetInstance();
    mFont.CreatePointFont(kFontPointTenths, Helper::LoadResourceString(kFaceStringId));
    mNickName.Create(user.mNickName, win::WS_CHILD | win::WS_VISIBLE, keys.USER_NAME_CAPTION_RECT, this, kNoId);
    win::RedrawWindow(mNickName.GetSafeHwnd(), nullptr, win::RDW_INVALIDATE | win::RDW_ERASE | win::RDW_UPDATENOW);
    WndMethod::CreateButton(mSignatureButton, keys.MOOD_CAPTION_RECT, this, kSignatureButtonId, 0, kButtonSkinId,
                            true, win::WS_CHILD);
    mSignatureButton.SendMessage(ui::WM_SETFONT, reinterpret_cast<win::WPARAM>(&mFont), 1);
    // Without WS_VISIBLE the border starts hidden and IsEditing starts false. The edit is its
    // child and has WS_VISIBLE, so it comes and goes with the border and needs no ShowWindow of
    // its own.
    WndMethod::CreateStatic(mBorder, keys.MOOD_BOARDER_RECT, this, kNoId, 0, kBorderSkinId, win::WS_CHILD);
    mEdit.Create(win::WS_CHILD | win::WS_VISIBLE | win::WS_TABSTOP | ui::ES_AUTOHSCROLL, keys.MOOD_EDIT_RECT,
                 &mBorder, kSignatureEditId, kEditBackgroundSkinId, kEditTextSkinId);
    const IniConfig* store = gSysCfg;
    const int32_t limit = store ? store->GetInt("DebugOption", "MAX_MOOD_TEXTLIMIT", kDefaultMoodLimit)
                                : kDefaultMoodLimit;
    mEdit.SetLimitText(static_cast<win::UINT>(limit));
    mEdit.SendMessage(ui::WM_SETFONT, reinterpret_cast<win::WPARAM>(&mFont), 1);
    // Set once the edit exists: key and focus messages during its creation find a null panel and
    // end nothing.
    mEdit.mPanel = this;
    UpdateSignature();
    const win::RECT head = keys.USER_HEAD_CAPTION_RECT;
    mSnapshot->Create(&head, this);
    mSnapshot->SetImageUrl(UserInfo::GetInstance().GetSnapshotPath());
    WndMethod::SkinControl(mNickName.GetSafeHwnd(), kNickNameSkinId);
}

void UserInfoPanel::DestroyChildren() {
    if (mSnapshot->GetSafeHwnd()) mSnapshot->DestroyWindow();
    if (mSignatureButton.GetSafeHwnd()) mSignatureButton.DestroyWindow();
    if (mNickName.GetSafeHwnd()) mNickName.DestroyWindow();
}

bool UserInfoPanel::OnCommand(win::WPARAM wParam, win::LPARAM lParam) {
    if ((wParam & 0xFFFF) == kSignatureButtonId) {
        BeginEditSignature();
        return true;
    }
    return PanelWnd::OnCommand(wParam, lParam);
}

void UserInfoPanel::Handle(Event* event) {
    if (event->GetType() != EventType::Logic) return;
    switch (event->GetCode()) {
        case LEC::UploadSnapshotDone:
            TV_LOG_EVENT_BEGIN(LEC::UploadSnapshotDone);
            RefreshSnapshot();
            TV_LOG_EVENT_END(LEC::UploadSnapshotDone);
            return;
        case LEC::NickNameChanged: {
            TV_LOG_EVENT_BEGIN(LEC::NickNameChanged);
            const char* name = nullptr;
            // A payload of another type, a null pointer or a missing window leaves the old caption
            // in place.
            if (event->GetUserData().Get(name) && name && mNickName.GetSafeHwnd()) mNickName.SetWindowText(name);
            TV_LOG_EVENT_END(LEC::NickNameChanged);
            return;
        }
        case LEC::LoginStatusChange: {
            TV_LOG_EVENT_BEGIN(LEC::LoginStatusChange);
            LoginStatus::Enum status{};
            event->GetUserData().Get(status);
            if (status == LoginStatus::Login) RefreshSnapshot();
            TV_LOG_EVENT_END(LEC::LoginStatusChange);
            return;
        }
        case LEC::UpdateSignature:
            TV_LOG_EVENT_BEGIN(LEC::UpdateSignature);
            UpdateSignature();
            TV_LOG_EVENT_END(LEC::UpdateSignature);
            return;
        default:
            return;
    }
}

void UserInfoPanel::UpdateSignature() {
    const std::string& signature = UserInfo::GetInstance().mRoleText;
    if (mSignatureButton.GetSafeHwnd()) mSignatureButton.SetWindowText(SignatureCaption(signature));
    if (mEdit.GetSafeHwnd()) mEdit.SetWindowText(signature);
}

void UserInfoPanel::RefreshSnapshot() {
    if (mSnapshot->GetSafeHwnd()) mSnapshot->SetImageUrl(UserInfo::GetInstance().GetSnapshotPath());
}

// IsWindowVisible also looks at the parent windows, so an open edit reads as not editing while the
// panel or its master window is hidden.
bool UserInfoPanel::IsEditing() const {
    return mBorder.GetSafeHwnd() && win::IsWindowVisible(mBorder.GetSafeHwnd());
}

// The focus matters beyond typing, since losing it ends the edit through
// SignatureEdit::OnKillFocus. An edit already open is not focused again, but its whole text is
// selected anew, which is what 0 and -1 mean.
void UserInfoPanel::BeginEditSignature() {
    mSignatureButton.ShowWindow(win::SW_HIDE);
    if (!IsEditing()) {
        mBorder.ShowWindow(win::SW_SHOW);
        mEdit.SetFocus();
    }
    mEdit.SetSel(0, -1);
    mEdit.SendMessage(ui::EM_SCROLLCARET);
}

void UserInfoPanel::EndEditSignature() {
    if (mEnding) return;  // hiding the edit takes its focus, which ends the edit again
    mEnding = true;
    // The text goes out as the address of this local, so it is valid only while SendEvent runs; a
    // handler that needs it later has to copy it.
    std::string text = mEdit.GetWindowText();
    mBorder.ShowWindow(win::SW_HIDE);
    Helper::SendEvent(EventType::UserInterface, UEC::ModifySignature, &text);
    mSignatureButton.ShowWindow(win::SW_SHOW);
    mEnding = false;
}

void UserInfoPanel::OnMasterClick() {
    if (!IsEditing()) return;
    win::POINT cursor{};
    win::GetCursorPos(&cursor);
    // Cursor and border are both in screen coordinates. The right and bottom edges count as
    // outside: with left 100 and right 200, x = 199 keeps the edit open and x = 200 ends it.
    const win::RECT border = mBorder.GetWindowRect();
    const bool inside = cursor.x >= border.left && cursor.x < border.right && cursor.y >= border.top &&
                        cursor.y < border.bottom;
    if (!inside) EndEditSignature();
}

}  // namespace tavlin

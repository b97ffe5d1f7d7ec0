/*
 * Puts up the password box of the web re-login and gives the session a handle to steer it.
 * InstallHooks fills the hook; when the session calls it, an open box is found or a new one is
 * built, and a PasswordBoxHandle that knows just the window comes back. OnInitDialog creates the
 * controls and then has FitControls place them by the measured caption. OnOK stores the digest and
 * sends an event but leaves the box standing; it goes when the handle is dropped or its window is
 * destroyed otherwise.
 */
#include "library/client/studio/window/InputPasswordWnd.h"

#include <algorithm>

#include "library/client/session/LoginReconnecter.h"
#include "library/client/session/SessionHooks.h"
#include "library/client/ui/DialogManager.h"
#include "library/client/ui/WndMethod.h"
#include "library/common/EventType.h"
#include "library/common/Helper.h"
#include "library/common/LayoutKeys.h"
#include "library/common/Logger.h"
#include "library/common/UEC.h"
#include "library/common/UserInfo.h"
#include "platform/ui/Constants.h"
#include "platform/ui/ControlConstants.h"
#include "platform/win/Constants.h"
#include "platform/win/Window.h"

namespace tavlin {

namespace {

constexpr int32_t kOkStringId = 313;
constexpr int32_t kCaptionStringId = 312;
constexpr int32_t kMessageStringId = 311;

// The re-login's hold on the box, by window: the box may go with the studio window first.
class PasswordBoxHandle : public ReLoginPasswordBox {
public:
    explicit PasswordBoxHandle(win::HWND box) : mBox(box) {}
    // Dropping the handle closes the box. The hook may have given two handles to one open box; the
    // first one dropped closes it for both, and the other then finds no window.
    ~PasswordBoxHandle() override {
        if (win::IsWindow(mBox)) win::DestroyWindow(mBox);
    }
    void SetPrompt(const std::string& text) override {
        // The object is looked up from the window at each call and no pointer to it is kept, since
        // the box frees itself with its window. If the window is gone or belongs to another class,
        // the text is dropped.
        if (auto* box = win::IsWindow(mBox) ? dynamic_cast<InputPasswordWnd*>(ui::Wnd::FromHandlePermanent(mBox)) : nullptr) {
            box->SetPrompt(text);
        }
    }
    void ShowForeground() override {
        if (!win::IsWindow(mBox)) return;
        win::ShowWindow(mBox, win::SW_SHOWNORMAL);
        win::SetForegroundWindow(mBox);
    }

private:
    win::HWND mBox;
};

}  // namespace

void InputPasswordWnd::InstallHooks() {
    // The lambda captures nothing, so the hook can be called long after InstallHooks has returned.
    GetSessionHooks().openPasswordBox = []() -> std::unique_ptr<ReLoginPasswordBox> {
        // A box that is already registered is reused, so asking again does not stack a second one
        // on top.
        if (ui::Wnd* open = DialogManager::GetInstance().GetRegisteredDialog(kTemplateId, 0)) {
            return std::make_unique<PasswordBoxHandle>(open->GetSafeHwnd());
        }
        const win::HWND studio = Helper::GetTavlinWndHandle();
        auto* box = new InputPasswordWnd(nullptr);
        if (!box->Create(studio ? ui::Wnd::FromHandlePermanent(studio) : nullptr)) {
            // A box that got a window frees itself with that window. Just the one that never got a
            // window has to be deleted here; deleting in both cases would free it twice.
            if (!box->GetSafeHwnd()) delete box;
            TV_LOG_ERROR("create fail");
            return nullptr;
        }
        return std::make_unique<PasswordBoxHandle>(box->GetSafeHwnd());
    };
}

InputPasswordWnd::InputPasswordWnd(ui::Wnd* parent) : CommonBox(kTemplateId, parent) {}

bool InputPasswordWnd::Create(ui::Wnd* parent) { return NormalDialog::Create(kTemplateId, parent); }

bool InputPasswordWnd::OnInitDialog() {
    const bool result = CommonBox::OnInitDialog();
    WndMethod::CreateButton(mOkButton, gLayout.OK_BTN_RECT, this, ui::IDOK, kOkStringId, kButtonSkinId, true,
                            win::WS_CHILD | win::WS_TABSTOP);
    mOkButton.mSkinId = kButtonSkinId;
    WndMethod::CreateStatic(mCaption, gLayout.PASSWORD_INPUT_CAPTION_RECT, this, kCaptionId, kCaptionStringId,
                            kLabelSkinId, win::WS_CHILD | win::WS_VISIBLE);
    WndMethod::CreateStatic(mMessage, gLayout.PASSWORD_MESSAGE_TEXT_RECT, this, kMessageId, kMessageStringId,
                            kLabelSkinId, win::WS_CHILD | win::WS_VISIBLE);
    mPasswordEdit.Create(win::WS_CHILD | win::WS_VISIBLE | win::WS_TABSTOP | ui::ES_PASSWORD | ui::ES_AUTOHSCROLL,
                         gLayout.PASSWORD_INPUT_RECT, this, kEditId, kEditBackgroundSkinId, kEditTextSkinId);
    // This has to follow the creation of the controls: the caption's words are measured in its
    // window, and the controls are then moved.
    FitControls();
    if (mPasswordEdit.GetSafeHwnd()) mPasswordEdit.SetFocus();
    return result;
}

void InputPasswordWnd::FitControls() {
    // The caption's words whole, the edit a gap right of them and a line of text high, on the
    // caption's line.
    const gdi::Size words = WndMethod::MeasureText(mCaption.GetSafeHwnd());
    win::RECT caption = gLayout.PASSWORD_INPUT_CAPTION_RECT;
    caption.right = std::max(caption.right, caption.left + words.cx);
    caption.bottom = std::max(caption.bottom, caption.top + words.cy);
    win::RECT edit = gLayout.PASSWORD_INPUT_RECT;
    // The edit only ever moves right. With the caption at 20, words 70 wide and the edit laid out
    // at 80, the shift is 20 + 70 + 8 - 80 = 18; with words 40 wide the sum is negative and the
    // edit stays.
    const int32_t shift = std::max(0, caption.left + words.cx + kCaptionGap - edit.left);
    const int32_t height = std::max(edit.Height(), words.cy + kEditPadding);
    edit.left += shift;
    edit.right += shift;
    // Centred on the caption's height as grown above: a caption from 30 to 50 and an edit 24 high
    // give top 28 and bottom 52.
    edit.top = (caption.top + caption.bottom - height) / 2;
    edit.bottom = edit.top + height;
    if (mCaption.GetSafeHwnd()) mCaption.MoveWindow(caption);
    if (mPasswordEdit.GetSafeHwnd()) mPasswordEdit.MoveWindow(edit);
    WndMethod::FitCaptionHeight(mMessage.GetSafeHwnd());
}

void InputPasswordWnd::SetPrompt(const std::string& text) {
    if (!mMessage.GetSafeHwnd()) return;
    mMessage.SetWindowText(text);
    // The height is fitted again because the old one belonged to the former words.
    WndMethod::FitCaptionHeight(mMessage.GetSafeHwnd());
}

void InputPasswordWnd::OnOK() {
    // Without an edit window the password counts as empty and takes the refusing path below.
    const std::string password = mPasswordEdit.GetSafeHwnd() ? mPasswordEdit.GetWindowText() : std::string();
    // Nothing typed: nothing is kept or sent.
    if (password.empty()) {
        Helper::ShowPromptBoxById(kEmptyPasswordStringId, GetSafeHwnd(), true, kPromptMilliseconds);
        return;
    }
    // The digest is stored before the event goes out, so whoever handles the event reads the new
    // one.
    UserInfo::GetInstance().mPasswordDigest = Helper::GetMD5String(password);
    Helper::SendEvent(EventType::UserInterface, UEC::InputPasswordOK);
}

void InputPasswordWnd::OnDestroy() {
    // The children are members of this object, so their windows are closed here, before the base
    // class finishes. Each handle is tested because a control may not have been created.
    for (ui::Wnd* child : {static_cast<ui::Wnd*>(&mOkButton), static_cast<ui::Wnd*>(&mPasswordEdit),
                           static_cast<ui::Wnd*>(&mMessage), static_cast<ui::Wnd*>(&mCaption)}) {
        if (child->GetSafeHwnd()) child->DestroyWindow();
    }
    CommonBox::OnDestroy();
}

}  // namespace tavlin

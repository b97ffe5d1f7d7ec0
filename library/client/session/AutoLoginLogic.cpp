/*
 * Drives the login page from the saved login and the account's settings, and writes both back
 * after a successful sign-in. The constructor loads the history, then the settings, then asks for
 * the password, whose answer may come before or after FillLoginPage. Whichever comes last
 * completes the page and, when automatic login is on, starts it. Main state is the two box flags
 * and mHistory, which OnSignedIn saves.
 */
#include "library/client/session/AutoLoginLogic.h"

#include "library/client/session/LoginView.h"
#include "library/client/ui/PromptBox.h"
#include "library/client/ui/UserSetting.h"
#include "library/common/Event.h"
#include "library/common/EventDispatcher.h"
#include "library/common/EventType.h"
#include "library/common/Helper.h"
#include "library/common/LEC.h"
#include "library/common/LoginStatus.h"
#include "library/common/Logger.h"
#include "library/common/SaveFailureNotice.h"
#include "platform/win/Window.h"

namespace tavlin {

AutoLoginLogic::AutoLoginLogic(LoginView* view, LoginHistory history) : mView(view), mHistory(std::move(history)) {
    mView->mLogic = this;
    if (EventDispatcher* dispatcher = Helper::GetEventDispatcher()) dispatcher->Register(EventType::Logic, this);
    mHistory.Load();
    // Needs the account id that Load has just read, since the settings are looked up by it.
    LoadSettings();
    mAwaitingPassword =
        mHistory.LookUpPassword([this, alive = std::weak_ptr<bool>(mAlive)](const std::string& password) {
            if (alive.lock()) OnPasswordFound(password);
        });
}

AutoLoginLogic::AutoLoginLogic(LoginView* view) : AutoLoginLogic(view, LoginHistory::ForClient()) {}

AutoLoginLogic::~AutoLoginLogic() {
    // A record the disk did not take is tried once more as the logic goes.
    if (mHistorySaveFailed) mHistory.Save();
    ClosePromptBox();
    if (EventDispatcher* dispatcher = Helper::GetEventDispatcher()) dispatcher->UnregisterAll(this);
    // Cleared only while the view still points here, so another logic that has taken over the view
    // keeps its place.
    if (mView && mView->mLogic == this) mView->mLogic = nullptr;
}

void AutoLoginLogic::SetLoginInfo(int32_t accountId, const std::string& accountName, const std::string& password) {
    // Changes memory only; the disk gets these values in OnSignedIn, once the login is accepted.
    mHistory.accountId = accountId;
    mHistory.accountName = accountName;
    mHistory.password = password;
}

void AutoLoginLogic::ToggleAutoLogin() {
    mAutoLogin = !mAutoLogin;
    if (mAutoLogin) {
        mSavePwd = true;
        mView->SetSavePwd(1);
    }
}

void AutoLoginLogic::ToggleSavePwd() {
    mSavePwd = !mSavePwd;
    if (!mSavePwd) {
        mAutoLogin = false;
        mView->SetAutoLogin(0);
    }
}

void AutoLoginLogic::OnInputAccountName(const std::string& name) {
    // mFilling screens out changes made by FillLoginPage itself. mAccountEdited is not set back,
    // so only the first real edit clears the password; later edits of the name leave what was
    // typed in the password box.
    if (mFilling || mAccountEdited || name == mHistory.accountName) return;
    mAccountEdited = true;
    mHistory.password.clear();
    mView->SetPassword({});
}

void AutoLoginLogic::OnPasswordFound(const std::string& password) {
    mAwaitingPassword = false;
    // Another name typed meanwhile has its own password.
    if (mAccountEdited) return;
    mHistory.password = password;
    // If the page is not filled yet, nothing more is needed: FillLoginPage will read the password
    // from mHistory.
    if (mPageFilled) FillLoginPage();
}

void AutoLoginLogic::FillLoginPage() {
    mPageFilled = true;
    mFilling = true;
    mView->SetAccountName(mHistory.accountName);
    mView->SetPassword(mHistory.password);
    mView->SetAutoLogin(mAutoLogin ? 1 : 0);
    // The automatic login waits for the keyring's password.
    if (mAutoLogin && !mAwaitingPassword) {
        if (mSavePwd) {
            ClosePromptBox();
            auto* prompt = new PromptBox();
            if (prompt->Popup(Helper::LoadResourceString(kAutoLoginStringId), nullptr, false, kPromptMilliseconds)) {
                prompt->ShowWindow(win::SW_SHOWNOACTIVATE);
                // A shown prompt frees itself, so only its handle is kept; one that failed to pop
                // up is still ours to delete.
                mPromptBox = prompt->GetSafeHwnd();
            } else {
                delete prompt;
            }
            mView->AutoLogin();
        } else {
            // Automatic login without a saved password is a contradictory setting: the save box is
            // turned on and no sign-in is started this time.
            mSavePwd = true;
        }
    }
    // Comes after the branch above because that may have changed mSavePwd.
    mView->SetSavePwd(mSavePwd ? 1 : 0);
    mFilling = false;
}

void AutoLoginLogic::Handle(Event* event) {
    if (event->GetCode() != LEC::LoginStatusChange) return;
    LoginStatus::Enum status{};
    if (!event->GetUserData().Get(status) || status != LoginStatus::Login) return;
    TV_LOG_EVENT_BEGIN(LEC::LoginStatusChange);
    OnSignedIn();
    TV_LOG_EVENT_END(LEC::LoginStatusChange);
}

void AutoLoginLogic::OnSignedIn() {
    ClosePromptBox();
    if (Helper::IsGuestAccount(mHistory.accountName)) return;
    // Emptied before Save so that the record written has no password when the box is off.
    if (!mSavePwd) mHistory.password.clear();
    mHistorySaveFailed = !mHistory.Save();
    if (mHistorySaveFailed) TellSaveFailed(SavedData::Login);
    SaveSettings();
}

void AutoLoginLogic::SaveSettings() {
    UserSetting* setting = UserSetting::GetCurrent();
    if (!setting) {
        TV_LOG_ERROR("setting is null ");
        return;
    }
    setting->SetAutoLogin(mAutoLogin);
    setting->SetSavePwd(mSavePwd);
}

void AutoLoginLogic::LoadSettings() {
    const UserSetting* setting = UserSetting::GetInstance(mHistory.accountId);
    if (!setting) {
        TV_LOG_ERROR("setting is null ");
        return;
    }
    mAutoLogin = setting->GetAutoLogin();
    mSavePwd = setting->GetSavePwd();
}

win::HWND AutoLoginLogic::GetPromptBox() const {
    // The window may have closed by itself, leaving a stale handle here.
    return mPromptBox && win::IsWindow(mPromptBox) ? mPromptBox : nullptr;
}

void AutoLoginLogic::ClosePromptBox() {
    if (win::HWND hwnd = GetPromptBox()) {
        // Windows can give an old handle to a new window, so the cast checks that it is a
        // PromptBox before closing it.
        if (auto* prompt = dynamic_cast<PromptBox*>(ui::Wnd::FromHandlePermanent(hwnd))) prompt->Close();
    }
    mPromptBox = nullptr;
}

}  // namespace tavlin

#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "library/client/session/LoginHistory.h"
#include "library/common/IEventHandler.h"
#include "platform/win/Types.h"

namespace tavlin {

class LoginView;

// The state behind the login page's two boxes (automatic login implies save password) and the
// last sign-in: fills the page from the saved login, makes it sign in by itself when automatic
// login is on, and saves again each time the presence server accepts the member. A password the
// keyring keeps comes later: the page takes it, and signs in by itself, when it comes. Registered on
// channel 2 for its life. Main thread only.
class AutoLoginLogic : public IEventHandler {
public:
    static constexpr int32_t kAutoLoginStringId = 416;
    static constexpr uint32_t kPromptMilliseconds = 10000;

    // Takes the history (loaded here, its password asked of its store) and reads the two boxes from
    // its account's settings.
    AutoLoginLogic(LoginView* view, LoginHistory history);
    // For the client: LoginHistory::ForClient.
    explicit AutoLoginLogic(LoginView* view);
    ~AutoLoginLogic() override;
    AutoLoginLogic(const AutoLoginLogic&) = delete;
    AutoLoginLogic& operator=(const AutoLoginLogic&) = delete;

    void SetLoginInfo(int32_t accountId, const std::string& accountName, const std::string& password);
    void ToggleAutoLogin();
    void ToggleSavePwd();
    void OnInputAccountName(const std::string& name);
    void FillLoginPage();

    void Handle(Event* event) override;

    void SaveSettings();
    void LoadSettings();

    bool GetAutoLogin() const { return mAutoLogin; }
    bool GetSavePwd() const { return mSavePwd; }
    const LoginHistory& GetHistory() const { return mHistory; }
    // The automatic-login notice while it is shown, else null.
    win::HWND GetPromptBox() const;

private:
    void OnPasswordFound(const std::string& password);
    void OnSignedIn();
    void ClosePromptBox();

    bool mAutoLogin = false;
    bool mSavePwd = false;
    bool mFilling = false;
    bool mAccountEdited = false;
    bool mHistorySaveFailed = false;  // told; written again when the logic goes
    bool mAwaitingPassword = false;   // the store has not answered yet
    bool mPageFilled = false;
    std::shared_ptr<bool> mAlive = std::make_shared<bool>(true);  // the store's answer checks it
    LoginView* mView;
    LoginHistory mHistory;
    win::HWND mPromptBox = nullptr;  // the notice frees itself; looked up by handle
};

}  // namespace tavlin

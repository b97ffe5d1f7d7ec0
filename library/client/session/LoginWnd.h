#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "library/client/session/LoginView.h"
#include "library/client/ui/CursorButton.h"
#include "library/client/ui/HtmlView.h"
#include "library/client/ui/NavigateStrategyBase.h"
#include "library/client/ui/NormalDialog.h"
#include "library/common/Task.h"
#include "platform/ui/Controls.h"

namespace tavlin {

class AutoLoginLogic;
class LoginWnd;

// The service's sign-in page inside the login window. The page signs in against the web site and
// calls back "OnLogin" with the session; "OnClose", the two boxes and the typed name go to the
// window and the automatic-login logic. Methods of window.external are taken from pages of the
// web host only.
class LoginHtml : public HtmlView, public LoginView {
public:
    explicit LoginHtml(LoginWnd& window);
    std::string_view GetRuntimeClassName() const override { return "LoginHtml"; }

    bool Create(const win::RECT& rect, ui::Wnd* parent);

    // ---- LoginView ----
    void SetPassword(const std::string& text) override;
    void SetAccountName(const std::string& text) override;
    void SetAutoLogin(int on) override;
    void SetSavePwd(int on) override;
    void AutoLogin() override;

    // The page's script "getTextValue" for an element; empty when the page has none.
    void GetTextValue(const std::string& name, std::string& text);
    void SetTextValue(const std::string& name, const std::string& text);

    // ---- page events (public for the engines' and the tests' calls) ----
    void OnPageBeforeNavigate();
    // Hides the page, shows the link error and cancels the engine's own error page.
    void OnPageNavigateError(bool* cancel);
    void OnPageDocumentComplete();

    void OnLogin(int32_t accountId, const std::string& sessionId, const std::string& accountName,
                 const std::string& presenceHost, int32_t presencePort);
    bool HasNavigateFailed() const { return mNavigateFailed; }

private:
    class Events : public NavigateStrategyBase {
    public:
        explicit Events(LoginHtml& page) : mPage(page) {}
        bool OnBeforeNavigate(const std::string& url) override;
        void OnDocumentComplete(const std::string& url) override;
        void OnNavigateError(const std::string& url) override;
        void OnNavigateError(const std::string& url, bool* cancel) override;

    private:
        LoginHtml& mPage;
    };

    void AddMethods();

    LoginWnd& mWindow;
    Events mEvents{*this};
    bool mNavigateFailed = false;
};

// The small skinned login dialog around the sign-in page: a connecting text with dots while the
// page loads, the link-error text with a relink and a close button when it cannot. Closing it before anybody
// signed in ends the program. Esc and Enter leave it open. Frees itself when its window is gone.
class LoginWnd : public NormalDialog, public ITask {
public:
    static constexpr uint32_t kTemplateId = 132;
    static constexpr int32_t kWidth = 332;
    static constexpr int32_t kHeight = 264;
    static constexpr uint32_t kRelinkButtonId = 10;
    static constexpr uint32_t kCloseButtonId = 11;
    static constexpr int32_t kSignInUrlStringId = 113;
    static constexpr int32_t kConnectingStringId = 286;
    static constexpr int32_t kLinkErrorStringId = 287;
    static constexpr int32_t kRelinkStringId = 288;
    static constexpr int32_t kCloseStringId = 434;
    static constexpr uint32_t kDotsPeriod = 200;

    explicit LoginWnd(ui::Wnd* parent = nullptr);
    ~LoginWnd() override;
    std::string_view GetRuntimeClassName() const override { return "LoginWnd"; }

    // The login window of the process: the one that exists, brought forward, or a new one.
    static void Open();

    void NavigateLoginPage();
    void ShowLinkError();
    void OnPageShown();
    // The sign-in address, the client version with "_" for "." at its end.
    static std::string MakeSignInUrl();

    int32_t Execute(int32_t id, uint32_t time, uint32_t frames, int32_t userParam) override;
    bool OnInitDialog() override;
    bool PreTranslateMessage(win::MSG* msg) override;
    void OnOK() override {}

    LoginHtml* GetPage() const { return mPage; }
    AutoLoginLogic* GetLogic() const { return mLogic.get(); }
    const ui::Static& GetStatus() const { return mStatus; }
    const CursorButton& GetRelinkButton() const { return mRelinkButton; }
    const CursorButton& GetCloseButton() const { return mCloseButton; }
    int32_t GetDotsTaskId() const { return mTaskId; }

protected:
    bool OnEraseBkgnd(win::WPARAM dc) override;
    bool OnCommand(win::WPARAM wParam, win::LPARAM lParam) override;
    void OnDestroy() override;

private:
    void StopDots();
    void ShowDots();

    int32_t mBackground = 0;
    LoginHtml* mPage = nullptr;  // a child window that frees itself; deleted here first
    int32_t mTaskId = 0;
    ui::Static mStatus;
    CursorButton mRelinkButton;
    CursorButton mCloseButton;  // with the link error: the page that closes the window is not there
    int32_t mDots = 0;
    std::unique_ptr<AutoLoginLogic> mLogic;
};

}  // namespace tavlin

/*
 * Drives the sign-in dialog through three displays: a connecting text with moving dots, the web
 * page, and a link error with two buttons. Each load starts in NavigateLoginPage; the browser's
 * events then reach the page object, which calls back to OnPageShown or ShowLinkError on the
 * window. A successful sign-in comes from the page's script as OnLogin, which stores the account
 * data and starts the presence connection. The automatic-login logic works on the page through
 * LoginView, so it is attached before the page loads and dropped before the page goes.
 */
#include "library/client/session/LoginWnd.h"

#include "library/client/net/FirstOpen.h"
#include "library/client/session/AutoLoginLogic.h"
#include "library/client/session/PresenceHandler.h"
#include "library/client/ui/DialogManager.h"
#include "library/client/ui/WndMethod.h"
#include "library/common/ClientOptions.h"
#include "library/common/Constants.h"
#include "library/common/Helper.h"
#include "library/common/LayoutKeys.h"
#include "library/common/LoginStatus.h"
#include "library/common/Logger.h"
#include "library/common/SecretText.h"
#include "library/common/UserInfo.h"
#include "platform/win/Constants.h"
#include "platform/win/Window.h"

namespace tavlin {

namespace {

constexpr int32_t kBackgroundSkinId = 122;
constexpr int32_t kSkinType = 101;
constexpr int32_t kSkinId = 83;
constexpr int32_t kStatusSkinStyle = 29;
constexpr int32_t kRelinkSkinId = 96;
constexpr int32_t kButtonGap = 8;

}  // namespace

// ---- page ----

LoginHtml::LoginHtml(LoginWnd& window) : mWindow(window) {
    // The methods go in before the window exists, so they are there when the first page's scripts
    // run.
    AddMethods();
}

bool LoginHtml::Create(const win::RECT& rect, ui::Wnd* parent) {
    return HtmlView::Create(rect, parent, &mEvents);
}

void LoginHtml::AddMethods() {
    using com::VarType;
    using com::Variant;
    // The handler indexes the arguments in the order of this type list: account id, session id,
    // account name, presence host, presence port. A change to either needs the other changed too.
    AddExternalMethod("OnLogin", {VarType::Int, VarType::String, VarType::String, VarType::String, VarType::Int},
                      VarType::Empty, [this](const std::vector<Variant>& args, Variant*) {
                          OnLogin(args[0].Int(), args[1].String(), args[2].String(), args[3].String(), args[4].Int());
                          return com::S_OK;
                      });
    AddExternalMethod("OnClose", {}, VarType::Empty, [this](const std::vector<Variant>&, Variant*) {
        // Posted, not sent: the close tears down this page, so it has to wait until the script's
        // call has returned.
        win::PostMessage(mWindow.GetSafeHwnd(), win::WM_CLOSE, 0, 0);
        return com::S_OK;
    });
    AddExternalMethod("ToggleAutoLogin", {}, VarType::Empty, [this](const std::vector<Variant>&, Variant*) {
        if (mLogic) mLogic->ToggleAutoLogin();
        return com::S_OK;
    });
    AddExternalMethod("ToggleSavePwd", {}, VarType::Empty, [this](const std::vector<Variant>&, Variant*) {
        if (mLogic) mLogic->ToggleSavePwd();
        return com::S_OK;
    });
    AddExternalMethod("OnInputAccountName", {VarType::String}, VarType::Empty,
                      [this](const std::vector<Variant>& args, Variant*) {
                          if (mLogic) mLogic->OnInputAccountName(args[0].IsEmpty() ? std::string() : args[0].ToText());
                          return com::S_OK;
                      });
    AddExternalMethod("OnAlert", {VarType::String}, VarType::Empty,
                      [](const std::vector<Variant>&, Variant*) { return com::S_OK; });
}

void LoginHtml::SetPassword(const std::string& text) { SetTextValue(kLoginPasswordField, text); }

void LoginHtml::SetAccountName(const std::string& text) { SetTextValue(kLoginAccountField, text); }

void LoginHtml::SetAutoLogin(int on) { CallJScript("setAutoLogin", on != 0); }

void LoginHtml::SetSavePwd(int on) { CallJScript("setSavePwd", on != 0); }

void LoginHtml::AutoLogin() { CallJScript("autoLogin"); }

void LoginHtml::GetTextValue(const std::string& name, std::string& text) {
    com::Variant result;
    // Cleared first, so a failed script call does not leave the caller's old text in place.
    text.clear();
    if (CallJScript("getTextValue", name, &result)) text = result.ToText();
}

void LoginHtml::SetTextValue(const std::string& name, const std::string& text) {
    CallJScript("setTextValue", name, text);
}

void LoginHtml::OnPageBeforeNavigate() { mNavigateFailed = false; }

void LoginHtml::OnPageNavigateError(bool* cancel) {
    ShowWindow(win::SW_HIDE);
    mWindow.ShowLinkError();
    // The flag is kept for OnPageDocumentComplete, which can still come for the failed load;
    // without it the view hidden here would be shown again over the link error.
    mNavigateFailed = true;
    if (cancel) *cancel = true;
}

void LoginHtml::OnPageDocumentComplete() {
    TV_LOG_DEBUG("after");
    // The completion of a failed load uses up the flag and leaves the error display alone.
    if (mNavigateFailed) {
        mNavigateFailed = false;
        return;
    }
    ShowWindow(win::SW_SHOW);
    mWindow.ShowWindow(win::SW_SHOWNORMAL);
    win::SetForegroundWindow(mWindow.GetSafeHwnd());
    mWindow.OnPageShown();
    // Filled last, as LoginView's setters call scripts of the page and need the loaded document.
    if (mLogic) mLogic->FillLoginPage();
}

void LoginHtml::OnLogin(int32_t accountId, const std::string& sessionId, const std::string& accountName,
                        const std::string& presenceHost, int32_t presencePort) {
    TV_LOG_DEBUG(FormatNameValue("accountId", accountId) << FormatNameValue("sessionId", RedactSecret(sessionId))
                                                         << FormatNameValue("presenceHost", presenceHost)
                                                         << FormatNameValue("presencePort", presencePort));
    // The callback does not carry the password, so it is read back from the page's field. UserInfo
    // gets only its digest, while the logic gets the text as typed.
    std::string password;
    GetTextValue(kLoginPasswordField, password);
    UserInfo& user = UserInfo::GetInstance();
    user.mPasswordDigest = Helper::GetMD5String(password);
    user.mAccountName = accountName;
    user.mAccountId = accountId;
    // The typed name can differ from accountName, which the page reports: the first goes to the
    // logic, the second to UserInfo.
    std::string typedName;
    GetTextValue(kLoginAccountField, typedName);
    if (mLogic) mLogic->SetLoginInfo(accountId, typedName, password);
    if (PresenceHandler* presence = Helper::GetPresenceHandler()) {
        presence->ConnectPresenceServer(accountId, sessionId, presenceHost, presencePort, user.mDomainId);
    } else {
        TV_LOG_ERROR("presence is null ");
    }
    // Hidden rather than closed: OnDestroy stops the program if the presence status is still
    // UnLogin.
    mWindow.ShowWindow(win::SW_HIDE);
}

bool LoginHtml::Events::OnBeforeNavigate(const std::string&) {
    mPage.OnPageBeforeNavigate();
    return true;
}

void LoginHtml::Events::OnDocumentComplete(const std::string&) { mPage.OnPageDocumentComplete(); }

void LoginHtml::Events::OnNavigateError(const std::string&) { mPage.OnPageNavigateError(nullptr); }

void LoginHtml::Events::OnNavigateError(const std::string&, bool* cancel) { mPage.OnPageNavigateError(cancel); }

// ---- window ----

LoginWnd::LoginWnd(ui::Wnd* parent) : NormalDialog(kTemplateId, parent) {}

LoginWnd::~LoginWnd() {
    Helper::TerminateTask(mTaskId);
}

void LoginWnd::Open() {
    auto* window = new LoginWnd();
    // An existing login window is brought forward and this one freed.
    window->Create(kTemplateId, nullptr);
}

std::string LoginWnd::MakeSignInUrl() {
    std::string version = kClientVersion;
    Helper::ReplaceAll(version, ".", "_");
    return Helper::FormatWebAddress(gClientConst.WebHost, kSignInUrlStringId, {version});
}

bool LoginWnd::OnInitDialog() {
    const win::HWND hwnd = GetSafeHwnd();
    mBackground = WndMethod::SkinBkCreate(kBackgroundSkinId);
    WndMethod::SkinWindow(hwnd, kSkinType, kSkinId);
    win::SetWindowPos(hwnd, nullptr, 0, 0, kWidth, kHeight, win::SWP_NOMOVE | win::SWP_NOZORDER | win::SWP_NOACTIVATE);
    const bool result = NormalDialog::OnInitDialog();

    const LayoutKeys& keys = gLayout;
    WndMethod::CreateStatic(mStatus, keys.CONNECTING_RECT, this, 0xFFFF, 0, kStatusSkinStyle,
                            win::WS_CHILD | win::WS_VISIBLE);
    // Made without WS_VISIBLE, like the close button below, so both stay hidden until
    // ShowLinkError.
    WndMethod::CreateButton(mRelinkButton, keys.RELINK_BTN_RECT, this, kRelinkButtonId, kRelinkStringId,
                            kRelinkSkinId, false, win::WS_CHILD);
    const win::RECT relink = keys.RELINK_BTN_RECT;
    // The close button has the relink button's size and sits one gap under it. For a relink
    // rectangle from top 100 to bottom 124, below is 24 + 8 = 32 and the close button spans 132 to
    // 156.
    const int32_t below = relink.Height() + kButtonGap;
    WndMethod::CreateButton(mCloseButton, {relink.left, relink.top + below, relink.right, relink.bottom + below}, this,
                            kCloseButtonId, kCloseStringId, kRelinkSkinId, false, win::WS_CHILD);

    mPage = new LoginHtml(*this);
    mLogic = std::make_unique<AutoLoginLogic>(mPage);
    if (!mPage->Create(GetClientRect(), this)) {
        TV_LOG_ERROR("Create Error");
        mLogic.reset();
        delete mPage;
        mPage = nullptr;
        return false;
    }
    NavigateLoginPage();
    return result;
}

// Serves the first load and the relink button alike, so it puts back what ShowLinkError changed:
// the buttons, the dots, the text and the text's place.
void LoginWnd::NavigateLoginPage() {
    mRelinkButton.ShowWindow(win::SW_HIDE);
    mCloseButton.ShowWindow(win::SW_HIDE);
    // An id other than 0 means the dots already run, so a repeated call starts no second task.
    if (mTaskId == 0) mTaskId = Helper::ScheduleTimeTask(this, 0, kDotsPeriod);
    ShowDots();
    mStatus.MoveWindow(gLayout.CONNECTING_RECT);
    mStatus.ShowWindow(win::SW_SHOW);
    if (mPage) mPage->Navigate2(MakeSignInUrl());
}

void LoginWnd::ShowLinkError() {
    mRelinkButton.ShowWindow(win::SW_SHOW);
    mCloseButton.ShowWindow(win::SW_SHOW);
    // Stopped before the text is set, as a further tick would write the connecting text over the
    // error.
    StopDots();
    mStatus.SetWindowText(Helper::LoadResourceString(kLinkErrorStringId));
    mStatus.MoveWindow(gLayout.LINK_ERROR_RECT);
    mStatus.ShowWindow(win::SW_SHOW);
}

void LoginWnd::OnPageShown() {
    mStatus.ShowWindow(win::SW_HIDE);
    mRelinkButton.ShowWindow(win::SW_HIDE);
    mCloseButton.ShowWindow(win::SW_HIDE);
    StopDots();
    FirstOpen::ReportFirstOpen();
}

int32_t LoginWnd::Execute(int32_t id, uint32_t, uint32_t, int32_t) {
    // Id 0 is refused apart because mTaskId may be 0 while no task runs and would then match it.
    if (id == 0 || id != mTaskId) return 0;
    // Counts 0 to 4 and round again: after four dots (4 + 1) % 5 gives 0, and the text stands
    // without dots.
    mDots = (mDots + 1) % 5;
    ShowDots();
    return 0;
}

void LoginWnd::ShowDots() {
    if (mStatus.GetSafeHwnd())
        mStatus.SetWindowText(Helper::LoadResourceString(kConnectingStringId) + std::string(size_t(mDots), '.'));
}

void LoginWnd::StopDots() { Helper::TerminateTask(mTaskId); }

bool LoginWnd::PreTranslateMessage(win::MSG* msg) {
    // Swallowed here, before the base class can take Esc as a cancel.
    if (msg->message == win::WM_KEYDOWN && msg->wParam == win::VK_ESCAPE) {
        TV_LOG_DEBUG("屏蔽esc");
        return true;
    }
    return NormalDialog::PreTranslateMessage(msg);
}

bool LoginWnd::OnEraseBkgnd(win::WPARAM dc) {
    if (mBackground && dc) WndMethod::SkinBkDraw(mBackground, *reinterpret_cast<gdi::Dc*>(dc), GetClientRect());
    // True even without a background skin: the erase counts as done and the default fill is
    // skipped.
    return true;
}

bool LoginWnd::OnCommand(win::WPARAM wParam, win::LPARAM lParam) {
    if (win::LOWORD(wParam) == kRelinkButtonId) {
        NavigateLoginPage();
        return true;
    }
    if (win::LOWORD(wParam) == kCloseButtonId) {
        // As the page's own close does.
        win::PostMessage(GetSafeHwnd(), win::WM_CLOSE, 0, 0);
        return true;
    }
    return NormalDialog::OnCommand(wParam, lParam);
}

void LoginWnd::OnDestroy() {
    StopDots();
    mLogic.reset();  // it points at the page
    if (mPage) {
        if (mPage->GetSafeHwnd()) mPage->DestroyWindow();  // the view frees itself with its window
        mPage = nullptr;
    }
    WndMethod::SkinBkRelease(mBackground);
    // Zeroed so that a late erase does not draw with the released skin.
    mBackground = 0;
    if (mRelinkButton.GetSafeHwnd()) mRelinkButton.DestroyWindow();
    if (mCloseButton.GetSafeHwnd()) mCloseButton.DestroyWindow();
    NormalDialog::OnDestroy();
    if (Helper::GetPresenceLoginStatus() == LoginStatus::UnLogin) Helper::StopApp();
}

}  // namespace tavlin

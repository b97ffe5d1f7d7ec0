#include <cstdlib>
#include <string>

#include "library/client/session/LoginWnd.h"
#include "library/client/session/MainMenu.h"
#include "library/client/session/MainWnd.h"
#include "library/client/session/MasterWnd.h"
#include "library/client/ui/DialogManager.h"
#include "library/client/ui/MenuDialog.h"
#include "library/common/UserInfo.h"
#include "platform/gdi/WindowDc.h"
#include "platform/ui/Menu.h"
#include "platform/ui/StringTable.h"
#include "platform/ui/Tray.h"
#include "platform/web/HeadlessEngine.h"
#include "platform/win/Constants.h"
#include "platform/win/Display.h"
#include "platform/win/Window.h"
#include "tools/gallery/GalleryPages.h"

namespace gallery {
namespace {

// Holds the page; the main window (hidden, with its tray icon, deleting itself when destroyed), the
// master window and the menu go with it.
class SessionHost : public ui::Wnd {
public:
    explicit SessionHost(win::HWND main) : mMain(main) {}
    ~SessionHost() override {
        tavlin::DialogManager::GetInstance().DestroyAllDialogs();
        if (win::IsWindow(mMain)) win::DestroyWindow(mMain);
        DestroyWindow();
    }
    std::string_view GetRuntimeClassName() const override { return "SessionHost"; }
    win::HWND Main() const { return mMain; }

private:
    win::HWND mMain;
};

// Holds the page; the login window (deleting itself when destroyed) goes with it.
class LoginHost : public ui::Wnd {
public:
    explicit LoginHost(win::HWND login) : mLogin(login) {}
    ~LoginHost() override {
        if (win::IsWindow(mLogin)) win::DestroyWindow(mLogin);
        DestroyWindow();
    }
    std::string_view GetRuntimeClassName() const override { return "LoginHost"; }

private:
    win::HWND mLogin;
};

// The main window of a signed-in demo member, hidden as the program keeps it.
std::unique_ptr<SessionHost> OpenMainWnd() {
    if (!UseSampleSkin()) return nullptr;
    // The main window is published by name in the runtime folder: a private one, so that pages run
    // side by side do not meet.
    const std::string runtime = TemporaryFolder("tavlin-gallery-run-");
    if (runtime.empty()) return nullptr;
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    gdi::InstallWindowDcHooks();
    ui::UseTrayBackend(ui::CreateHeadlessTray());
    tavlin::UserInfo& user = tavlin::UserInfo::GetInstance();
    user.mAccountId = 1000;
    user.mNickName = "demo";
    auto* main = new tavlin::MainWnd();
    if (!main->CreateHidden()) {
        if (main->GetSafeHwnd()) {
            main->DestroyWindow();
        } else {
            delete main;
        }
        return nullptr;
    }
    auto host = std::make_unique<SessionHost>(main->GetSafeHwnd());
    if (!host->CreateEx(0, "", "Session", win::WS_POPUP, {0, 0, 10, 10}, nullptr, 0)) return nullptr;
    return host;
}

// The sign-in page as the service lays it out, in words the headless page view draws.
std::string SignInPage(bool english) {
    const auto row = [](const char* label, const char* input) {
        return std::string("<div style='margin-left:30px'><span style='width:64px'>") + label + "</span>" + input +
               "</div><br>";
    };
    return std::string("<body bgcolor=#EAF4FB text=#35506B><br><br>"
                       "<div style='margin-left:") +
           (english ? "124" : "128") +
           "px'><span style='font-size:18px;font-weight:bold;color:#2A7FC1'>" + (english ? "Sign in" : "用户登录") +
           "</span></div><br>" +
           row(english ? "Name" : "帐号", "<input value='demo' style='width:200px'>") +
           row(english ? "Password" : "密码", "<input type=password value='demo' style='width:200px'>") +
           "<div style='margin-left:30px'><input type=checkbox checked>" + (english ? "Sign in automatically" : "自动登录") +
           "&nbsp;&nbsp;<input type=checkbox checked>" + (english ? "Remember" : "记住密码") +
           "</div><br><br><div style='margin-left:106px'><input type=submit value='" + (english ? "Sign in" : "登录") +
           "' style='width:120px;background:#3D9BE0;color:#FFFFFF;font-size:14px'></div></body>";
}

std::vector<std::unique_ptr<ui::Wnd>> Only(std::unique_ptr<SessionHost> host) {
    std::vector<std::unique_ptr<ui::Wnd>> windows;
    if (host) windows.push_back(std::move(host));
    return windows;
}

}  // namespace

std::vector<std::unique_ptr<ui::Wnd>> OpenMaster() {
    auto host = OpenMainWnd();
    if (!host) return {};
    auto* master = new tavlin::MasterWnd(nullptr);  // deletes itself when destroyed
    if (!master->Create(tavlin::MasterWnd::kTemplateId, nullptr)) {
        delete master;
        return {};
    }
    master->ShowWindow(win::SW_SHOW);
    win::SetWindowPos(master->GetSafeHwnd(), nullptr, 360, 120, 0, 0, win::SWP_NOSIZE | win::SWP_NOZORDER);
    return Only(std::move(host));
}

std::vector<std::unique_ptr<ui::Wnd>> OpenLogin() {
    if (!UseSampleSkin()) return {};
    gdi::InstallWindowDcHooks();
    // Nobody is signed in; the window's own address has no web host here, so its page is held in
    // memory instead, as the sign-in page of the service shows.
    tavlin::LoginWnd::Open();
    tavlin::LoginWnd* login = nullptr;
    for (win::HWND hwnd : win::GetTopLevelWindows()) {
        if (auto* window = dynamic_cast<tavlin::LoginWnd*>(ui::Wnd::FromHandlePermanent(hwnd))) login = window;
    }
    if (!login || !login->GetPage()) return {};
    tavlin::LoginHtml& page = *login->GetPage();
    auto* headless = dynamic_cast<web::HeadlessEngine*>(page.GetEngine());
    PumpUntil([&] { return !headless || !headless->IsBusy(); });
    page.OnPageBeforeNavigate();
    page.LoadHtml(SignInPage(ui::GetStringLanguage() == ui::kLanguageEnglish), "about:blank");
    PumpUntil([&] { return page.IsWindowVisible(); });
    win::SetWindowPos(login->GetSafeHwnd(), nullptr, 340, 240, 0, 0, win::SWP_NOSIZE | win::SWP_NOZORDER);
    auto host = std::make_unique<LoginHost>(login->GetSafeHwnd());
    std::vector<std::unique_ptr<ui::Wnd>> windows;
    if (host->CreateEx(0, "", "Login", win::WS_POPUP, {0, 0, 10, 10}, nullptr, 0)) windows.push_back(std::move(host));
    return windows;
}

std::vector<std::unique_ptr<ui::Wnd>> OpenMainMenu() {
    auto host = OpenMainWnd();
    if (!host) return {};
    ui::Menu menu;
    if (!menu.LoadMenu(tavlin::kMainMenuId) || !menu.GetSubMenu(0)) return {};
    ui::Menu* popup = menu.GetSubMenu(0);
    // Signed in with the figure on the desktop.
    tavlin::PrepareMainMenu(*popup, {false, true, true, true});
    tavlin::MenuDialog::ShowMenu(popup, {420, 300});
    return Only(std::move(host));
}

std::vector<std::unique_ptr<ui::Wnd>> OpenTrayMenu() {
    auto host = OpenMainWnd();
    if (!host) return {};
    // A right click on the tray icon opens the menu at the cursor, as before sign-in.
    win::InjectMouseMove({820, 620});
    ui::ClickHeadlessTrayIcon(host->Main(), tavlin::MainWnd::kTrayIconId, win::WM_RBUTTONDOWN);
    return Only(std::move(host));
}

}  // namespace gallery

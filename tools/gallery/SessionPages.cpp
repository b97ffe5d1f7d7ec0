#include <cstdlib>
#include <filesystem>
#include <string>

#include "library/client/session/MainMenu.h"
#include "library/client/session/MainWnd.h"
#include "library/client/session/MasterWnd.h"
#include "library/client/ui/DialogManager.h"
#include "library/client/ui/MenuDialog.h"
#include "library/common/UserInfo.h"
#include "platform/gdi/WindowDc.h"
#include "platform/ui/Menu.h"
#include "platform/ui/Tray.h"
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
    SessionHost(win::HWND main, std::string runtimeFolder) : mMain(main), mRuntimeFolder(std::move(runtimeFolder)) {}
    ~SessionHost() override {
        tavlin::DialogManager::GetInstance().DestroyAllDialogs();
        if (win::IsWindow(mMain)) win::DestroyWindow(mMain);
        DestroyWindow();
        std::error_code ignored;
        std::filesystem::remove_all(mRuntimeFolder, ignored);
    }
    std::string_view GetRuntimeClassName() const override { return "SessionHost"; }
    win::HWND Main() const { return mMain; }

private:
    win::HWND mMain;
    std::string mRuntimeFolder;
};

// The main window of a signed-in demo member, hidden as the program keeps it.
std::unique_ptr<SessionHost> OpenMainWnd() {
    if (!UseSampleSkin()) return nullptr;
    // The main window is published by name in the runtime folder: a private one, so that pages run
    // side by side do not meet.
    char runtime[] = "/tmp/tavlin-gallery-run-XXXXXX";
    if (!::mkdtemp(runtime)) return nullptr;
    ::setenv("XDG_RUNTIME_DIR", runtime, 1);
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
    auto host = std::make_unique<SessionHost>(main->GetSafeHwnd(), runtime);
    if (!host->CreateEx(0, "", "Session", win::WS_POPUP, {0, 0, 10, 10}, nullptr, 0)) return nullptr;
    return host;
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

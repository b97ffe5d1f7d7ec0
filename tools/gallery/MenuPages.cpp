#include <cstdlib>

#include "library/client/session/MainMenu.h"
#include "library/client/ui/DialogManager.h"
#include "library/client/ui/MenuDialog.h"
#include "library/client/ui/PopupMsgWnd.h"
#include "library/client/ui/WndMethod.h"
#include "library/common/ConfigInstance.h"
#include "library/common/HelperHooks.h"
#include "platform/gdi/WindowDc.h"
#include "platform/win/Constants.h"
#include "platform/win/Window.h"
#include "tools/gallery/GalleryPages.h"

namespace gallery {
namespace {

constexpr uint32_t kTrayMenuId = 310;  // the program's own tray menu

// A notice as the service sends it: the same text in either language of the program.
constexpr const char* kNotice =
    "<body background=\"%BACKGROUND_IMAGE%\"><font color=\"%FONT_COLOR%\">你的好友 <b>Mira</b> 送了你一份"
    "礼物。<a style=\"color:%LINK_COLOR%\" href=\"about:gift\">打开看看</a></font></body>";

// The page's hidden owner; the menu and the popup go with it.
class Owner : public ui::Wnd {
public:
    ~Owner() override {
        tavlin::MenuDialog::ReleaseMenu();
        tavlin::DialogManager::GetInstance().DestroyAllDialogs();
        DestroyWindow();
    }
    std::string_view GetRuntimeClassName() const override { return "Owner"; }
};


}  // namespace

std::vector<std::unique_ptr<ui::Wnd>> OpenMenus() {
    std::vector<std::unique_ptr<ui::Wnd>> windows;
    // The popup writes its page picture under the program folder: a fresh one.
    const std::string home = TemporaryFolder("tavlin-gallery-home-");
    if (home.empty()) return windows;
    ::setenv("TAVLIN_HOME", home.c_str(), 1);
    tavlin::ConfigInstance::DestroyInstance();
    if (!UseSampleSkin()) return windows;
    gdi::InstallWindowDcHooks();
    tavlin::Helper::Hooks().skinBackground = &tavlin::WndMethod::DrawSkinBackground;
    tavlin::Helper::Hooks().skinBackgroundColor = &tavlin::WndMethod::GetSkinBackgroundColor;

    auto owner = std::make_unique<Owner>();
    if (!owner->CreateEx(0, "", "Owner", win::WS_POPUP, {0, 0, 10, 10}, nullptr, 0)) {
        return windows;
    }
    tavlin::MenuDialog::InitCommandSkins();
    ui::Menu menu;
    if (!menu.LoadMenu(kTrayMenuId) || !menu.GetSubMenu(0)) return windows;
    // As the tray shows it to a signed-in member whose figure stands on the desktop, out of chat.
    tavlin::PrepareMainMenu(*menu.GetSubMenu(0), {false, true, true, true});
    tavlin::MenuDialog::ShowMenu(menu.GetSubMenu(0), {700, 540});

    auto* popup = new tavlin::PopupMsgWnd(0, nullptr);
    if (popup->Create(tavlin::PopupMsgWnd::kTemplateId, nullptr)) {
        popup->SetPosition(260, 330);
        popup->ShowHtml(kNotice);
        const win::HWND window = popup->GetSafeHwnd();
        PumpUntil([window] { return !win::IsWindow(window) || win::IsWindowVisible(window); });
    }
    windows.push_back(std::move(owner));
    return windows;
}

}  // namespace gallery

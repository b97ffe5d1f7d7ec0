#include <cstdlib>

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

const ui::MenuItemTemplate kTrayMenu[] = {
    {32881, "Show my figure", 0, 0, {}},
    {32862, "Friends", 0, 0, {}},
    {0, "", ui::MF_SEPARATOR, 0, {}},
    {32872, "Pets", ui::MF_GRAYED, 0, {}},
    {32999, "Other", 0, 0, {}},
    {32776, "Exit", 0, 0, {}},
};

constexpr const char* kNotice =
    "<body background=\"%BACKGROUND_IMAGE%\"><font color=\"%FONT_COLOR%\">Your friend <b>Mira</b> sent you a "
    "gift. <a style=\"color:%LINK_COLOR%\" href=\"about:gift\">Open it</a></font></body>";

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
    const ui::Menu menu(kTrayMenu);
    tavlin::MenuDialog::ShowMenu(&menu, {700, 540});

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

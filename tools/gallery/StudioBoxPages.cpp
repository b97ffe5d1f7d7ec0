#include <string>

#include "library/client/net/ItemInfo.h"
#include "library/client/studio/window/ConfirmBox.h"
#include "library/client/studio/window/InputPasswordWnd.h"
#include "library/client/studio/window/ProgressWnd.h"
#include "library/client/ui/DialogManager.h"
#include "library/common/UserInfo.h"
#include "platform/gdi/WindowDc.h"
#include "platform/ui/Constants.h"
#include "platform/ui/StringTable.h"
#include "platform/win/Constants.h"
#include "platform/win/Window.h"
#include "tools/gallery/GalleryPages.h"

namespace gallery {
namespace {

// Holds the page; the boxes go with it.
class StudioHost : public ui::Wnd {
public:
    ~StudioHost() override {
        tavlin::ConfirmBox::DestroyInstance();
        tavlin::DialogManager::GetInstance().DestroyAllDialogs();
        DestroyWindow();
    }
    std::string_view GetRuntimeClassName() const override { return "StudioHost"; }
};

bool English() { return ui::GetStringLanguage() == ui::kLanguageEnglish; }

void Place(ui::Wnd* window, int32_t x, int32_t y) {
    win::SetWindowPos(window->GetSafeHwnd(), nullptr, x, y, 0, 0, win::SWP_NOSIZE | win::SWP_NOZORDER | win::SWP_NOACTIVATE);
}

void SetItem(ui::Wnd& dialog, int id, const std::string& text) { win::SetWindowText(dialog.GetDlgItem(id), text); }

}  // namespace

std::vector<std::unique_ptr<ui::Wnd>> OpenStudioBoxes() {
    std::vector<std::unique_ptr<ui::Wnd>> windows;
    if (!UseSampleSkin()) return windows;
    gdi::InstallWindowDcHooks();
    const bool english = English();

    // A member buying two pieces and wearing one from the bag, with points enough.
    static tavlin::ItemInfo hat, scarf, boots;
    hat.name = english ? "Straw hat" : "草帽";
    hat.price = 30;
    scarf.name = english ? "Scarf" : "围巾";
    scarf.price = 25;
    boots.name = english ? "Rain boots" : "雨靴";
    tavlin::UserInfo::GetInstance().mTokens = 500;
    tavlin::ConfirmBox::ShowBuyAndSaveAspect({&hat, &scarf}, {&boots}, nullptr);
    if (tavlin::ConfirmBox* box = tavlin::ConfirmBox::GetInstance()) Place(box, 20, 20);

    // An upload at 37%.
    auto* progress = new tavlin::ProgressWnd(nullptr);  // frees itself with its window
    if (progress->Create(nullptr)) {
        progress->SetTextId(146);
        progress->SetRange(0, 100);
        progress->SetPos(37);
        Place(progress, 440, 20);
    }

    auto* password = new tavlin::InputPasswordWnd(nullptr);
    if (password->Create(nullptr)) {
        SetItem(*password, tavlin::InputPasswordWnd::kEditId, "secret");
        password->ShowWindow(win::SW_SHOWNOACTIVATE);
        Place(password, 20, 240);
    }

    auto host = std::make_unique<StudioHost>();
    if (!host->CreateEx(0, "", "Studio", win::WS_POPUP, {0, 0, 10, 10}, nullptr, 0)) return windows;
    windows.push_back(std::move(host));
    return windows;
}

}  // namespace gallery

#include <memory>
#include <string>
#include <vector>

#include "library/client/desktop/NotPlayPetMsgDlg.h"
#include "library/client/desktop/PetMessageWnd.h"
#include "library/client/desktop/PetNotifyMsgWnd.h"
#include "library/client/ui/WndMethod.h"
#include "platform/gdi/WindowDc.h"
#include "platform/ui/StringTable.h"
#include "platform/win/Constants.h"
#include "platform/win/Window.h"
#include "tools/gallery/GalleryPages.h"

namespace gallery {

namespace {

constexpr int32_t kBottomRight = 4;
constexpr int32_t kBottomMiddle = 2;

// The message window with its page held in memory instead of the site's.
class GalleryMessageWnd : public tavlin::PetMessageWnd {
public:
    bool ShowPage(const std::string& html) {
        auto* page = new tavlin::PetMessageHtml;
        if (!page->Create(PageRect(), this, this)) {
            delete page;
            return false;
        }
        page->LoadHtml(html, "about:blank");
        mHtmlView = page;
        PumpUntil([page] { return page->GetEngine()->GetDocument() != nullptr; });
        return true;
    }
};

// The desktop under the pet windows; the note, which frees itself, goes with it.
class PetsDesktop : public ui::Wnd {
public:
    ~PetsDesktop() override {
        if (note && win::IsWindow(note)) win::DestroyWindow(note);
        DestroyWindow();
    }
    std::string_view GetRuntimeClassName() const override { return "PetsDesktop"; }
    win::HWND note = nullptr;
};

std::string MessagePage(bool english) {
    const char* from = english ? "ana hugs your figure!" : "ana 抱了抱你的桌面形象！";
    const char* line = english ? "Reply with a prop of your own" : "用你的道具回复她吧";
    const char* reply = english ? "Reply" : "回复";
    const char* close = english ? "Close" : "关闭";
    return std::string("<body bgcolor=#FFFFFF text=#1F3552><div style=\"margin-left:12px\">") +
           "<p style=\"font-size:14px;font-weight:bold;color:#2A7AC0\">" + from + "</p><p style=\"font-size:12px\">" +
           line + "</p><p><input type=button value=\"" + reply + "\"> <input type=button value=\"" + close +
           "\"></p></div></body>";
}

}  // namespace

std::vector<std::unique_ptr<ui::Wnd>> OpenPets() {
    std::vector<std::unique_ptr<ui::Wnd>> windows;
    if (!UseSampleSkin()) return windows;
    gdi::InstallWindowDcHooks();  // erase messages carry a DC, so skin backgrounds draw
    const bool english = ui::GetStringLanguage() == ui::kLanguageEnglish;
    auto desktop = std::make_unique<PetsDesktop>();
    PetsDesktop* below = desktop.get();
    const std::string panel = ui::AfxRegisterWndClass(0, 0, true, 0x00A56E3A);
    if (!desktop->CreateEx(0, panel, "Desktop", win::WS_POPUP | win::WS_VISIBLE, {0, 0, 1024, 768}, nullptr, 0))
        return windows;
    windows.push_back(std::move(desktop));

    // The notice over where the own figure's head would be, on its first frame.
    auto notice = std::make_unique<tavlin::PetNotifyMsgWnd>();
    if (notice->CreateWnd()) {
        tavlin::WndMethod::MoveAnchored(notice->GetSafeHwnd(), {300, 300}, kBottomMiddle, {0, 0});
        notice->SetAlpha(100);
        notice->ShowWindow(win::SW_SHOWNOACTIVATE);
        windows.push_back(std::move(notice));
    }
    // A message window in the bottom-right corner with two more messages waiting.
    auto message = std::make_unique<GalleryMessageWnd>();
    if (message->Create() && message->ShowPage(MessagePage(english))) {
        message->SetMessageCount(2);
        tavlin::WndMethod::MoveAnchored(message->GetSafeHwnd(), {1024, 768}, kBottomRight, {0, 0});
        message->SetAlpha(100);
        message->ShowWindow(win::SW_SHOWNOACTIVATE);
        windows.push_back(std::move(message));
    }
    // The unplayed note over another spot of the desktop; it frees itself.
    if (tavlin::NotPlayPetMsgDlg* note = tavlin::NotPlayPetMsgDlg::Show(3, nullptr)) {
        tavlin::WndMethod::MoveAnchored(note->GetSafeHwnd(), {620, 330}, kBottomMiddle, {0, 0});
        note->ShowWindow(win::SW_SHOWNOACTIVATE);
        below->note = note->GetSafeHwnd();
    }
    return windows;
}

}  // namespace gallery

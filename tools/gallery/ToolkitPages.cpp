/*
 * Supplies the application object and the sample skin that skinned gallery pages start from, and
 * builds the toolkit page on top of them. UseSampleSkin creates the single ToolkitApplication if
 * need be, unpacks the skin into a temporary folder and loads it; UseBubbles plugs a bubble
 * manager into the same object. OpenToolkit then registers its dialog template, fills a host
 * window with a control bar of three sections, and opens a common box and a prompt beside it.
 */
#include <cstdlib>
#include <string>

#include "library/client/ui/CommonBox.h"
#include "library/client/ui/ControlBar.h"
#include "library/client/ui/DialogManager.h"
#include "library/client/ui/MultiStatic.h"
#include "library/client/ui/PromptBox.h"
#include "library/client/ui/SkinArchive.h"
#include "library/client/ui/SkinManager.h"
#include "library/client/ui/WndMethod.h"
#include "library/common/ApplicationBase.h"
#include "library/common/Random.h"
#include "library/common/EventDispatcher.h"
#include "library/common/Helper.h"
#include "platform/gdi/WindowDc.h"
#include "platform/skin/SkinLibrary.h"
#include "platform/ui/ControlConstants.h"
#include "platform/ui/DialogTemplate.h"
#include "platform/win/Constants.h"
#include "platform/win/Window.h"
#include "tools/gallery/GalleryPages.h"

namespace gallery {
namespace {

constexpr uint32_t kBoxDialogId = 30301;
constexpr int32_t kHeaderSkinId = 96;  // a plain button picture: headers and buttons draw their captions on it
constexpr int32_t kLineSkinId = 29;
// The dialog is 200 units wide, so both items are centred: the text leaves 10 on each side of its
// 180, the button 75 on each side of its 50.
const ui::DialogItem kBoxItems[] = {
    {"Static", 1001, "A common box over the sample skin", ui::SS_CENTER | win::WS_VISIBLE, 0, 10, 20, 180, 12},
    {"Button", 1, "OK", ui::BS_PUSHBUTTON | win::WS_TABSTOP | win::WS_VISIBLE, 0, 75, 52, 50, 14},
};
const ui::DialogTemplate kBoxDialog{kBoxDialogId, win::WS_POPUP | win::WS_CAPTION | win::WS_SYSMENU | ui::DS_SETFONT,
                                    0, "Common box", "Tahoma", 9, 0, 0, 200, 80, kBoxItems};

// The Helper's window of modules, with the skin manager the toolkit draws through and the event
// dispatcher the studio's panels talk through.
class ToolkitApplication : public tavlin::ApplicationBase {
public:
    // Registers the object as the application instance, which is why it has to be built before
    // code that looks up the skin manager or the dispatcher through it.
    ToolkitApplication() { SetInstance(this); }
    tavlin::SkinManager* GetSkinManager() override { return &skins; }
    // Null until UseBubbles is called. The pointer is borrowed and not deleted here.
    tavlin::BubbbleWndManager* GetBubbleWndManager() override { return bubbles; }
    tavlin::Random* GetRandom() override { return &random; }
    tavlin::EventDispatcher* GetEventDispatcher() override { return &dispatcher; }
    void Start(int, const char* const*) override {}
    void Stop() override {}
    bool IsRunning() override { return true; }
    // The number does not advance: each caller gets 1, so it cannot tell two requests apart.
    int32_t NewSeqId() override { return 1; }

    tavlin::SkinManager skins;
    tavlin::BubbbleWndManager* bubbles = nullptr;
    tavlin::Random random{7};
    tavlin::EventDispatcher dispatcher;
};

// The object is built on the first call and kept until the program ends, so its registration
// happens once however many pages ask for it.
ToolkitApplication& Application() {
    static ToolkitApplication application;
    return application;
}

// The page's own window; the dialogs and the prompt it opened go with it.
class ToolkitHost : public ui::Wnd {
public:
    ~ToolkitHost() override {
        // The dialogs go while the host's window still exists, since the prompt was given that
        // window's handle when it opened.
        tavlin::DialogManager::GetInstance().DestroyAllDialogs();
        DestroyWindow();
    }
    std::string_view GetRuntimeClassName() const override { return "ToolkitHost"; }
};

}  // namespace

void UseBubbles(tavlin::BubbbleWndManager* bubbles) { Application().bubbles = bubbles; }

// False means that the temporary folder, the unpacking or the loading failed; the pages then
// return an empty list. Each call unpacks and loads the skin again.
bool UseSampleSkin() {
    // Called for its side effect: the application is built and registered before the skin is used.
    Application();
    const std::string temporary = TemporaryFolder("tavlin-gallery-skin-");
    if (temporary.empty()) return false;
    const std::string folder = temporary + "/skin";
    std::string error;
    // The test stops at the first failure, so LoadSkin runs only on a folder that was unpacked
    // successfully.
    if (!tavlin::UnpackSkinArchive(SampleSkinFile(), folder, error) || !skin::SkinLibrary::Instance().LoadSkin(folder))
        return false;
    // Colours read from skin elements (links, text), as in the program.
    tavlin::Helper::Hooks().skinBackgroundColor = &tavlin::WndMethod::GetSkinBackgroundColor;
    return true;
}

std::vector<std::unique_ptr<ui::Wnd>> OpenToolkit() {
    std::vector<std::unique_ptr<ui::Wnd>> windows;
    if (!UseSampleSkin()) return windows;
    gdi::InstallWindowDcHooks();  // erase messages carry a DC, so skin backgrounds draw
    // The common box below is created by its id alone, so the template has to be known before
    // that.
    ui::AddDialogTemplates(std::span(&kBoxDialog, 1));

    auto host = std::make_unique<ToolkitHost>();
    if (!host->CreateEx(0, "", "Toolkit", win::WS_POPUP | win::WS_CAPTION | win::WS_VISIBLE, {40, 60, 300, 560},
                        nullptr, 0)) {
        return windows;
    }
    auto* bar = new tavlin::ControlBar;  // a child: the host's window destroys it, the object stays the page's
    static std::unique_ptr<tavlin::ControlBar> keepBar(bar);
    const win::RECT client = host->GetClientRect();
    bar->mHeaderHeight = 23;
    bar->mGap = 0;
    bar->Create({0, 0, client.Width(), client.Height()}, host.get(), 1);
    auto* text = new tavlin::MultiStatic;
    // By the rule in the sample text, a line of thirty holds thirty ASCII letters or fifteen
    // Chinese characters.
    text->mLineWidth = 30;
    text->Create(6, win::WS_CHILD | win::WS_VISIBLE, {0, 0, client.Width(), 120}, bar, 2, 81, kLineSkinId);
    text->SetText("A MultiStatic breaks its text into lines of thirty bytes; 中文字符 count two and are never cut.");
    bar->AddSection(text, "Text", 0, 101, kHeaderSkinId);
    // Continues the numbering of the text section: i = 1 and 2 give the panels 3 and 4 after the
    // text's 2, and the headers 102 and 103 after its 101.
    for (int32_t i = 1; i < 3; ++i) {
        auto* panel = new tavlin::PanelWnd;
        panel->Create({0, 0, 10, 10}, bar, static_cast<win::UINT>(2 + i), 81, win::WS_CHILD | win::WS_VISIBLE);
        bar->AddSection(panel, i == 1 ? "Effects" : "Music", i, 101 + static_cast<win::UINT>(i), kHeaderSkinId);
    }

    auto* box = new tavlin::CommonBox(kBoxDialogId);
    if (box->Create(kBoxDialogId)) {
        // The controls exist only after Create, so their skins are set here, by the ids in
        // kBoxItems: 1001 is the text and 1 the button. The box is then invalidated as a whole to
        // be drawn with them.
        tavlin::WndMethod::SkinControl(box->GetDlgItem(1001), kLineSkinId);
        tavlin::WndMethod::SkinButton(box->GetDlgItem(1), kHeaderSkinId);
        win::InvalidateRect(box->GetSafeHwnd(), nullptr, true);
        box->ShowWindow(win::SW_SHOWNORMAL);
        win::SetWindowPos(box->GetSafeHwnd(), nullptr, 480, 120, 0, 0, win::SWP_NOSIZE | win::SWP_NOZORDER);
    }
    auto* prompt = new tavlin::PromptBox(host.get());
    if (prompt->Popup("The prompt box over the sample skin", host->GetSafeHwnd(), false, 0xFFFFFFFF)) {
        // SW_SHOWNORMAL activated the common box; the prompt comes up without taking the focus
        // from it.
        prompt->ShowWindow(win::SW_SHOWNOACTIVATE);
        win::SetWindowPos(prompt->GetSafeHwnd(), nullptr, 480, 400, 0, 0, win::SWP_NOSIZE | win::SWP_NOZORDER);
    }
    windows.push_back(std::move(host));
    return windows;
}

}  // namespace gallery

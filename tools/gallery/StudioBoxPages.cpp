/*
 * Builds the gallery page that shows the studio's boxes at fixed places on the screen: a purchase
 * confirmation, a progress box, a password prompt and an upload form, with sample texts in the
 * current language. OpenStudioBoxes loads the skin and installs the DC hooks before it creates a
 * window, then opens the boxes, and last makes a StudioHost that owns the upload form and its
 * window. Only that host is handed to the caller. Its destructor ends the upload windows, the
 * confirm box and the dialogs DialogManager holds, so the page lives and dies with it.
 */
#include <string>

#include "library/client/net/ItemInfo.h"
#include "library/client/studio/window/ConfirmBox.h"
#include "library/client/studio/window/InputPasswordWnd.h"
#include "library/client/studio/window/ProgressWnd.h"
#include "library/client/studio/window/UploadMediaPanel.h"
#include "library/client/ui/DialogManager.h"
#include "library/common/UserInfo.h"
#include "platform/gdi/WindowDc.h"
#include "platform/ui/CommonControlConstants.h"
#include "platform/ui/Constants.h"
#include "platform/ui/StringTable.h"
#include "platform/win/Constants.h"
#include "platform/win/Window.h"
#include "tools/gallery/GalleryPages.h"

namespace gallery {
namespace {

// The window the upload form sits in (the export window in the program).
class UploadHost : public ui::Wnd, public tavlin::IUploadMediaOwner {
public:
    void ShowChoicePage() override {}
    std::string_view GetRuntimeClassName() const override { return "UploadHost"; }
};

// Holds the page; the boxes go with it.
class StudioHost : public ui::Wnd {
public:
    std::unique_ptr<UploadHost> uploadHost;
    std::unique_ptr<tavlin::UploadMediaPanel> uploadForm;

    ~StudioHost() override {
        // The form was built with a raw pointer to uploadHost, so it goes first, while that object
        // and its window still exist.
        uploadForm.reset();
        // uploadHost is null when OpenStudioBoxes gave up before making it, as when the host's own
        // window could not be created.
        if (uploadHost) uploadHost->DestroyWindow();
        tavlin::ConfirmBox::DestroyInstance();
        tavlin::DialogManager::GetInstance().DestroyAllDialogs();
        DestroyWindow();
    }
    std::string_view GetRuntimeClassName() const override { return "StudioHost"; }
};

bool English() { return ui::GetStringLanguage() == ui::kLanguageEnglish; }

// SWP_NOSIZE makes the two zero extents ignored and SWP_NOZORDER the null window handle, so only
// the position changes. SWP_NOACTIVATE leaves the focus where it was.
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
    // The items go in by address. They are static so that the pointers stay good after this
    // function returns. The two pieces bought cost 30 + 25 = 55, well under the 500 tokens set
    // above.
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
    // The list is still empty here, so main takes the page as not opened even if the boxes above
    // came up; the host's destructor then ends the confirm box and the registered dialogs.
    if (!host->CreateEx(0, "", "Studio", win::WS_POPUP, {0, 0, 10, 10}, nullptr, 0)) return windows;

    // The upload form of a movie, filled in, inside its window.
    host->uploadHost = std::make_unique<UploadHost>();
    // The rectangle is left, top, right, bottom: 440 + 420 = 860 and 230 + 300 = 530. The window
    // has no parent, so the host's own window does not take it along and ~StudioHost destroys it
    // separately.
    if (host->uploadHost->CreateEx(0, "", english ? "Export" : "导出动画", win::WS_POPUP | win::WS_VISIBLE,
                                   {440, 230, 440 + 420, 230 + 300}, nullptr, 0)) {
        host->uploadForm = std::make_unique<tavlin::UploadMediaPanel>(host->uploadHost.get());
        tavlin::UploadMediaPanel& form = *host->uploadForm;
        if (form.Create(host->uploadHost.get())) {
            // The categories the movie logic would answer.
            const win::HWND categories = form.GetDlgItem(tavlin::UploadMediaPanel::kCategoryId);
            static const char* const kNames[][2] = {{"搞笑", "Fun"}, {"爱情", "Love"}, {"大海", "Sea"}};
            // Each row holds the Chinese text at index 0 and the English one at 1. The message
            // carries the string as a pointer cast to LPARAM.
            for (const auto& name : kNames)
                win::SendMessage(categories, ui::CB_ADDSTRING, 0, reinterpret_cast<win::LPARAM>(name[english ? 1 : 0]));
            win::SendMessage(categories, ui::CB_SETCURSEL, 0, 0);
            SetItem(form, tavlin::UploadMediaPanel::kTagIds[1], english ? "Fun" : "搞笑");
            SetItem(form, tavlin::UploadMediaPanel::kTitleId, english ? "A day at the sea" : "海边的一天");
            SetItem(form, tavlin::UploadMediaPanel::kTagIds[0], english ? "Sailor" : "小水手");
            SetItem(form, tavlin::UploadMediaPanel::kTagIds[2], english ? "sea" : "大海");
            SetItem(form, tavlin::UploadMediaPanel::kDescriptionId,
                    english ? "Sailor builds a sand castle and the tide takes it."
                            : "小水手在沙滩上堆了一座城堡，潮水来了。");
            form.ShowWindow(win::SW_SHOWNOACTIVATE);
        }
    }
    // The host is handed over even when the upload window or form failed. Its window is made
    // without WS_VISIBLE, yet it is the one main's loop watches to decide whether the page is
    // still open.
    windows.push_back(std::move(host));
    return windows;
}

}  // namespace gallery

#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "library/client/studio/window/UploadMediaPanel.h"
#include "library/client/ui/CursorButton.h"
#include "library/client/ui/HtmlView.h"
#include "library/client/ui/NormalDialog.h"
#include "library/common/IEventHandler.h"
#include "platform/gdi/Font.h"
#include "platform/ui/Controls.h"

namespace tavlin {

// The window in which a member chooses what becomes of a movie: upload it to the site (the upload
// form) or save it on the computer. After an upload it can show the site's page for sending the
// movie to a friend; its own send button stays hidden. It tells the studio when it opens and
// closes. Create it with new; it frees itself with its window. Main thread only.
class ExportAnimationWnd : public NormalDialog, public IEventHandler, public IUploadMediaOwner {
public:
    static constexpr uint32_t kTemplateId = 222;
    static constexpr int kUploadButtonId = 2305, kSaveButtonId = 2306, kSendButtonId = 2307;
    static constexpr int kInstructionId = 1, kUploadTextId = 2, kSaveTextId = 3, kSendTextId = 4;
    static constexpr int32_t kWidth = 475, kHeight = 337;
    static constexpr win::UINT kCloseMessage = 0x8000 + 0x186;  // WM_APP + 390: destroys the window

    explicit ExportAnimationWnd(ui::Wnd* parent);
    ~ExportAnimationWnd() override;
    std::string_view GetRuntimeClassName() const override { return "ExportAnimationWnd"; }
    bool Create(ui::Wnd* parent);
    // Hides the window at once and destroys it once the current handlers have returned: the export
    // flow closes it from inside the calls of its buttons and its upload form.
    static void CloseLater(win::HWND window);

    void Handle(Event* event) override;
    // The page of choices again (the upload form's Cancel).
    void ShowChoicePage() override;
    void ShowUploadPage();
    void ShowSendPage(const int32_t* mediaId);

    bool IsMainPageShown() const { return mMainPageShown; }
    UploadMediaPanel* GetUploadForm() const { return mUploadForm.get(); }
    HtmlView* GetSendPage() const { return mHtmlView; }

    bool OnInitDialog() override;

    CursorButton mUploadButton;
    CursorButton mSaveButton;
    CursorButton mSendButton;
    ui::Static mUploadText;
    ui::Static mSaveText;
    ui::Static mSendText;
    ui::Static mInstruction;

protected:
    bool OnCommand(win::WPARAM wParam, win::LPARAM lParam) override;
    bool OnEraseBkgnd(win::WPARAM dc) override;
    void OnDestroy() override;
    win::LRESULT WindowProc(win::UINT message, win::WPARAM wParam, win::LPARAM lParam) override;

private:
    void CreateChildren();
    void ShowMainPage(bool show);
    void DestroySendPage();
    void SendChoice(int32_t code);

    gdi::Font mFont;
    std::unique_ptr<UploadMediaPanel> mUploadForm;
    HtmlView* mHtmlView = nullptr;  // frees itself with its window
    int32_t mBackground = 0;
    bool mMainPageShown = false;
};

}  // namespace tavlin

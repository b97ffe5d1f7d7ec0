#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "library/client/ui/HtmlDlg.h"
#include "library/client/ui/HtmlView.h"
#include "library/common/IEventHandler.h"
#include "platform/ui/Controls.h"

namespace tavlin {

class PetPageWnd;

// The pages of the pet shop and pet item windows. Their window.external: OnClose and
// ShowPromptBox (pages of the web host only).
class PetPageHtml : public HtmlView {
public:
    PetPageHtml();
    std::string_view GetRuntimeClassName() const override { return "PetPageHtml"; }

    // Closes the containing window as its close button does.
    void OnClose();
    void ShowPromptBox(const std::string& text, int32_t time);

protected:
    PetPageWnd* GetWnd() const;
};

class PetBuyHtml : public PetPageHtml {
public:
    std::string_view GetRuntimeClassName() const override { return "PetBuyHtml"; }
};

// Adds OnUsePetItem: the item plays at once on its member's figure (see PlayPetItemOnFigure).
class PetItemHtml : public PetPageHtml {
public:
    PetItemHtml();
    std::string_view GetRuntimeClassName() const override { return "PetItemHtml"; }

    void OnUsePetItem(int32_t messageId, int32_t extraId, int32_t userId, const std::string& extraText,
                      int32_t interPropId, int32_t pictureAnimId1, int32_t pictureAnimId2, int32_t soundId,
                      const std::string& behaveText);
};

// A framed page window of the pets, dragged from anywhere, with a title and a close button: made
// and destroyed by the pet window pool, navigated and shown by the pet logic, which is its
// observer and is told when the member closes it. A window handed out is placed by ShowLoading,
// cascading 10 pixels from the last open window of its kind; it is disabled while signed out.
class PetPageWnd : public HtmlDlg, public IEventHandler {
public:
    static constexpr uint32_t kTemplateId = 377;
    static constexpr int kCloseId = 2;
    static constexpr int32_t kCloseSkinId = 208;
    static constexpr int32_t kTitleSkinId = 29;
    static constexpr int32_t kCascade = 10;

    ~PetPageWnd() override;
    std::string_view GetRuntimeClassName() const override { return "PetPageWnd"; }

    // Creates the dialog over the desktop and titles it; logs "create fail" on failure.
    bool Create();
    bool OnInitDialog() override;
    // Starts the loading label, places the window and lists it as open.
    int32_t ShowLoading() override;
    // The base's, then off the open list and every channel.
    void CloseHtml() override;
    // Tells the observer once a use; later calls log "have closed".
    void OnCancel() override;
    // LEC::LoginStatusChange: signed in enables, a lost link disables.
    void Handle(Event* event) override;

    bool IsClosed() const { return mClosed; }
    std::string GetTitleText() const { return mTitle.GetWindowText(); }
    win::HWND GetCloseButton() const { return mClose.GetSafeHwnd(); }

protected:
    struct Kind {
        int32_t titleStringId;
        int32_t skinId;
        win::RECT wndRect;
        win::RECT htmlRect;
        win::RECT closeRect;
    };
    // `openList`: the process-wide list of the open windows of the subclass's kind.
    explicit PetPageWnd(std::vector<PetPageWnd*>& openList);
    virtual Kind GetKind() const = 0;
    // A new page of the window's kind.
    virtual PetPageHtml* NewPage() const = 0;
    // Makes the page and loads `path` through the redirect address.
    bool Navigate(const std::string& path);

    int32_t GetSkinBkId() override { return GetKind().skinId; }
    void OnSysCommand(win::UINT command, win::LPARAM lParam) override;
    win::LRESULT OnNcHitTest(win::POINT screenPoint) override;
    void OnDestroy() override;

    ui::Button mClose;
    ui::Static mTitle;
    bool mClosed = false;

private:
    void Place();

    std::vector<PetPageWnd*>& mOpenList;
};

// The pet shop ("领养宠物").
class PetBuyWnd : public PetPageWnd {
public:
    static constexpr int32_t kUrlStringId = 417;

    PetBuyWnd();
    std::string_view GetRuntimeClassName() const override { return "PetBuyWnd"; }
    bool NavigateHtml(int32_t id);
    int32_t GetShowId() const { return mShowId; }
    // The open windows of the kind, first opened first.
    static const std::vector<PetPageWnd*>& GetOpenWnds();

protected:
    Kind GetKind() const override;
    PetPageHtml* NewPage() const override { return new PetBuyHtml(); }

private:
    int32_t mShowId = 0;
};

// The props of a member's pet ("道具列表"); its title follows the page's "getItemTitle".
class PetItemWnd : public PetPageWnd {
public:
    static constexpr int32_t kUrlStringId = 377;

    PetItemWnd();
    std::string_view GetRuntimeClassName() const override { return "PetItemWnd"; }
    bool NavigateHtml(int32_t userId, int32_t actionType, int32_t category, bool own);
    bool IsShowing(int32_t userId, int32_t actionType, int32_t category, bool own) const;
    void OnDocumentComplete(const std::string& url) override;
    static const std::vector<PetPageWnd*>& GetOpenWnds();

protected:
    Kind GetKind() const override;
    PetPageHtml* NewPage() const override { return new PetItemHtml(); }

private:
    int32_t mUserId = 0;
    int32_t mActionType = 0;
    int32_t mCategory = 0;
    bool mOwn = false;
};

}  // namespace tavlin

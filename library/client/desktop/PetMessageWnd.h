#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "library/client/desktop/PetMessageItem.h"
#include "library/client/ui/HtmlDlg.h"
#include "library/client/ui/HtmlView.h"
#include "library/client/ui/TransparentFrameWnd.h"
#include "library/common/Task.h"
#include "platform/ui/Controls.h"

namespace tavlin {

class MovementWndStateBuilder;
class PetMessageWnd;

// The page of a pet message. Its window.external: OnClose, OnShowPetItem and OnReplyPetItem
// (pages of the web host and the program's local pages only).
class PetMessageHtml : public HtmlView {
public:
    PetMessageHtml();
    std::string_view GetRuntimeClassName() const override { return "PetMessageHtml"; }
    static void RegisterRuntimeClass();

    // Fades the containing window out.
    void OnClose();
    void OnShowPetItem(int32_t userId, int32_t actionType, int32_t category);
    // Once a use of the window: sends UEC::PetMessageReply with a reply item (messageId 0).
    void OnReplyPetItem(int32_t extraId, int32_t userId, const std::string& extraText, int32_t interPropId,
                        int32_t pictureAnimId1, int32_t pictureAnimId2, int32_t soundId,
                        const std::string& behaveText);

private:
    PetMessageWnd* GetWnd() const;
};

// A borderless layered window in the screen's bottom-right corner that shows one pet message as a
// page, fades in, holds and fades out. Made, handed out and destroyed by the pet window pool; the
// pet message logic drives it and is told through the observer when the page completes or fails
// and when the fade-out is over. Main thread only.
class PetMessageWnd : public HtmlDlg, public MovementWndBase, public ITask {
public:
    static constexpr uint32_t kTemplateId = 378;
    static constexpr int32_t kSkinId = 214;
    static constexpr int32_t kCountSkinId = 29;
    static constexpr int32_t kCountStringId = 389;
    static constexpr int32_t kUrlStringId = 378;
    static constexpr int32_t kClientWidth = 242;
    static constexpr int32_t kClientHeight = 102;
    static constexpr int32_t kPageBottom = 80;
    // The card's border and rounded corners stay visible round the page.
    static constexpr int32_t kPageInset = 2;
    static constexpr int32_t kLoadingHoldTime = 99999999;

    explicit PetMessageWnd(ui::Wnd* parent = nullptr);
    ~PetMessageWnd() override;
    std::string_view GetRuntimeClassName() const override { return "PetMessageWnd"; }

    // Creates the dialog under the hidden main window; logs "create fail" on failure.
    bool Create();
    bool OnInitDialog() override;
    // Prepares a use: not replied, holding until told otherwise. No loading label.
    int32_t ShowLoading() override;
    // Ends a use: no observer, no item, no movement; then the base's.
    void CloseHtml() override;
    int32_t GetSkinBkId() override { return kSkinId; }
    // Where the page stands: the top of the card, inside its frame.
    win::RECT PageRect() const;

    void SetItem(std::shared_ptr<PetMessageItem> item) { mItem = std::move(item); }
    std::shared_ptr<PetMessageItem> GetItem() const { return mItem; }
    // Loads the page of the message through the redirect address (in test builds the option
    // "ClientTest" loads a local test page instead); false when the page could not be made.
    bool NavigateHtml(int32_t messageId);
    // 0 hides the count of further messages.
    void SetMessageCount(int32_t count);
    void FadeIn();
    // Sets the hold: before FadeIn for the next fade-in, after it the hold restarts with it.
    void SetHoldingTime(int32_t ms);
    // Nothing before FadeIn.
    void FadeOut();

    bool IsReplied() const { return mReplied; }
    void SetReplied(bool replied) { mReplied = replied; }
    int32_t GetHoldingTime() const { return mHoldingTime; }
    MovementWndStateBuilder* GetMovement() const { return mMovement.get(); }
    std::string GetCountText() const;
    bool IsCountShown() const;

    // ---- MovementWndBase ----
    void SetAlpha(float percent) override;
    float GetAlpha() override;
    void MoveTo(win::POINT point) override;
    win::POINT GetPosition() override;

    int32_t Execute(int32_t id, uint32_t time, uint32_t frames, int32_t userParam) override;

protected:
    // The desktop's close of a window in use fades it out, as the page's close does, so that its
    // taker hears of it; the window itself stays for the pool.
    void OnSysCommand(win::UINT command, win::LPARAM lParam) override;
    void OnDestroy() override;

private:
    std::shared_ptr<PetMessageItem> mItem;
    uint32_t mNow = 0;
    uint32_t mLast = 0;
    std::unique_ptr<MovementWndStateBuilder> mMovement;
    int32_t mTaskId = 0;
    bool mReplied = false;
    int32_t mHoldingTime = kLoadingHoldTime;
    uint8_t mAlphaByte = 0;
    ui::Static mCountText;
};

}  // namespace tavlin

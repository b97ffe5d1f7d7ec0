#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "library/client/ui/CommonBox.h"
#include "library/client/ui/CursorButton.h"
#include "library/client/ui/HyperStatic.h"
#include "library/client/ui/MultiStatic.h"
#include "platform/gdi/Font.h"
#include "platform/ui/Controls.h"

namespace tavlin {

class Event;
class ItemInfo;

// The client's one yes/no box. Each Show entry point fills it from the string table and keeps the
// caller's held event, which OK dispatches at once; Cancel (Escape, the title bar's close) sends
// UEC::CancelConfirmBox with it and gives it back to the pool. Every held event goes back to the
// pool exactly once: sent, cancelled, dropped because a box is showing or nothing is shown, or
// left unsent when the box is destroyed. While a box shows, further requests are dropped and the
// box comes forward. Shown and hidden are announced with UEC::OpenConfirmBox and
// UEC::CloseConfirmBox. Purchases show the not-enough-points view with OK disabled when the total
// passes the member's balance. Main thread only; the box is owned by the studio window when it is
// open and frees itself with its window.
class ConfirmBox : public CommonBox {
public:
    static constexpr uint32_t kTemplateId = 223;
    static constexpr uint32_t kTextId = 100;
    static constexpr uint32_t kHelpLinkId = 101;
    static constexpr uint32_t kNotEnoughId = 102;
    static constexpr int32_t kLabelSkinId = 93;
    static constexpr int32_t kButtonSkinId = 96;
    static constexpr int32_t kTextPanelSkinId = 117;
    static constexpr int32_t kTextLineSkinId = 29;
    static constexpr int32_t kLineCount = 3;
    static constexpr int32_t kLineBytes = 50;

    using Items = std::vector<ItemInfo*>;

    static void ShowChangeUsingTab(const std::string& name, Event* held);
    static void ShowSwitchTab(const std::string& name, Event* held);
    static void ShowNotEnoughPoints(int32_t captionId);
    static void ShowDeleteFriend(Event* held, const std::string& friendName);
    static void ShowMessage(Event* held, const std::string& caption, const std::string& text);
    static void ShowSaveAspect(const Items& items, Event* held);
    static void ShowSaveCast(const Items& cards, Event* held);
    static void ShowRestoreAspect(Event* held);
    static void ShowRestoreCast(Event* held);
    static void ShowRestoreFace(Event* held);
    static void ShowBuyAspect(const Items& items, Event* held);
    static void ShowBuyCast(const Items& cards, Event* held);
    static void ShowBuyFace(const Items& faces, Event* held);
    static void ShowBuyAndSaveAspect(const Items& toBuy, const Items& owned, Event* held);
    static void ShowBuyNewCast(const Items& newCards, const Items& oldCards, Event* held);
    static void ShowQuit(Event* held);

    // The sum of the prices; 0 (logged) when it is negative.
    static int64_t GetTotolTokens(const Items& items);

    static ConfirmBox* GetInstance();
    static bool IsShown();
    // Destroys the box (its held event, unsent, goes back to the pool). The studio window calls it
    // before its tab logic goes, so held payloads never outlive what they point into.
    static void DestroyInstance();
    // Fills the quit and page-confirmation hooks of the session and the category tree's confirmation hook.
    static void InstallHooks();

    std::string_view GetRuntimeClassName() const override { return "ConfirmBox"; }
    // The text lines as shown, joined by "\n" (empty lines left out).
    std::string GetText() const;
    const Event* GetHeldEvent() const { return mHeldEvent; }
    bool IsOkEnabled() const;

    bool OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

protected:
    void OnShowWindow(bool show, win::UINT status) override;
    void OnDestroy() override;

private:
    ConfirmBox();
    ~ConfirmBox() override;

    static ConfirmBox* CreateConfirmBox();
    // CreateConfirmBox with the held event kept; null (the event given back) when a box is showing.
    static ConfirmBox* Open(Event* held);
    // The purchase of a list named by its first item, with the list's total.
    static void ShowBuyFirstNamed(const Items& items, Event* held, int32_t captionId, int32_t textId);
    void Reset();
    // Takes the held event; a sequence-id pointer in its second payload is pointed at the box's copy.
    void Hold(Event* held);
    void ReleaseHeld();
    void SetText(const std::string& text);
    void SetCaption(const std::string& caption);
    void Show(int command);
    // The points check: false shows the not-enough view (OK disabled).
    bool CheckPoints(int64_t total);
    void ShowNotEnoughView();
    void BuyNewCast(const Items& newCards);

    HyperStatic mHelpLink;
    ui::Static mNotEnoughLine;
    MultiStatic mText;
    Event* mHeldEvent = nullptr;
    int32_t mHeldSeqId = 0;
    CursorButton mOkButton;
    CursorButton mCancelButton;
    gdi::Font mFont;
    std::shared_ptr<bool> mAlive = std::make_shared<bool>(true);  // false once destroyed
};

}  // namespace tavlin

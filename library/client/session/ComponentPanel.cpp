/*
 * A panel of command buttons whose content comes from a strategy: a captioned feature grid or a
 * system bar with a pair of show/hide toggles. One of the Use methods must run before
 * CreateChildren, which asks the strategy to create its items and lay them out. The panel owns the
 * items, and OnCommand finds the clicked one by control id and runs its command. The system
 * strategy also listens to logic events and updates its toggles through the panel's item list.
 */
#include "library/client/session/ComponentPanel.h"

#include "library/client/net/NetworkEvent.h"
#include "library/client/session/SessionHooks.h"
#include "library/client/ui/WndMethod.h"
#include "library/common/Event.h"
#include "library/common/EventDispatcher.h"
#include "library/common/Helper.h"
#include "library/common/LEC.h"
#include "library/common/UEC.h"
#include "library/common/UsingType.h"
#include "platform/ui/Constants.h"
#include "platform/ui/ControlConstants.h"
#include "platform/win/Constants.h"

namespace tavlin {

namespace {

constexpr int32_t kFaceStringId = 194;
constexpr int32_t kFontPointTenths = 85;
// Shared by the captions, which are reached through their item and not by id.
constexpr uint32_t kNoId = 0xFFFF;
constexpr int32_t kCaptionSkinId = 235;
constexpr int32_t kForumStringId = 396;

}  // namespace

// Items.

std::unique_ptr<ComponentPanel::MasterComponentItem> ComponentPanel::MasterComponentItem::Create(
    uint16_t id, int32_t buttonSkinId, int32_t captionSkinId, int32_t captionStringId, ComponentPanel& panel,
    const win::RECT& buttonRect, const win::RECT& captionRect, Command command, int32_t tipId) {
    std::unique_ptr<MasterComponentItem> item(new MasterComponentItem());
    item->mId = id;
    item->mTipId = tipId;
    item->mCommand = std::move(command);
    WndMethod::CreateButton(item->mButton, buttonRect, &panel, id, 0, buttonSkinId, true, win::WS_CHILD);
    // A caption string of 0 means a button alone. The caption window is then never created, which
    // is why the other methods test its handle.
    if (captionStringId != 0) {
        WndMethod::CreateStatic(item->mCaption, captionRect, &panel, kNoId, captionStringId, captionSkinId,
                                win::WS_CHILD | win::WS_VISIBLE | ui::SS_CENTER);
        item->mCaptionOffset = {captionRect.left, captionRect.top};
        // The area runs from the button's top to the caption's bottom and is as wide as the
        // button: a 47 by 47 button with a caption at {0, 53, 49, 68} gives {0, 0, 47, 68}.
        item->mRect = {0, 0, buttonRect.right, captionRect.bottom};
    } else {
        item->mRect = buttonRect;
    }
    return item;
}

ComponentPanel::MasterComponentItem::~MasterComponentItem() {
    if (mButton.GetSafeHwnd()) mButton.DestroyWindow();
    if (mCaption.GetSafeHwnd()) mCaption.DestroyWindow();
}

void ComponentPanel::MasterComponentItem::MoveTo(win::POINT point) {
    WndMethod::MoveTo(mButton.GetSafeHwnd(), point.x, point.y);
    if (mCaption.GetSafeHwnd()) {
        // Keeps the caption at its first distance from the button: with an offset of {0, 53},
        // moving to {23, 21} puts the caption at {23, 74}.
        WndMethod::MoveTo(mCaption.GetSafeHwnd(), point.x + mCaptionOffset.x, point.y + mCaptionOffset.y);
    }
}

void ComponentPanel::MasterComponentItem::Execute() {
    if (mCommand) mCommand();
}

void ComponentPanel::MasterComponentItem::Show(bool show) {
    const int command = show ? win::SW_SHOW : win::SW_HIDE;
    mButton.ShowWindow(command);
    if (mCaption.GetSafeHwnd()) mCaption.ShowWindow(command);
}

void ComponentPanel::MasterComponentItem::Enable(bool enable) {
    mButton.EnableWindow(enable);
    if (mCaption.GetSafeHwnd()) mCaption.EnableWindow(enable);
}

// The feature bar.

void ComponentPanel::ActiveComponentStrategy::CreateItems() {
    // The order of these calls is the order in the grid, since Layout places items by index. Each
    // id must be unique within the panel, because OnCommand stops at the first match.
    AddItem(1, 385, 225, [] { ShowTavlinWnd(UsingType::Pet, 0); });
    AddItem(2, 326, 226, [] { ShowTavlinWnd(UsingType::Friend, 0); });
    AddItem(3, 268, 227, [] { ShowTavlinWnd(UsingType::Movie, 0); });
    AddItem(4, 316, 228, [] { ShowTavlinWnd(UsingType::Expression, 0); });
    AddItem(5, 386, 229, [] { ShowTavlinWnd(UsingType::Cast, CategoryType::Face); });
    AddItem(6, 387, 230, [] { ShowTavlinWnd(UsingType::Cast, CategoryType::Aspect); });
    AddItem(7, 388, 231, [] { ShowTavlinWnd(UsingType::Cast, CategoryType::BodyCard); });
    AddItem(8, 270, 232, [] { ShowTavlinWnd(UsingType::Pack, CategoryType::Pack); });
    AddItem(9, 399, 233, [] { OpenRedirectPage(397); });
    AddItem(10, 391, 186, [] { OpenRedirectPage(394); });
    AddItem(11, 392, 187, [] { OpenRedirectPage(395); });
    AddItem(12, 393, 188, [] { OpenWebAddress(Helper::LoadResourceString(kForumStringId)); });
    Layout();
}

void ComponentPanel::ActiveComponentStrategy::AddItem(uint16_t id, int32_t captionId, int32_t skinId,
                                                      Command command) {
    mPanel.AddItem(MasterComponentItem::Create(id, skinId, kCaptionSkinId, captionId, mPanel, {0, 0, 47, 47},
                                               {0, 53, 49, 68}, std::move(command), 0));
}

void ComponentPanel::ActiveComponentStrategy::Layout() {
    const auto& items = mPanel.GetItems();
    size_t next = 0;
    // Columns start at x = 23, 84, 145 and 206, rows at y = 21, 98, 175 and 252, which leaves room
    // for 16 items. The twelve above fill three rows; the fifth starts the second row at {23, 98}.
    // Items past the sixteenth would stay where they were created.
    for (int32_t y = 21; y < 329 && next < items.size(); y += 77) {
        for (int32_t x = 23; x < 267 && next < items.size(); x += 61) items[next++]->MoveTo({x, y});
    }
}

// The system bar.

ComponentPanel::SystemComponentStrategy::SystemComponentStrategy(ComponentPanel& panel)
    : ComponentPanelStrategy(panel) {
    // Needed for the toggles, which follow chat and visibility events raised elsewhere.
    if (EventDispatcher* dispatcher = Helper::GetEventDispatcher()) dispatcher->Register(EventType::Logic, this);
}

ComponentPanel::SystemComponentStrategy::~SystemComponentStrategy() {
    // The dispatcher holds a plain pointer to this handler, so it must be removed before the
    // object goes.
    if (EventDispatcher* dispatcher = Helper::GetEventDispatcher()) dispatcher->UnregisterAll(this);
}

void ComponentPanel::SystemComponentStrategy::CreateItems() {
    AddItem(1, 413, 219, [] { OpenSystemSetting(); });
    AddItem(2, 410, 222, [] { OpenRedirectPage(398); });
    AddItem(3, 411, 224, [] { OpenRedirectPage(390); });
    // Remembered so that ShowToggles and EnableToggles can pick these two out of the panel's
    // items.
    mShowSelfItemId = 4;
    mHideSelfItemId = 5;
    const bool shown = AskSelfShown();
    int32_t self = Helper::GetUserId();
    bool chatting = false;
    // The answer is written through the pointers to these locals, so it has to arrive before
    // SendEvent returns. Without an answer chatting stays false and the toggles start enabled.
    Helper::SendEvent(EventType::Logic, LEC::IsChatPlayer, &self, &chatting);
    // The visible toggle offers the opposite of the present state: while the user's own figure is
    // shown, only the hide button appears.
    AddToggleItem(static_cast<uint16_t>(mShowSelfItemId), 414, 223, [] { OnShowSelf(true); }, !shown, !chatting);
    AddToggleItem(static_cast<uint16_t>(mHideSelfItemId), 415, 236, [] { OnShowSelf(false); }, shown, !chatting);
    Layout();
}

void ComponentPanel::SystemComponentStrategy::AddItem(uint16_t id, int32_t tipId, int32_t skinId, Command command) {
    mPanel.AddItem(
        MasterComponentItem::Create(id, skinId, 0, 0, mPanel, {0, 0, 31, 31}, {}, std::move(command), tipId));
}

void ComponentPanel::SystemComponentStrategy::AddToggleItem(uint16_t id, int32_t tipId, int32_t skinId,
                                                            Command command, bool shown, bool enabled) {
    auto item = MasterComponentItem::Create(id, skinId, 0, 0, mPanel, {0, 0, 57, 37}, {}, std::move(command), tipId);
    // State is set before the item is moved into the panel, after which this pointer is empty.
    item->Show(shown);
    item->Enable(enabled);
    mPanel.AddItem(std::move(item));
}

void ComponentPanel::SystemComponentStrategy::Layout() {
    // Matched to items by creation order. The last two places are equal because the toggles cover
    // the same spot and only one is visible at a time.
    static constexpr win::POINT kPlaces[] = {{155, 6}, {196, 6}, {237, 6}, {5, 3}, {5, 3}};
    const auto& items = mPanel.GetItems();
    for (size_t i = 0; i < items.size() && i < std::size(kPlaces); ++i) items[i]->MoveTo(kPlaces[i]);
}

void ComponentPanel::SystemComponentStrategy::Handle(Event* event) {
    if (event->GetType() != EventType::Logic) return;
    switch (event->GetCode()) {
        case LEC::LoginChat:
            TV_LOG_EVENT_BEGIN(LEC::LoginChat);
            // The toggles stay locked during a chat until ClearRoom enables them again.
            EnableToggles(false);
            TV_LOG_EVENT_END(LEC::LoginChat);
            return;
        case LEC::ClearRoom:
            TV_LOG_EVENT_BEGIN(LEC::ClearRoom);
            OnClearRoom();
            TV_LOG_EVENT_END(LEC::ClearRoom);
            return;
        case LEC::ShowSelf: {
            TV_LOG_EVENT_BEGIN(LEC::ShowSelf);
            // Stays false when the event carries no bool, which brings up the show button.
            bool shown = false;
            event->GetUserData().Get(shown);
            ShowToggles(shown);
            TV_LOG_EVENT_END(LEC::ShowSelf);
            return;
        }
        default:
            return;
    }
}

void ComponentPanel::SystemComponentStrategy::OnClearRoom() {
    EnableToggles(true);
    // Asks for the present state instead of relying on what the buttons showed before the room was
    // cleared.
    ShowToggles(AskSelfShown());
}

void ComponentPanel::SystemComponentStrategy::ShowToggles(bool shown) {
    for (const auto& item : mPanel.GetItems()) {
        // The two tests use opposite values, so one toggle is always hidden when the other is
        // shown.
        if (item->GetId() == mHideSelfItemId) item->Show(shown);
        if (item->GetId() == mShowSelfItemId) item->Show(!shown);
    }
}

void ComponentPanel::SystemComponentStrategy::EnableToggles(bool on) {
    for (const auto& item : mPanel.GetItems()) {
        if (item->GetId() == mHideSelfItemId || item->GetId() == mShowSelfItemId) item->Enable(on);
    }
}

void ComponentPanel::SystemComponentStrategy::OnShowSelf(bool show) {
    // Only sends the request. The buttons are not switched here but when LEC::ShowSelf reaches
    // Handle.
    Helper::SendEvent(EventType::UserInterface, UEC::ShowSelf, show);
}

bool ComponentPanel::SystemComponentStrategy::AskSelfShown() {
    // The value that stands when no handler answers: not shown.
    bool shown = false;
    Helper::SendEvent(EventType::Logic, LEC::IsSelfShow, &shown);
    return shown;
}

// The panel.

ComponentPanel::ComponentPanel() = default;

ComponentPanel::~ComponentPanel() {
    // The strategy goes first: it refers to this panel, and the system one stops receiving events
    // in its destructor, so none can reach the items while they are destroyed.
    mStrategy.reset();
    mItems.clear();
}

void ComponentPanel::UseActiveStrategy() {
    // Replaces any earlier strategy but creates no items; that waits for CreateChildren.
    mStrategy = std::make_unique<ActiveComponentStrategy>(*this);
}

void ComponentPanel::UseSystemStrategy() {
    mStrategy = std::make_unique<SystemComponentStrategy>(*this);
}

void ComponentPanel::AddItem(std::unique_ptr<ComponentItem> item) {
    mItems.push_back(std::move(item));
}

void ComponentPanel::CollectToolTips(std::vector<std::pair<ui::Button*, int32_t>>& tips) {
    // The button pointers lead into the items and are valid only until DestroyChildren or the
    // panel's end. Captioned items are listed too, with tip id 0.
    for (const auto& item : mItems) tips.emplace_back(&item->GetButton(), item->GetTipId());
}

void ComponentPanel::CreateChildren() {
    mFont.CreatePointFont(kFontPointTenths, Helper::LoadResourceString(kFaceStringId));
    // The message carries the address of the member, so the font must live as long as the window
    // uses it.
    SendMessage(ui::WM_SETFONT, reinterpret_cast<win::WPARAM>(&mFont), 1);
    // Without a strategy the panel stays empty.
    if (mStrategy) mStrategy->CreateItems();
}

void ComponentPanel::DestroyChildren() {
    // The strategy is kept, so CreateChildren can build the items again; until then its event
    // handling finds an empty list and does nothing.
    mItems.clear();
}

bool ComponentPanel::OnCommand(win::WPARAM wParam, win::LPARAM lParam) {
    // The low word of a WM_COMMAND wParam is the control id and the high word the notification
    // code: 0x00010003 gives id 3.
    const auto id = static_cast<int32_t>(wParam & 0xFFFF);
    for (const auto& item : mItems) {
        if (item->GetCtrlId() == id) {
            item->Execute();
            // Leaving at once means the loop does not go on over mItems after the command has run.
            return true;
        }
    }
    return PanelWnd::OnCommand(wParam, lParam);
}

void ComponentPanel::ShowTavlinWnd(int32_t usingType, int32_t categoryType) {
    // The cast makes the event carry a UsingType::Enum and not a plain int.
    Helper::SendEvent(EventType::UserInterface, UEC::ShowTavlinWnd, static_cast<UsingType::Enum>(usingType),
                      categoryType);
}

void ComponentPanel::OpenSystemSetting() {
    Helper::SendEvent(EventType::Logic, LEC::ShowSystemSetting);
}

}  // namespace tavlin

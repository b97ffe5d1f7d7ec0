/*
 * Turns both user clicks and tab requests into one decision about changing the tab. OnSelectTab
 * sends the window a WM_COMMAND with the button's id, so a request arrives in OnCommand just as a
 * click does. OnCommand asks by synchronous events whether a change is wanted and whether work is
 * unsaved, then either calls SelectTab or leaves a held event with the confirm box. That event
 * comes back through Handle, which selects the tab without asking again. The tab's kind, not its
 * position, links the steps.
 */
#include "library/client/studio/window/TabPanel.h"

#include "library/client/net/NetworkEvent.h"
#include "library/client/studio/window/ConfirmBox.h"
#include "library/client/studio/window/TavlinWnd.h"
#include "library/client/ui/WndMethod.h"
#include "library/common/Assert.h"
#include "library/common/Event.h"
#include "library/common/EventDispatcher.h"
#include "library/common/Helper.h"
#include "library/common/LEC.h"
#include "library/common/LayoutKeys.h"
#include "library/common/UEC.h"
#include "platform/ui/CommonControlConstants.h"
#include "platform/win/Constants.h"
#include "platform/win/Window.h"

namespace tavlin {

namespace {

constexpr uint32_t kToolTipDelay = 100;

// Button ids of every tab panel of the process come from one counter.
uint32_t NextButtonId() {
    // Each tab takes two ids, one per look, so the first tab gets 1 and 2 and the second 3 and 4.
    // A failed button still uses up its id. The counter has no lock, so it relies on the panels
    // being built on one thread.
    static uint32_t next = 1;
    return next++;
}

}  // namespace

TabPanel::TabPanel() {
    if (EventDispatcher* dispatcher = Helper::GetEventDispatcher()) {
        dispatcher->Register(EventType::Logic, this);
        dispatcher->Register(EventType::UserInterface, this);
    }
}

TabPanel::~TabPanel() {
    if (EventDispatcher* dispatcher = Helper::GetEventDispatcher()) dispatcher->UnregisterAll(this);
    mTabButtonItems.clear();
}

void TabPanel::CreateChildren() {
    mToolTip.Create(this, ui::TTS_ALWAYSTIP);
    mToolTip.Activate(true);
    mToolTip.SetDelayTime(kToolTipDelay);
}

void TabPanel::DestroyChildren() {
    if (mToolTip.GetSafeHwnd()) mToolTip.DestroyWindow();
}

bool TabPanel::PreTranslateMessage(win::MSG* msg) {
    // The tooltip has to see mouse messages before they are dispatched to the buttons; returning
    // false lets normal dispatch go on.
    if (mToolTip.GetSafeHwnd()) mToolTip.RelayEvent(msg);
    return false;
}

void TabPanel::AddTabButton(const std::string& caption, int32_t usingType, int32_t selectedSkinId,
                            int32_t normalSkinId) {
    // The index comes from the tabs already stored, so a tab that could not be made leaves no
    // hole: the next one takes its place in the column.
    const auto index = static_cast<int32_t>(mTabButtonItems.size());
    if (auto item = CreateTabButtonItem(caption, index, usingType, selectedSkinId, normalSkinId)) {
        mTabButtonItems.push_back(std::move(item));
    }
}

std::unique_ptr<TabButtonItem> TabPanel::CreateTabButtonItem(const std::string& caption, int32_t index,
                                                             int32_t usingType, int32_t selectedSkinId,
                                                             int32_t normalSkinId) {
    auto item = std::make_unique<TabButtonItem>();
    const win::RECT size = gLayout.TAB_BUTTON_RECT;
    const win::POINT gap = gLayout.TAB_BUTTON_GAP;
    // gap.x is the left margin and gap.y the distance from one top edge to the next, not the space
    // between buttons. With a gap of (5, 40) and a button of 100 by 30, index 2 gets left 5, top
    // 80, right 105, bottom 110.
    const win::RECT rect{gap.x, index * gap.y, gap.x + size.Width(), index * gap.y + size.Height()};
    for (auto [button, skinId] : {std::pair{&item->mSelectedButton, selectedSkinId},
                                  std::pair{&item->mNormalButton, normalSkinId}}) {
        *button = std::make_unique<CursorButton>();
        if (!WndMethod::CreateButton(**button, rect, this, NextButtonId(), 0, skinId, false, win::WS_CHILD)) {
            TV_LOG_ERROR("fail");
            // Leaving here destroys the item and with it any button already made, so a tab never
            // exists with only one look.
            return nullptr;
        }
        (*button)->mSkinId = skinId;
        if (mToolTip.GetSafeHwnd()) mToolTip.AddTool(button->get(), caption);
    }
    item->mCaption = caption;
    item->mUsingType = usingType;
    return item;
}

void TabPanel::ShowButton(TabButtonItem* item, bool selected) {
    if (!item) {
        TV_LOG_ERROR("tabButtonItem is null ");
        return;
    }
    item->mSelectedButton->ShowWindow(selected ? win::SW_SHOWNORMAL : win::SW_HIDE);
    item->mNormalButton->ShowWindow(selected ? win::SW_HIDE : win::SW_SHOWNORMAL);
}

void TabPanel::SelectTab(int32_t usingType) {
    bool found = false;
    for (const auto& item : mTabButtonItems) {
        const bool selected = item->mUsingType == usingType;
        ShowButton(item.get(), selected);
        found = found || selected;
    }
    // For an unknown kind the loop has already put every tab in its normal look; mCurrentType
    // stays as it was and no event is queued.
    if (!found) {
        TV_ASSERT(0 && "there are sth wrong");
        return;
    }
    mCurrentType = usingType;
    Event* event = Event::Acquire();
    event->SetType(EventType::UserInterface);
    event->SetCode(UEC::SelectTab);
    // The event carries the address of mCurrentType, not a copy. If another tab is selected before
    // delivery, the handler reads the newer kind, and the panel must still exist at that time.
    event->SetUserData(&mCurrentType);
    Helper::QueueEvent(event);
    win::RedrawWindow(GetSafeHwnd(), nullptr, win::RDW_INVALIDATE | win::RDW_UPDATENOW | win::RDW_ALLCHILDREN);
}

TabButtonItem* TabPanel::FindTabButtonItem(int32_t usingType) {
    for (const auto& item : mTabButtonItems) {
        if (item->mUsingType == usingType) return item.get();
    }
    TV_ASSERT(0);
    return nullptr;
}

std::string TabPanel::GetCaption(int32_t usingType) const {
    for (const auto& item : mTabButtonItems) {
        if (item->mUsingType == usingType) return item->mCaption;
    }
    return std::string();
}

bool TabPanel::ConfirmChangeTab(int32_t usingType) {
    // Stays false when no handler answers, so the tab then changes without a question.
    bool unsaved = false;
    Helper::SendEvent(EventType::UserInterface, UEC::NeedConfirChangeUsingTab, &unsaved);
    if (!unsaved) return false;
    TabButtonItem* current = FindTabButtonItem(mCurrentType);
    Event* held = Event::Acquire();
    held->SetType(EventType::UserInterface);
    held->SetCode(UEC::ConfirmChangeUsingTab);
    // Here the kind travels by value, unlike in SelectTab, because mCurrentType must keep naming
    // the old tab until the user agrees.
    held->SetUserData(usingType);
    ConfirmBox::ShowSwitchTab(current ? current->mCaption : std::string(), held);
    return true;
}

bool TabPanel::OnCommand(win::WPARAM wParam, win::LPARAM lParam) {
    // The low word of wParam is the control id; either look of a tab matches, so it does not
    // matter which of the two is visible.
    const auto id = static_cast<int32_t>(wParam & 0xFFFF);
    int32_t type = -1;
    for (const auto& item : mTabButtonItems) {
        if (item->mSelectedButton->GetDlgCtrlID() == id || item->mNormalButton->GetDlgCtrlID() == id) {
            type = item->mUsingType;
            break;
        }
    }
    TV_ASSERT(type != -1);
    if (type == -1) return PanelWnd::OnCommand(wParam, lParam);
    // Starts as true, so the change goes ahead unless a handler objects.
    bool change = true;
    Helper::SendEvent(EventType::UserInterface, UEC::NeedChangeUsingTab, &type, &change);
    if (change) {
        if (!ConfirmChangeTab(type)) SelectTab(type);
        return true;
    }
    // No change is wanted: the click only raises the studio and, when a category kind is pending,
    // selects that kind again. Zero means none is pending.
    if (const win::HWND studio = GetParent()) TavlinWnd::ShowOnTop(studio);
    int32_t categoryType = 0;
    Helper::SendEvent(EventType::Logic, LEC::GetNeedSelectCategoryType, &categoryType);
    if (categoryType != 0) {
        Helper::SendEvent(EventType::Logic, LEC::DefaultSelectCategoryType,
                          static_cast<CategoryType::Enum>(categoryType));
    }
    return PanelWnd::OnCommand(wParam, lParam);
}

void TabPanel::OnSelectTab(Event* event) {
    const int32_t* typeId = PointerParam<int32_t>(event->GetUserData());
    if (!typeId) {
        TV_LOG_ERROR("typeId is null ");
        return;
    }
    for (const auto& item : mTabButtonItems) {
        if (item->mUsingType == *typeId) {
            // With only the id in wParam the notification code is 0, which is BN_CLICKED.
            // SendMessage returns after OnCommand has run, so the request is fully handled here,
            // including any question about unsaved work.
            SendMessage(win::WM_COMMAND, static_cast<win::WPARAM>(item->mSelectedButton->GetDlgCtrlID()));
            return;
        }
    }
    TV_LOG_ERROR("event error *typeId=" << *typeId);
}

void TabPanel::Handle(Event* event) {
    if (event->GetType() == EventType::Logic && event->GetCode() == LEC::SelectTab) {
        TV_LOG_EVENT_BEGIN(LEC::SelectTab);
        OnSelectTab(event);
        TV_LOG_EVENT_END(LEC::SelectTab);
    } else if (event->GetType() == EventType::UserInterface && event->GetCode() == UEC::ConfirmChangeUsingTab) {
        TV_LOG_EVENT_BEGIN(UEC::ConfirmChangeUsingTab);
        int32_t type = 0;
        // Calls SelectTab directly: going through OnCommand would find the work still unsaved and
        // open the confirm box again.
        if (event->GetUserData().Get(type)) SelectTab(type);
        TV_LOG_EVENT_END(UEC::ConfirmChangeUsingTab);
    }
}

}  // namespace tavlin

/*
 * Shows the position in a paged list and turns clicks, or a typed number, into page requests. User
 * input goes from OnCommand or the edit's Enter key to GoToPage, which checks the page, disables
 * the panel, starts a timeout task and dispatches UEC::SelectPage. The page held here does not
 * change at that point: the next list event reaches UpdateButton through Handle, and it stores the
 * new page and count, enables the panel and redraws. If no such event comes, Execute only enables
 * the panel again. Pages are 0-based inside and 1-based in the text and the edit.
 */
#include "library/client/studio/window/PageButtonPanel.h"

#include <algorithm>

#include <boost/format.hpp>

#include "library/client/net/NetworkEvent.h"
#include "library/client/ui/WndMethod.h"
#include "library/common/ClientOptions.h"
#include "library/common/Event.h"
#include "library/common/EventDispatcher.h"
#include "library/common/Helper.h"
#include "library/common/LEC.h"
#include "library/common/LayoutKeys.h"
#include "library/common/PerformanceMonitor.h"
#include "library/common/UEC.h"
#include "platform/ui/Constants.h"
#include "platform/ui/ControlConstants.h"
#include "platform/win/Constants.h"
#include "platform/win/Window.h"

namespace tavlin {

namespace {

constexpr win::UINT kNoId = 0xFFFF;
constexpr int32_t kPageTextStringId = 212;
constexpr int32_t kGoLabelStringId = 213;
constexpr int32_t kFontFaceStringId = 194;
// In tenths of a point, as CreatePointFont takes it, so 90 is a 9 point font.
constexpr int32_t kFontTenths = 90;
constexpr int32_t kPageTextSkinId = 29;
constexpr int32_t kEditFrameSkinType = 215;
constexpr int32_t kEditFrameSkinId = 123;
constexpr int32_t kEditBackgroundSkinId = 35;
constexpr int32_t kEditTextSkinId = 94;
constexpr int32_t kGoLabelSkinId = 30;
constexpr int32_t kEditMargin = 2;

// The value of a typed page; -1 for an empty or unreadable text.
int32_t TypedPage(const std::string& text) {
    // Nine digits at most keep the result within int32_t: 999999999 still fits. Callers subtract 1
    // to get a 0-based page, so an empty text ends as -1 and an unreadable one as -2, and GoToPage
    // turns both down.
    if (text.empty() || text.size() > 9) return text.empty() ? 0 : -1;
    int32_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return -1;
        value = value * 10 + (c - '0');
    }
    return value;
}

}  // namespace

// Enter is taken here, before the edit gets the key, and returning true ends its handling. Every
// other message goes on to SkinEdit.
bool PageNumEdit::PreTranslateMessage(win::MSG* msg) {
    if (msg->message == win::WM_KEYDOWN && msg->wParam == win::VK_RETURN && msg->hwnd == GetSafeHwnd()) {
        if (mOwner) mOwner->GoToPage(TypedPage(GetWindowText()) - 1);
        return true;
    }
    return SkinEdit::PreTranslateMessage(msg);
}

// Registration starts with the object and not with its window, so list events can come before
// CreateChildren or after DestroyChildren. That is why the methods they reach test GetSafeHwnd
// before touching a window.
PageButtonPanel::PageButtonPanel() {
    mEdit.mOwner = this;
    if (EventDispatcher* dispatcher = Helper::GetEventDispatcher()) dispatcher->Register(EventType::Logic, this);
}

// Both the timeout task and the dispatcher were given this object's address, so both must let go
// of it before it is destroyed.
PageButtonPanel::~PageButtonPanel() {
    Helper::TerminateTask(mWaitTaskId);
    if (EventDispatcher* dispatcher = Helper::GetEventDispatcher()) dispatcher->UnregisterAll(this);
}

CursorButton& PageButtonPanel::GetButton(win::UINT id) {
    switch (id) {
        case kFirstId: return mFirst;
        case kLastId: return mLast;
        case kPrevId: return mPrev;
        case kNextId: return mNext;
        // An id that is none of the five also gets the go button.
        default: return mGo;
    }
}

void PageButtonPanel::CreateChildren() {
    struct ButtonRow {
        CursorButton* button;
        win::RECT rect;
        win::UINT id;
        int32_t skinId;
    };
    const ButtonRow buttons[] = {
        {&mFirst, gLayout.PAGE_FIRST_RECT, kFirstId, 31}, {&mLast, gLayout.PAGE_LAST_RECT, kLastId, 34},
        {&mPrev, gLayout.PAGE_PREV_RECT, kPrevId, 32},    {&mNext, gLayout.PAGE_NEXT_RECT, kNextId, 33},
        {&mGo, gLayout.PAGE_GOTO_RECT, kGoId, 36},
    };
    // The buttons start disabled, and RefreshButtons at the end of this method enables those that
    // the current page allows.
    for (const ButtonRow& row : buttons) {
        // The skin's arrows say what the buttons do: the captions would not fit their 29 pixels.
        if (WndMethod::CreateButton(*row.button, row.rect, this, row.id, 0, 0, true,
                                    win::WS_CHILD | win::WS_VISIBLE | win::WS_DISABLED)) {
            WndMethod::SkinButton(row.button->GetSafeHwnd(), row.skinId);
        }
    }
    mFont.CreatePointFont(kFontTenths, Helper::LoadResourceString(kFontFaceStringId));
    // The controls are sent the address of the mFont member, not a copy of the font.
    const win::WPARAM font = reinterpret_cast<win::WPARAM>(&mFont);
    if (mPageText.Create(std::string(), win::WS_CHILD | win::WS_VISIBLE, gLayout.PAGE_PAGENUM_RECT, this, kNoId)) {
        WndMethod::SkinControl(mPageText.GetSafeHwnd(), kPageTextSkinId);
        mPageText.SendMessage(ui::WM_SETFONT, font, 1);
    }
    const win::RECT frame = gLayout.PAGE_EDIT_RECT;
    if (mEditFrame.Create(std::string(), win::WS_CHILD | win::WS_VISIBLE, frame, this, kNoId)) {
        WndMethod::SkinWindow(mEditFrame.GetSafeHwnd(), kEditFrameSkinType, kEditFrameSkinId);
    }
    // One pixel is left free on each side so that the frame shows around the edit: a frame from 10
    // to 50 gives an edit from 11 to 49.
    const win::RECT inner{frame.left + 1, frame.top + 1, frame.right - 1, frame.bottom - 1};
    if (mEdit.Create(win::WS_CHILD | win::WS_VISIBLE | win::WS_TABSTOP | ui::ES_NUMBER | ui::ES_AUTOHSCROLL, inner,
                     this, kEditId, kEditBackgroundSkinId, kEditTextSkinId)) {
        mEdit.SetMargins(kEditMargin, kEditMargin);
        mEdit.SendMessage(ui::WM_SETFONT, font, 1);
        // The frame lies right behind the edit.
        win::SetWindowPos(mEditFrame.GetSafeHwnd(), mEdit.GetSafeHwnd(), 0, 0, 0, 0,
                          win::SWP_NOMOVE | win::SWP_NOSIZE | win::SWP_NOACTIVATE);
    }
    // The label's rectangle reaches under the last button: its words keep to the right, and it lies
    // below the buttons.
    if (mGoLabel.Create(Helper::LoadResourceString(kGoLabelStringId), win::WS_CHILD | win::WS_VISIBLE | ui::SS_RIGHT,
                        gLayout.PAGE_GOTO_STATIC_RECT, this, kNoId)) {
        WndMethod::SkinControl(mGoLabel.GetSafeHwnd(), kGoLabelSkinId);
        win::SetWindowPos(mGoLabel.GetSafeHwnd(), win::HWND_BOTTOM, 0, 0, 0, 0,
                          win::SWP_NOMOVE | win::SWP_NOSIZE | win::SWP_NOACTIVATE);
    }
    // The page and count may have been set by a list event before the children existed, so they
    // are drawn now.
    RefreshButtons();
}

void PageButtonPanel::DestroyChildren() {
    EndWait();
    for (ui::Wnd* child : std::initializer_list<ui::Wnd*>{&mFirst, &mLast, &mPrev, &mNext, &mGo, &mPageText, &mEdit,
                                                         &mEditFrame, &mGoLabel}) {
        if (child->GetSafeHwnd()) child->DestroyWindow();
    }
}

void PageButtonPanel::Handle(Event* event) {
    if (event->GetType() != EventType::Logic) return;
    const int32_t code = event->GetCode();
    // Every code from UpdateScriptList to UpdateExpressionList counts as a list event, so this
    // test depends on the order of the LEC values.
    if (code < LEC::UpdateScriptList || code > LEC::UpdateExpressionList) return;
    UpdateButton(event);
}

void PageButtonPanel::UpdateButton(Event* event) {
    TV_PROFILE();
    // The wait ends and the panel is enabled before the payload is checked, so an event with a
    // missing pointer still unlocks it and leaves the old page and count in place.
    EndWait();
    if (GetSafeHwnd()) EnableWindow(true);
    const int32_t* pageNum = PointerParam<int32_t>(event->GetPayload3());
    if (!pageNum) {
        TV_LOG_ERROR("pageNum " << "is null ");
        return;
    }
    const int32_t* page = PointerParam<int32_t>(event->GetPayload2());
    if (!page) {
        TV_LOG_ERROR("page " << "is null ");
        return;
    }
    mPageNum = std::max(*pageNum, 0);
    // With no pages the page is -1, which the text shows as page 0 of 0. Otherwise it is forced
    // into range: page 7 of 3 becomes 2, the last one.
    mPage = mPageNum == 0 ? -1 : std::clamp(*page, 0, mPageNum - 1);
    RefreshButtons();
}

void PageButtonPanel::RefreshButtons() {
    std::string text;
    try {
        // The resource string takes two arguments, the 1-based page and then the count. If its
        // format does not match them, boost throws, the error is logged and the text is left
        // empty.
        text = (boost::format(Helper::LoadResourceString(kPageTextStringId)) % (mPage + 1) % mPageNum).str();
    } catch (const boost::io::format_error& error) {
        TV_LOG_ERROR("bad page text " << TV_NV(error.what()));
    }
    if (mPageText.GetSafeHwnd()) mPageText.SetWindowText(text);
    // With no pages, mPage is -1 and mPageNum - 1 is -1 too, so both directions are off.
    const bool forward = mPage < mPageNum - 1;
    const bool back = mPage > 0;
    for (auto [button, enable] : {std::pair{&mNext, forward}, std::pair{&mLast, forward}, std::pair{&mPrev, back},
                                  std::pair{&mFirst, back}}) {
        if (button->GetSafeHwnd()) button->EnableWindow(enable);
    }
    if (mGo.GetSafeHwnd()) mGo.EnableWindow(mEdit.GetSafeHwnd() && !mEdit.GetWindowText().empty());
}

void PageButtonPanel::GoToPage(int32_t page) {
    // The edit is cleared before the range check, so a number that is turned down disappears as
    // well.
    if (mEdit.GetSafeHwnd()) mEdit.SetWindowText(std::string());
    // With 5 pages only 0 to 4 pass, and not the current one. Callers may therefore pass mPage + 1
    // or mPageNum - 1 unchecked, even when there are no pages.
    if (page < 0 || page > mPageNum - 1 || page == mPage) return;
    if (GetSafeHwnd()) EnableWindow(false);
    // A request that gets no list must not leave the panel disabled for good.
    EndWait();
    // The task is scheduled before the event goes out: if the list arrives during the dispatch,
    // UpdateButton finds the task id and can end the wait.
    mWaitTaskId = Helper::ScheduleTimeTaskOnce(this, 0, static_cast<uint32_t>(gClientConst.PAGE_REQUEST_TIMEOUT));
    Event* event = Event::Acquire();
    event->SetType(EventType::UserInterface);
    event->SetCode(UEC::SelectPage);
    // The event carries the address of the parameter, which is valid only until this method
    // returns.
    event->SetUserData(&page);
    Helper::DispatchEvent(event);
}

int32_t PageButtonPanel::Execute(int32_t id, uint32_t, uint32_t, int32_t) {
    // Only the task of the current request may unlock the panel; another id is ignored.
    if (id != mWaitTaskId) return 0;
    mWaitTaskId = 0;
    TV_LOG_INFO("no list for the page request");
    if (GetSafeHwnd()) EnableWindow(true);
    return 0;
}

void PageButtonPanel::EndWait() { Helper::TerminateTask(mWaitTaskId); }

bool PageButtonPanel::OnCommand(win::WPARAM wParam, win::LPARAM lParam) {
    const win::UINT id = win::LOWORD(wParam);
    const win::UINT code = win::HIWORD(wParam);
    // The go button follows the edit: it is enabled while there is some text, whether or not the
    // number is a valid page.
    if (id == kEditId && code == ui::EN_CHANGE) {
        if (mGo.GetSafeHwnd()) mGo.EnableWindow(!mEdit.GetWindowText().empty());
        return true;
    }
    if (code != ui::BN_CLICKED) return PanelWnd::OnCommand(wParam, lParam);
    switch (id) {
        case kFirstId: GoToPage(0); return true;
        case kLastId: GoToPage(mPageNum - 1); return true;
        case kPrevId: GoToPage(mPage - 1); return true;
        case kNextId: GoToPage(mPage + 1); return true;
        case kGoId: {
            const std::string text = mEdit.GetWindowText();
            if (!text.empty()) GoToPage(TypedPage(text) - 1);
            return true;
        }
        default: return PanelWnd::OnCommand(wParam, lParam);
    }
}

}  // namespace tavlin

/*
 * Hosts the pet shop and pet item pages in framed windows and links page script to the window
 * around it. Navigate puts a page into a created window, and ShowLoading places the window and
 * adds it to the open list shared by its kind. A page's OnClose reaches OnCancel on the window,
 * which leaves the actual closing to the observer. CloseHtml and the destructor both take the
 * window off the list and the event dispatcher, so neither keeps a pointer to a dead window.
 * Subclasses supply the sizes, skins and page type through GetKind and NewPage.
 */
#include "library/client/desktop/PetPageWnd.h"

#include <algorithm>

#include "library/client/desktop/PetMessageItem.h"
#include "library/client/ui/WndMethod.h"
#include "library/common/Event.h"
#include "library/common/EventDispatcher.h"
#include "library/common/EventType.h"
#include "library/common/Helper.h"
#include "library/common/LayoutKeys.h"
#include "library/common/LEC.h"
#include "library/common/Logger.h"
#include "library/common/LoginStatus.h"
#include "library/common/RedirectUrl.h"
#include "platform/gdi/Region.h"
#include "platform/gdi/WindowRegion.h"
#include "platform/ui/Format.h"
#include "platform/ui/Pictures.h"
#include "platform/win/Constants.h"
#include "platform/win/Window.h"

namespace tavlin {

namespace {

constexpr uint32_t kProgramIconId = 128;
constexpr win::RECT kTitleRect{10, 9, 510, 21};

int32_t Width(const win::RECT& rect) { return rect.right - rect.left; }
int32_t Height(const win::RECT& rect) { return rect.bottom - rect.top; }

// Falls back to the raw pattern when formatting fails, so callers always get a string, possibly
// with its placeholders still in it.
std::string Format(int32_t stringId, std::initializer_list<ui::FormatArg> args) {
    const std::string pattern = Helper::LoadResourceString(stringId);
    return ui::FormatString(pattern, args).value_or(pattern);
}

}  // namespace

// ---- the pages ----

PetPageHtml::PetPageHtml() {
    using com::VarType;
    using com::Variant;
    AddExternalMethod("OnClose", {}, VarType::Empty, [this](const std::vector<Variant>&, Variant*) {
        OnClose();
        return com::S_OK;
    });
    AddExternalMethod("ShowPromptBox", {VarType::String, VarType::Int}, VarType::Empty,
                      [this](const std::vector<Variant>& args, Variant*) {
                          ShowPromptBox(args[0].String(), args[1].Int());
                          return com::S_OK;
                      });
}

// Finds the window through the page's parent handle. The result is null when that parent is not a
// PetPageWnd, so callers must check it.
PetPageWnd* PetPageHtml::GetWnd() const { return dynamic_cast<PetPageWnd*>(ui::Wnd::FromHandlePermanent(GetParent())); }

void PetPageHtml::OnClose() {
    if (PetPageWnd* wnd = GetWnd()) wnd->OnCancel();
}

void PetPageHtml::ShowPromptBox(const std::string& text, int32_t time) {
    PetPageWnd* wnd = GetWnd();
    // A negative time is raised to 0 before the cast; -1 would otherwise become 4294967295.
    Helper::ShowPromptBox(text, wnd ? wnd->GetSafeHwnd() : nullptr, false, static_cast<uint32_t>(std::max(time, 0)));
}

PetItemHtml::PetItemHtml() {
    using com::VarType;
    using com::Variant;
    // The order of these nine types must match the indexes used in the lambda and the parameters
    // of OnUsePetItem.
    AddExternalMethod("OnUsePetItem",
                      {VarType::Int, VarType::Int, VarType::Int, VarType::String, VarType::Int, VarType::Int,
                       VarType::Int, VarType::Int, VarType::String},
                      VarType::Empty, [this](const std::vector<Variant>& args, Variant*) {
                          OnUsePetItem(args[0].Int(), args[1].Int(), args[2].Int(), args[3].String(), args[4].Int(),
                                       args[5].Int(), args[6].Int(), args[7].Int(), args[8].String());
                          return com::S_OK;
                      });
}

void PetItemHtml::OnUsePetItem(int32_t messageId, int32_t extraId, int32_t userId, const std::string& extraText,
                               int32_t interPropId, int32_t pictureAnimId1, int32_t pictureAnimId2, int32_t soundId,
                               const std::string& behaveText) {
    // isReplay is not set here and keeps its default, unlike in PetUserHtml::OnReplay.
    const PetMessageItem item{.messageId = messageId, .extraId = extraId, .userId = userId, .extraText = extraText,
                              .interPropId = interPropId, .pictureAnimId1 = pictureAnimId1,
                              .pictureAnimId2 = pictureAnimId2, .soundId = soundId, .behaveText = behaveText};
    if (!PlayPetItemOnFigure(item)) TV_LOG_INFO("no figure took the item");
}

// ---- the windows ----

PetPageWnd::PetPageWnd(std::vector<PetPageWnd*>& openList)
    : HtmlDlg(kTemplateId, nullptr, false), mOpenList(openList) {}

PetPageWnd::~PetPageWnd() {
    // Needed for a window destroyed without CloseHtml. After CloseHtml the entry is already gone
    // and the erase does nothing.
    std::erase(mOpenList, this);
    if (EventDispatcher* dispatcher = Helper::GetEventDispatcher()) dispatcher->UnregisterAll(this);
}

// Must be called on a finished object, not from the base constructor, because it and OnInitDialog
// use the pure virtual GetKind.
bool PetPageWnd::Create() {
    if (!ui::Dialog::Create(kTemplateId, nullptr)) {
        TV_LOG_ERROR("create fail");
        return false;
    }
    SetWindowText(Helper::LoadResourceString(GetKind().titleStringId));
    return true;
}

bool PetPageWnd::OnInitDialog() {
    const Kind kind = GetKind();
    const win::HWND hwnd = GetSafeHwnd();
    // The window gets its final size before the client rectangle is read below, since the rounded
    // region is computed from it.
    WndMethod::ResizeTo(hwnd, Width(kind.wndRect), Height(kind.wndRect));
    HtmlDlg::OnInitDialog();
    SetIcon(ui::LoadIcon(kProgramIconId), true);
    SetIcon(ui::LoadIcon(kProgramIconId), false);
    WndMethod::CreateButton(mClose, kind.closeRect, this, kCloseId, 0, kCloseSkinId, true, 0);
    WndMethod::CreateStatic(mTitle, kTitleRect, this, 0xFFFF, 0, kTitleSkinId, win::WS_VISIBLE);
    const win::RECT client = GetClientRect();
    // The region reaches one past the client size: a client area of 400 by 300 gives the corners
    // (0, 0) and (401, 301).
    const gdi::Region region = gdi::Region::RoundRect(0, 0, Width(client) + 1, Height(client) + 1, 4, 4);
    gdi::SetWindowRgn(hwnd, &region, true);
    return true;
}

int32_t PetPageWnd::ShowLoading() {
    HtmlDlg::ShowLoading();
    // Rearms OnCancel, so a window that is shown again can report its closing again.
    mClosed = false;
    // Must run before the window joins the list. Otherwise Place would find this window as the
    // last open one and cascade it from itself.
    Place();
    mOpenList.push_back(this);
    if (EventDispatcher* dispatcher = Helper::GetEventDispatcher()) dispatcher->Register(EventType::Logic, this);
    return 0;
}

void PetPageWnd::Place() {
    const win::HWND hwnd = GetSafeHwnd();
    if (!hwnd) return;
    const win::RECT self = GetWindowRect();
    const std::vector<PetPageWnd*>& open = mOpenList;
    const win::SIZE screen = Helper::GetScreenSize();
    // With no other window of the kind open, the window is centred: 520 pixels wide on a screen of
    // 1920, its left edge is at 700.
    if (open.empty()) {
        WndMethod::MoveTo(hwnd, (screen.cx - Width(self)) / 2, (screen.cy - Height(self)) / 2);
        return;
    }
    // Shifts the last opened window's rectangle: one at (100, 80) puts this one at (110, 90).
    win::RECT next = open.back()->GetWindowRect();
    next.left += kCascade;
    next.top += kCascade;
    next.right += kCascade;
    next.bottom += kCascade;
    // Starts the cascade again at (10, 10) when the shifted rectangle would pass the right or
    // bottom edge of the screen. The zeros are not used, because only left and top are read
    // afterwards.
    if (next.right > screen.cx || next.bottom > screen.cy) next = {kCascade, kCascade, 0, 0};
    WndMethod::MoveTo(hwnd, next.left, next.top);
}

void PetPageWnd::CloseHtml() {
    HtmlDlg::CloseHtml();
    std::erase(mOpenList, this);
    if (EventDispatcher* dispatcher = Helper::GetEventDispatcher()) dispatcher->UnregisterAll(this);
}

// The new page is created before the old one is closed, so a failure leaves the current page in
// place. The failed page is deleted here, as nothing else has taken it yet.
bool PetPageWnd::Navigate(const std::string& path) {
    PetPageHtml* page = NewPage();
    if (!page->Create(GetKind().htmlRect, this, this)) {
        TV_LOG_ERROR("Create html failed");
        delete page;
        return false;
    }
    // Calls the base version on purpose: the override would also take the window off the open list
    // and unregister it from events.
    HtmlDlg::CloseHtml();
    // Set before loading starts, so that OnDocumentComplete asks the new page for its title.
    mHtmlView = page;
    page->Navigate2(Helper::MakeRedirectUrl(path));
    return true;
}

void PetPageWnd::OnCancel() {
    if (mClosed) {
        TV_LOG_ERROR("have closed");
        return;
    }
    // Set before the observer is told, so that a nested or repeated call ends at the check above
    // instead of notifying twice.
    mClosed = true;
    if (mObserver) mObserver->OnHtmlClose(this);
}

void PetPageWnd::OnSysCommand(win::UINT command, win::LPARAM lParam) {
    // Windows uses the low four bits of the command itself, so they are masked off: 0xF063 still
    // counts as SC_CLOSE, 0xF060. Returning without the base call leaves the closing to the
    // observer.
    if ((command & 0xFFF0) == win::SC_CLOSE) {
        if (mObserver) mObserver->OnHtmlClose(this);
        return;
    }
    ui::Dialog::OnSysCommand(command, lParam);
}

// Reporting the caption for points inside the window makes Windows drag it from there. The right
// and bottom edges count as outside.
win::LRESULT PetPageWnd::OnNcHitTest(win::POINT screenPoint) {
    const win::RECT rect = GetWindowRect();
    if (screenPoint.x >= rect.left && screenPoint.x < rect.right && screenPoint.y >= rect.top &&
        screenPoint.y < rect.bottom)
        return win::HTCAPTION;
    return HtmlDlg::OnNcHitTest(screenPoint);
}

void PetPageWnd::OnDestroy() {
    mClose.DestroyWindow();
    HtmlDlg::OnDestroy();
}

void PetPageWnd::Handle(Event* event) {
    if (event->GetType() != EventType::Logic || event->GetCode() != LEC::LoginStatusChange) return;
    TV_LOG_EVENT_BEGIN(LEC::LoginStatusChange);
    LoginStatus::Enum status{};
    // An event whose data yields no status, or a status other than these two, leaves the window's
    // enabled state as it was.
    if (event->GetUserData().Get(status)) {
        if (status == LoginStatus::Login) EnableWindow(true);
        if (status == LoginStatus::LinkLost) EnableWindow(false);
    }
    TV_LOG_EVENT_END(LEC::LoginStatusChange);
}

// ---- the shop ----

namespace {

// One list for the whole process, created on first use. The shop and item kinds have separate
// lists, so each cascades on its own.
std::vector<PetPageWnd*>& OpenBuyWnds() {
    static std::vector<PetPageWnd*> open;
    return open;
}

std::vector<PetPageWnd*>& OpenItemWnds() {
    static std::vector<PetPageWnd*> open;
    return open;
}

}  // namespace

PetBuyWnd::PetBuyWnd() : PetPageWnd(OpenBuyWnds()) {}

const std::vector<PetPageWnd*>& PetBuyWnd::GetOpenWnds() { return OpenBuyWnds(); }

PetPageWnd::Kind PetBuyWnd::GetKind() const {
    // The values follow the order of Kind's fields: title string, skin, then the window, page and
    // close button rectangles.
    return {418, 250, gLayout.PET_BUY_WND_RECT, gLayout.PET_BUY_HTML_RECT, gLayout.PET_BUY_CLOSE_BTN_RECT};
}

bool PetBuyWnd::NavigateHtml(int32_t id) {
    // Stored before navigating, so GetShowId gives the requested id even when Navigate fails.
    mShowId = id;
    return Navigate(Format(kUrlStringId, {id}));
}

// ---- the item window ----

PetItemWnd::PetItemWnd() : PetPageWnd(OpenItemWnds()) {}

const std::vector<PetPageWnd*>& PetItemWnd::GetOpenWnds() { return OpenItemWnds(); }

PetPageWnd::Kind PetItemWnd::GetKind() const {
    return {380, 207, gLayout.PET_ITEM_WND_RECT, gLayout.PET_ITEM_HTML_RECT, gLayout.PET_ITEM_CLOSE_BTN_RECT};
}

bool PetItemWnd::NavigateHtml(int32_t userId, int32_t actionType, int32_t category, bool own) {
    mUserId = userId;
    mActionType = actionType;
    mCategory = category;
    mOwn = own;
    return Navigate(Format(kUrlStringId, {userId, actionType, category, own ? 1 : 0}));
}

// Compares with the last request, whether or not its page loaded. Before the first request the
// fields are zero and false, so a query with those values matches.
bool PetItemWnd::IsShowing(int32_t userId, int32_t actionType, int32_t category, bool own) const {
    return mUserId == userId && mActionType == actionType && mCategory == category && mOwn == own;
}

void PetItemWnd::OnDocumentComplete(const std::string& url) {
    if (mHtmlView) {
        com::Variant title;
        // If the call fails or returns an empty value, both titles stay as they were. The base
        // handler below runs in either case.
        if (mHtmlView->CallJScript("getItemTitle", true, &title) && !title.IsEmpty()) {
            const std::string text = title.ToText();
            SetWindowText(text);
            mTitle.SetWindowText(text);
        }
    }
    HtmlDlg::OnDocumentComplete(url);
}

}  // namespace tavlin

/*
 * Shows one pet message as a web page in a small layered window and animates that window through
 * fade-in, hold and fade-out. A use runs ShowLoading, NavigateHtml, FadeIn and finally CloseHtml;
 * the page calls back through its external methods to close the window or send a reply. FadeIn
 * builds the movement and schedules a frame task, whose Execute advances the current movement
 * state by the elapsed time. When no state is left, Execute ends the task and tells the observer,
 * which may then recycle the window.
 */
#include "library/client/desktop/PetMessageWnd.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "library/client/desktop/MovementWndStateBuilder.h"
#include "library/client/session/MainWnd.h"
#include "library/client/ui/WndMethod.h"
#include "library/common/ClientClock.h"
#include "library/common/ConfigInstance.h"
#include "library/common/EventType.h"
#include "library/common/Helper.h"
#include "library/common/Logger.h"
#include "library/common/RedirectUrl.h"
#include "library/common/UEC.h"
#include "platform/ui/Format.h"
#include "platform/sys/AtomicFile.h"
#include "platform/ui/RuntimeClass.h"
#include "platform/win/Constants.h"
#include "platform/win/Window.h"

namespace tavlin {

namespace {

// In client coordinates of the 242 by 102 window: the text starts 3 pixels below the page's bottom
// edge at 80 and ends at 240, level with the page's right edge.
constexpr win::RECT kCountRect{138, 83, 240, 98};

uint32_t Now() {
    ClientClock* clock = Helper::GetClock();
    return clock ? clock->GetCurrentTime() : 0;
}

#ifdef TAVLIN_TEST_BUILD
// The local page the option "ClientTest" shows instead of a message: a close button and a reply
// with fixed sample values. It is written under the program folder, whose pages may call the
// window's methods; empty when it cannot be written.
std::string WriteClientTestPage(int32_t messageId) {
    const std::string folder = ConfigInstance::GetInstance()->GetAppDirectory() + "debug";
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    const std::string path = folder + "/pet_message.html";
    const std::string html =
        "<html><head><meta charset=\"utf-8\"><title>pet message test</title></head><body>\n"
        "<p>pet message " + std::to_string(messageId) + "</p>\n"
        "<button id=\"close\" onclick=\"window.external.OnClose()\">close</button>\n"
        "<button id=\"reply\" onclick=\"window.external.OnReplyPetItem(1, 2, 'test', 3, 4, 5, 6, 'hello')\">"
        "reply</button>\n</body></html>\n";
    sys::AtomicFile file(path, 0644);
    if (!file.IsOpen() || !file.Write(html.data(), html.size()) || !file.Commit()) {
        TV_LOG_ERROR("cannot write the test page " << path);
        return {};
    }
    return "file://" + path;
}
#endif

}  // namespace

// ---- the page ----

PetMessageHtml::PetMessageHtml() {
    using com::VarType;
    using com::Variant;
    // Each handler reads its arguments by position, so a declared type list and the indices used
    // in its handler must change together.
    AddExternalMethod("OnClose", {}, VarType::Empty, [this](const std::vector<Variant>&, Variant*) {
        OnClose();
        return com::S_OK;
    });
    AddExternalMethod("OnShowPetItem", {VarType::Int, VarType::Int, VarType::Int}, VarType::Empty,
                      [this](const std::vector<Variant>& args, Variant*) {
                          OnShowPetItem(args[0].Int(), args[1].Int(), args[2].Int());
                          return com::S_OK;
                      });
    AddExternalMethod("OnReplyPetItem",
                      {VarType::Int, VarType::Int, VarType::String, VarType::Int, VarType::Int, VarType::Int,
                       VarType::Int, VarType::String},
                      VarType::Empty, [this](const std::vector<Variant>& args, Variant*) {
                          OnReplyPetItem(args[0].Int(), args[1].Int(), args[2].String(), args[3].Int(),
                                         args[4].Int(), args[5].Int(), args[6].Int(), args[7].String());
                          return com::S_OK;
                      });
}

void PetMessageHtml::RegisterRuntimeClass() {
    ui::RegisterRuntimeClass("PetMessageHtml", [] { return std::make_unique<PetMessageHtml>(); });
}

// Null when the parent is not a PetMessageWnd, so callers check the result.
PetMessageWnd* PetMessageHtml::GetWnd() const { return dynamic_cast<PetMessageWnd*>(ui::Wnd::FromHandlePermanent(GetParent())); }

void PetMessageHtml::OnClose() {
    TV_LOG_DEBUG("Start");
    if (PetMessageWnd* wnd = GetWnd()) wnd->FadeOut();
    TV_LOG_DEBUG("End");
}

void PetMessageHtml::OnShowPetItem(int32_t userId, int32_t actionType, int32_t category) {
    // The event carries addresses of parameters and of this local, valid only until the method
    // returns; a handler that keeps the values must copy them.
    std::pair<int32_t, int32_t> kind{category, 0};
    Helper::SendEvent(EventType::UserInterface, UEC::ShowPetItem, &userId, &actionType, &kind);
}

void PetMessageHtml::OnReplyPetItem(int32_t extraId, int32_t userId, const std::string& extraText,
                                    int32_t interPropId, int32_t pictureAnimId1, int32_t pictureAnimId2,
                                    int32_t soundId, const std::string& behaveText) {
    PetMessageWnd* wnd = GetWnd();
    if (!wnd || wnd->IsReplied()) return;
    PetMessageItem item{.extraId = extraId, .userId = userId, .extraText = extraText, .interPropId = interPropId,
                        .pictureAnimId1 = pictureAnimId1, .pictureAnimId2 = pictureAnimId2, .soundId = soundId,
                        .behaveText = behaveText};
    // Set before the event goes out, so a second reply arriving while the first is being handled
    // is dropped as well. ShowLoading clears it for the next use.
    wnd->SetReplied(true);
    Helper::SendEvent(EventType::UserInterface, UEC::PetMessageReply, &item);
}

// ---- the window ----

PetMessageWnd::PetMessageWnd(ui::Wnd* parent) : HtmlDlg(kTemplateId, parent, false) {}

// The task was scheduled with this window as its target, so it must not outlive it.
PetMessageWnd::~PetMessageWnd() { Helper::TerminateTask(mTaskId); }

bool PetMessageWnd::Create() {
    if (!ui::Dialog::Create(kTemplateId, Helper::GetMainWnd())) {
        TV_LOG_ERROR("create fail");
        return false;
    }
    return true;
}

bool PetMessageWnd::OnInitDialog() {
    const win::HWND hwnd = GetSafeHwnd();
    WndMethod::ResizeTo(hwnd, kClientWidth, kClientHeight);
    HtmlDlg::OnInitDialog();
    // The call toggles the style, so it is made only when the style is missing; otherwise it would
    // remove the layering that SetAlpha depends on.
    if (!(win::GetWindowLongPtr(hwnd, win::GWL_EXSTYLE) & win::WS_EX_LAYERED)) WndMethod::ToggleLayered(hwnd);
    WndMethod::CreateStatic(mCountText, kCountRect, this, 0xFFFF, 0, kCountSkinId, win::WS_VISIBLE);
    return true;
}

int32_t PetMessageWnd::ShowLoading() {
    mReplied = false;
    // 99999999 ms is nearly 28 hours, in effect no limit until SetHoldingTime gives a real one.
    mHoldingTime = kLoadingHoldTime;
    mNow = mLast = Now();
    return 0;
}

void PetMessageWnd::CloseHtml() {
    mObserver = nullptr;
    mItem.reset();
    Helper::TerminateTask(mTaskId);
    mMovement.reset();
    HtmlDlg::CloseHtml();
}

// The bottom is fixed instead of following the client height, which leaves the strip below for the
// count. A client area of 242 by 102 gives 2, 2, 240, 80.
win::RECT PetMessageWnd::PageRect() const {
    const win::RECT client = GetClientRect();
    return win::RECT{client.left + kPageInset, client.top + kPageInset, client.right - kPageInset, kPageBottom};
}

bool PetMessageWnd::NavigateHtml(int32_t messageId) {
    auto* page = new PetMessageHtml();
    // The new page is created before the old one is given up, so on failure the current use stays
    // as it was and only the new object is deleted.
    if (!page->Create(PageRect(), this, this)) {
        TV_LOG_ERROR("Create html failed");
        delete page;
        return false;
    }
    const std::string pattern = Helper::LoadResourceString(kUrlStringId);
    // A pattern that cannot be formatted is used unchanged.
    const std::string path = ui::FormatString(pattern, {messageId}).value_or(pattern);
    std::string address = Helper::MakeRedirectUrl(path);
#ifdef TAVLIN_TEST_BUILD
    if (gSysCfg->GetBool("DebugOption", "ClientTest", false)) {
        if (std::string local = WriteClientTestPage(messageId); !local.empty()) address = std::move(local);
    }
#endif
    page->Navigate2(address);
    // This also drops the observer, the item and any movement, so those must be set after
    // NavigateHtml, not before. It has to come before mHtmlView takes the new page, or it would
    // close that one.
    CloseHtml();
    mHtmlView = page;
    return true;
}

void PetMessageWnd::SetMessageCount(int32_t count) {
    if (!mCountText.GetSafeHwnd()) return;
    if (count != 0) {
        const std::string pattern = Helper::LoadResourceString(kCountStringId);
        mCountText.SetWindowText(ui::FormatString(pattern, {count}).value_or(pattern));
        // Shown without activation, so a changed count does not take the focus from the user's
        // window.
        if (!IsCountShown()) mCountText.ShowWindow(win::SW_SHOWNOACTIVATE);
    } else if (IsCountShown()) {
        mCountText.ShowWindow(win::SW_HIDE);
    }
}

std::string PetMessageWnd::GetCountText() const { return mCountText.GetWindowText(); }

// The text's own visibility, whether or not the window shows.
bool PetMessageWnd::IsCountShown() const {
    const win::HWND hwnd = mCountText.GetSafeHwnd();
    return hwnd && (win::GetWindowLongPtr(hwnd, win::GWL_STYLE) & win::WS_VISIBLE);
}

// Starts the animation afresh, replacing a movement and task still running. Alpha goes to 0 before
// the window is shown, so it does not flash up opaque, and both times are reset so that the first
// step does not include time spent before the fade-in.
void PetMessageWnd::FadeIn() {
    mMovement = std::make_unique<MovementWndStateBuilder>(this);
    mMovement->BuildForPetMessageWnd();
    Helper::TerminateTask(mTaskId);
    mTaskId = Helper::ScheduleFrameTask(this, 0, 1);
    SetAlpha(0);
    ShowWindow(win::SW_SHOWNOACTIVATE);
    WndMethod::SetTopmost(GetSafeHwnd(), true, false);
    mNow = mLast = Now();
    mMovement->JumpToFadeIn();
    mMovement->SetHoldingTime(mHoldingTime);
}

void PetMessageWnd::SetHoldingTime(int32_t ms) {
    if (!mMovement) {
        // Kept for FadeIn to hand over. Once a movement exists, the new time goes to it alone and
        // mHoldingTime keeps its earlier value.
        mHoldingTime = ms;
        return;
    }
    TV_LOG_DEBUG("hold time " + std::to_string(ms));
    mMovement->SetHoldingTime(ms);
    mMovement->ResetHolding();
}

// Only switches the movement's state; the window fades over the following frames, and the observer
// hears of the end from Execute.
void PetMessageWnd::FadeOut() {
    if (mMovement) mMovement->JumpToFadeOut();
}

void PetMessageWnd::SetAlpha(float percent) {
    // The percentage must lie within 0 to 100: 50 gives 127 and 100 gives 255, but 110 gives 280,
    // which the mask turns into 24. Because the fraction is cut off, GetAlpha returns about 49.8
    // after 50 was set.
    const auto alpha = static_cast<uint8_t>(static_cast<int32_t>(percent * 255 / 100) & 0xFF);
    mAlphaByte = alpha;
    win::SetLayeredWindowAttributes(GetSafeHwnd(), 0, alpha, win::LWA_ALPHA);
}

float PetMessageWnd::GetAlpha() { return mAlphaByte / 255.0f * 100; }

void PetMessageWnd::MoveTo(win::POINT point) { WndMethod::MoveTo(GetSafeHwnd(), point.x, point.y); }

win::POINT PetMessageWnd::GetPosition() {
    const win::RECT rect = GetWindowRect();
    return {rect.left, rect.top};
}

int32_t PetMessageWnd::Execute(int32_t id, uint32_t time, uint32_t, int32_t) {
    // Ignores a call for a task that is no longer the window's current one, or one that comes
    // after CloseHtml dropped the movement.
    if (id == 0 || id != mTaskId || !mMovement) return 0;
    mNow = time;
    if (MovementWndState* state = mMovement->GetCurrentState()) {
        state->Update(mNow - mLast);
    } else {
        // The task ends before the notice, so the close is not reported again on the next frame.
        // Returning straight after it keeps this method from touching members of a window that may
        // have been recycled.
        Helper::TerminateTask(mTaskId);
        if (mObserver) mObserver->OnHtmlClose(this);  // may recycle this window
        return 0;
    }
    mLast = mNow;
    return 0;
}

void PetMessageWnd::OnSysCommand(win::UINT command, win::LPARAM lParam) {
    // Windows uses the low four bits of the command internally, so they are masked off before
    // comparing. Without a movement there is nothing to fade, and the base handles the close.
    if ((command & 0xFFF0) == win::SC_CLOSE && mMovement) {
        FadeOut();
        return;
    }
    HtmlDlg::OnSysCommand(command, lParam);
}

void PetMessageWnd::OnDestroy() {
    mCountText.DestroyWindow();
    HtmlDlg::OnDestroy();
}

}  // namespace tavlin

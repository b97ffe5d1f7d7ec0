/*
 * Runs one invitation from the moment it is shown until it is answered, runs out or is withdrawn.
 * ShowInvitation stores the request, restarts the countdown and sets mPending. Accepting, refusing
 * and timing out all end in Finish, which replies only while mPending is set, stops the timer and
 * gives the dialog back to the manager's pool. The object is reused for later invitations, so the
 * stored ids and mPending describe only the invitation shown last.
 */
#include "library/client/chat/QueryChatDlg.h"

#include <utility>

#include "library/client/chat/QueryChatBoxes.h"
#include "library/client/chat/QueryChatManager.h"
#include "library/client/net/PresenceRequests.h"
#include "library/client/net/PresenceResponses.h"
#include "library/client/session/MainWnd.h"
#include "library/client/ui/WndMethod.h"
#include "library/common/EventType.h"
#include "library/common/Helper.h"
#include "library/common/LayoutKeys.h"
#include "library/common/LEC.h"
#include "library/common/Logger.h"
#include "platform/ui/Format.h"
#include "platform/win/Constants.h"
#include "platform/win/Window.h"

namespace tavlin {

namespace {

constexpr int32_t kTitleStringId = 128;
constexpr int32_t kFaceStringId = 194;
constexpr int32_t kFontPointTenths = 85;
constexpr int32_t kWindowSkinId = 80;
constexpr int32_t kBackgroundSkinId = 81;
constexpr int32_t kButtonSkinId = 96;
constexpr int32_t kNameSkinId = 165;
constexpr int32_t kInfoSkinId = 29;
constexpr int32_t kCountdownSkinId = 166;
constexpr uint32_t kSecond = 1000;

void Place(ui::Wnd& control, const win::RECT& rect) {
    if (control.GetSafeHwnd()) control.MoveWindow(rect);
}

}  // namespace

// The timer was scheduled with `this` as its task, so it must end before the object does.
QueryChatDlg::~QueryChatDlg() { Helper::TerminateTask(mTimerTaskId); }

// Null without a manager and also when the manager has no dialog to give; the invitation hook then
// counts the request as missed.
QueryChatDlg* QueryChatDlg::FindOrCreate(int32_t inviterId, win::HWND) {
    QueryChatManager* manager = Helper::GetQueryChatManager();
    if (!manager) {
        TV_LOG_ERROR("queryChatManager is null ");
        return nullptr;
    }
    return manager->GetQueryChatDlg(inviterId);
}

// On false the pool drops the new object and its Get returns null.
bool QueryChatDlg::CreatePooled() {
    if (Create(kTemplateId, Helper::GetMainWnd())) return true;
    TV_LOG_ERROR("create QueryChatDlg failed");
    return false;
}

bool QueryChatDlg::OnInitDialog() {
    const bool result = ui::Dialog::OnInitDialog();
    SetWindowText(Helper::LoadResourceString(kTitleStringId));
    mFont.CreatePointFont(kFontPointTenths, Helper::LoadResourceString(kFaceStringId));
    struct Item {
        ui::Wnd& control;
        int id;
        win::RECT rect;
    };
    // Left, top, right and bottom inside the dialog: the accept button is 224 - 144 = 80 wide and
    // 125 - 105 = 20 high.
    const Item items[] = {
        {mAccept, ui::IDOK, {144, 105, 224, 125}}, {mRefuse, ui::IDCANCEL, {267, 105, 347, 125}},
        {mName, kNameId, {70, 29, 330, 48}},       {mInfo, kInfoId, {70, 49, 310, 68}},
        {mCountdownText, kCountdownId, {320, 49, 370, 68}},
    };
    for (const Item& item : items) {
        if (!item.control.SubclassDlgItem(item.id, this)) continue;
        // The message carries the address of mFont, not a handle, so the font has to be a member
        // that lives as long as the controls.
        item.control.SendMessage(ui::WM_SETFONT, reinterpret_cast<win::WPARAM>(&mFont), 1);
        Place(item.control, item.rect);
    }
    WndMethod::SkinButton(mAccept.GetSafeHwnd(), kButtonSkinId);
    WndMethod::SkinButton(mRefuse.GetSafeHwnd(), kButtonSkinId);
    WndMethod::SkinControl(mName.GetSafeHwnd(), kNameSkinId);
    WndMethod::SkinControl(mInfo.GetSafeHwnd(), kInfoSkinId);
    WndMethod::SkinControl(mCountdownText.GetSafeHwnd(), kCountdownSkinId);
    WndMethod::SkinWindow(GetSafeHwnd(), WndMethod::kDialogSkinType, kWindowSkinId);
    mBackground = WndMethod::SkinBkCreate(kBackgroundSkinId);
    const win::RECT& size = gLayout.COMMON_BOX_RECT;
    // SWP_NOMOVE makes the two zeros meaningless: only the size changes here, and CenterWindow
    // needs that final size.
    win::SetWindowPos(GetSafeHwnd(), nullptr, 0, 0, size.right - size.left, size.bottom - size.top,
                      win::SWP_NOMOVE | win::SWP_NOZORDER | win::SWP_NOACTIVATE);
    CenterWindow();
    ShowWindow(win::SW_HIDE);
    return result;
}

void QueryChatDlg::ShowInvitation(const ServerQueryChatReq& request) {
    TV_LOG_FUNC();
    mCountdown = kCountdownSeconds;
    ShowCountdown();
    // Picks one of four questions from 330 on: in a room and a valid inviter room gives 330 + 0 +
    // 0 = 330, not in a room with a valid one 332, neither 333.
    const int32_t stringId =
        kFirstInfoStringId + 2 * (Helper::IsInRoom() ? 0 : 1) + (Helper::IsValidRoomId(request.roomId) ? 0 : 1);
    mInfo.SetWindowText(Helper::LoadResourceString(stringId));
    // The answers in the question's language; the template's words without the strings.
    for (auto [button, answerId] : {std::pair{&mAccept, kAcceptStringId}, std::pair{&mRefuse, kRefuseStringId}}) {
        if (const std::string text = Helper::LoadResourceString(answerId); !text.empty()) button->SetWindowText(text);
    }
    mName.SetWindowText(request.inviterName);
    mInviterId = request.inviterId;
    mQueryId = request.queryId;
    mInviterRoomId = request.roomId;
    mInviterName = request.inviterName;
    // Shown without activation, so the window the member is typing in keeps the focus.
    ShowWindow(win::SW_SHOWNOACTIVATE);
    WndMethod::SetTopmost(GetSafeHwnd(), true, false);
    mPending = true;
    // An invitation that arrives in a dialog still open finds the timer running and only restarts
    // the count, so two timers never count down together.
    if (mTimerTaskId == 0) mTimerTaskId = Helper::ScheduleTimeTask(this, 0, kSecond);
}

void QueryChatDlg::OnOK() {
    mFailed = 0;
    mResultCode = 0;
    Finish();
}

// A refusal is reported as 1 and 3, an acceptance as 0 and 0. Close takes this path too.
void QueryChatDlg::OnCancel() {
    mFailed = 1;
    mResultCode = 3;
    Finish();
}

void QueryChatDlg::Close() { OnCancel(); }

// The order matters: SendReply needs mPending still set, and the release comes last because it
// hides the dialog and makes it free for another inviter.
void QueryChatDlg::Finish() {
    SendReply();
    // Sent once: a dialog taken again starts a new invitation.
    mPending = false;
    Helper::TerminateTask(mTimerTaskId);
    if (QueryChatManager* manager = Helper::GetQueryChatManager()) manager->ReleaseQueryChatDlg(mInviterId);
}

void QueryChatDlg::SendReply() {
    if (!mPending) return;
    ClientQueryChatRsp reply{mInviterId, mFailed, mResultCode, mQueryId, mInviterRoomId, Helper::GetRoomId()};
    Helper::SendEvent(EventType::Logic, LEC::QueryChatRsp, &reply);
}

// One tick a second: 180 becomes 179 on the first, and the tick that reaches 0 ends the
// invitation.
int32_t QueryChatDlg::Execute(int32_t id, uint32_t, uint32_t, int32_t) {
    if (id != mTimerTaskId) return 0;
    --mCountdown;
    ShowCountdown();
    if (mCountdown <= 0) OnTimeout();
    return 0;
}

void QueryChatDlg::OnInviterCancelled() {
    // A withdrawal of an invitation that is not open (answered already) counts nothing.
    if (!mPending) {
        if (QueryChatManager* manager = Helper::GetQueryChatManager()) manager->ReleaseQueryChatDlg(mInviterId);
        return;
    }
    OnTimeout();
}

// mPending is cleared before Finish, so SendReply returns at once and no answer goes out for a
// missed invitation.
void QueryChatDlg::OnTimeout() {
    mPending = false;
    if (QueryChatManager* manager = Helper::GetQueryChatManager()) manager->AddMissed(mInviterId, mInviterName);
    Finish();
}

// A format string that can't be filled in shows as blank text.
void QueryChatDlg::ShowCountdown() {
    mCountdownText.SetWindowText(
        ui::FormatString(Helper::LoadResourceString(kCountdownStringId), {mCountdown}).value_or(""));
}

// The message parameter holds a pointer to a gdi::Dc. Returning true reports the background as
// erased even when there is no skin to draw.
bool QueryChatDlg::OnEraseBkgnd(win::WPARAM dc) {
    if (mBackground && dc) WndMethod::SkinBkDraw(mBackground, *reinterpret_cast<gdi::Dc*>(dc), GetClientRect());
    return true;
}

// The background id is zeroed after its release, so a late erase message draws nothing with it.
void QueryChatDlg::OnDestroy() {
    WndMethod::SkinBkRelease(mBackground);
    mBackground = 0;
    Helper::TerminateTask(mTimerTaskId);
    mInviterId = 0;
    ui::Dialog::OnDestroy();
}

}  // namespace tavlin

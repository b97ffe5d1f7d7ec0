/*
 * Runs the pooled dialogs around chat invitations: one counts the requests missed from an inviter,
 * the other waits for an invitee's answer. The invitation manager keeps them by member id, so the
 * id must be set before a box is filled and serves again to give it back. OnInitDialog dresses the
 * controls and leaves the window hidden; AddMissed or ShowWaiting shows it later, with texts
 * placed by measured width. In the waiting box the timer, the cancel button and a chat login or
 * logout all end in Stop. ResultText works without any open box.
 */
#include "library/client/chat/QueryChatBoxes.h"

#include <memory>

#include "library/client/chat/QueryChatManager.h"
#include "library/client/net/PresenceResponses.h"
#include "library/client/session/MainWnd.h"
#include "library/client/session/SessionHooks.h"
#include "library/client/session/SpriteMenuShower.h"
#include "library/client/ui/WndMethod.h"
#include "library/common/EventDispatcher.h"
#include "library/common/EventType.h"
#include "library/common/Event.h"
#include "library/common/Helper.h"
#include "library/common/LEC.h"
#include "library/common/Logger.h"
#include "library/common/UEC.h"
#include "platform/gdi/WindowDc.h"
#include "platform/ui/Format.h"
#include "platform/win/Constants.h"
#include "platform/win/Window.h"

namespace tavlin {

namespace {

constexpr int32_t kFaceStringId = 179;
constexpr int32_t kCountdownStringId = 355;
constexpr int32_t kTextSkinId = 29;
constexpr uint32_t kSecond = 1000;

// The boxes' 9-point font of string 179's face, GB2312, proof quality, normal weight.
void CreateBoxFont(gdi::Font& font) {
    // The size is in tenths of a point, so 90 means 9 points. This first font only supplies a
    // filled LogFont, whose charset, quality and weight are replaced before the real font is made.
    gdi::Font pointFont;
    pointFont.CreatePointFont(90, Helper::LoadResourceString(kFaceStringId));
    gdi::LogFont logFont;
    pointFont.GetLogFont(logFont);
    logFont.lfCharSet = gdi::GB2312_CHARSET;
    logFont.lfQuality = gdi::PROOF_QUALITY;
    logFont.lfWeight = 400;
    font.CreateFontIndirect(logFont);
}

// The single-line size of a text in the font, measured from a `limit` x `limit` rectangle.
win::SIZE TextSize(win::HWND hwnd, const gdi::Font& font, const std::string& text, int32_t limit) {
    gdi::Rect rect{0, 0, limit, limit};
    gdi::WindowDc dc(hwnd);
    dc.SelectFont(font);
    // DT_CALCRECT fits rect to the text and draws nothing. A single line can come out wider than
    // the limit, so callers with a maximum width must clamp the result themselves.
    dc.DrawText(text, rect, gdi::DT_CALCRECT | gdi::DT_SINGLELINE);
    return win::SIZE{rect.right - rect.left, rect.bottom - rect.top};
}

// The message carries the address of the Font object itself, so the font must live as long as the
// control uses it; the boxes pass their member font. The 1 asks for an immediate redraw.
void SetBoxFont(ui::Wnd& control, gdi::Font& font) {
    control.SendMessage(ui::WM_SETFONT, reinterpret_cast<win::WPARAM>(&font), 1);
}

win::RECT RectAt(int32_t x, int32_t y, win::SIZE size) { return win::RECT{x, y, x + size.cx, y + size.cy}; }

win::SIZE SizeOf(const ui::Wnd& control) {
    const win::RECT rect = control.GetWindowRect();
    return win::SIZE{rect.Width(), rect.Height()};
}

// The control's rectangle in its parent's client area.
win::RECT PlaceOf(const ui::Wnd& control, win::HWND parent) {
    // GetWindowRect gives screen coordinates, but a child is moved in its parent's coordinates.
    // Only the corner needs converting, as the size is the same in both.
    win::RECT rect = control.GetWindowRect();
    win::POINT topLeft{rect.left, rect.top};
    win::ScreenToClient(parent, &topLeft);
    return RectAt(topLeft.x, topLeft.y, win::SIZE{rect.Width(), rect.Height()});
}

void ResizeBox(ui::Dialog& box, int32_t width, int32_t height) {
    // The flags make the call ignore the null window and the zero position, so only the size
    // changes.
    win::SetWindowPos(box.GetSafeHwnd(), nullptr, 0, 0, width, height,
                      win::SWP_NOMOVE | win::SWP_NOZORDER | win::SWP_NOACTIVATE);
}

}  // namespace

// ---- the missed-request box ----

bool QueryChatHistory::CreatePooled() {
    if (Create(kTemplateId, Helper::GetMainWnd())) return true;
    TV_LOG_ERROR("create QueryChatHistory failed");
    return false;
}

bool QueryChatHistory::OnInitDialog() {
    const bool result = ui::Dialog::OnInitDialog();
    CreateBoxFont(mFont);
    struct Item {
        ui::Wnd& control;
        int id;
        int32_t x;
        int32_t y;
        int32_t skin;
    };
    // The count's x of 220 is a starting place that fits the widest name: 60 + 150 + 10. SetName
    // moves it closer for shorter names.
    const Item items[] = {{mCaption, kCaptionId, 60, 25, kTextSkinId},
                          {mName, kNameId, 60, 45, 87},
                          {mCountText, kCountId, 220, 45, kTextSkinId}};
    for (const Item& item : items) {
        // A control that cannot be attached is skipped and the others are still set up.
        if (!item.control.SubclassDlgItem(item.id, this)) continue;
        SetBoxFont(item.control, mFont);
        item.control.MoveWindow(RectAt(item.x, item.y, SizeOf(item.control)));
        WndMethod::SkinControl(item.control.GetSafeHwnd(), item.skin);
    }
    mBackground = WndMethod::SkinBkCreate(162);
    ResizeBox(*this, 260, 82);
    CenterWindow();
    ShowWindow(win::SW_HIDE);
    return result;
}

// The link command is built from mInviterId, so SetInviter has to come first.
void QueryChatHistory::SetName(const std::string& name) {
    mName.SetWindowText(name);
    win::SIZE size = TextSize(GetSafeHwnd(), mFont, name, kMaxNameWidth);
    if (size.cx > kMaxNameWidth - 1) size.cx = kMaxNameWidth;
    const win::RECT place = PlaceOf(mName, GetSafeHwnd());
    mName.MoveWindow(RectAt(place.left, place.top, size));
    // The count stands 10 pixels behind the name, which starts at 60. A name 80 pixels wide puts
    // it at 150; one of 200 pixels is cut to 150 and puts it at 220.
    mCountText.MoveWindow(RectAt(size.cx + 70, 45, SizeOf(mCountText)));
    mInviterName = name;
    mName.SetCommand(std::make_unique<HyperStaticQueryChatCmd>(mInviterId, mInviterName, this));
}

void QueryChatHistory::AddMissed() {
    ++mCount;
    const std::string text = "(" + std::to_string(mCount) + ")";
    mCountText.SetWindowText(text);
    const win::RECT place = PlaceOf(mCountText, GetSafeHwnd());
    mCountText.MoveWindow(RectAt(place.left, place.top, TextSize(GetSafeHwnd(), mFont, text, kMaxNameWidth)));
    // Shown without activation, so a missed request does not take the keyboard focus from the
    // window in use.
    ShowWindow(win::SW_SHOWNOACTIVATE);
    WndMethod::SetTopmost(GetSafeHwnd(), true, false);
}

void QueryChatHistory::Close() {
    // Reset before the box goes back, so that its next use starts again at "(1)".
    mCount = 0;
    if (QueryChatManager* manager = Helper::GetQueryChatManager()) manager->ReleaseHistory(mInviterId);
}

void QueryChatHistory::OnLButtonDown(win::UINT, win::POINT) { Close(); }

bool QueryChatHistory::OnChatOpen(int32_t inviterId) {
    PlayerInfoView* card = CallSessionHook(GetSessionHooks().playerInfo, "PlayerInfoWnd");
    // Without a card view nothing opens, and false tells the caller so.
    if (!card) return false;
    win::POINT cursor{};
    win::GetCursorPos(&cursor);
    card->ShowChatPlayerInfo(inviterId, cursor);
    return true;
}

bool QueryChatHistory::OnEraseBkgnd(win::WPARAM dc) {
    // The parameter holds the address of a gdi::Dc, not a raw device handle. Returning true even
    // when nothing was drawn keeps the default erase from running.
    if (mBackground && dc) WndMethod::SkinBkDraw(mBackground, *reinterpret_cast<gdi::Dc*>(dc), GetClientRect());
    return true;
}

void QueryChatHistory::OnDestroy() {
    // OnInitDialog creates the background anew with each window, so it is released with the
    // window.
    WndMethod::SkinBkRelease(mBackground);
    mBackground = 0;
    mInviterId = 0;
    ui::Dialog::OnDestroy();
}

// ---- the waiting box ----

QueryChatPromptBox::~QueryChatPromptBox() {
    // Covers a box destroyed while it is still waiting: the timer and the dispatcher hold its
    // address and must not call it afterwards.
    Helper::TerminateTask(mTimerTaskId);
    if (EventDispatcher* dispatcher = Helper::GetEventDispatcher()) dispatcher->UnregisterAll(this);
}

// Returns null when there is no manager, so callers have to test the result.
QueryChatPromptBox* QueryChatPromptBox::FindOrCreate(int32_t inviteeId) {
    QueryChatManager* manager = Helper::GetQueryChatManager();
    if (!manager) {
        TV_LOG_ERROR("queryChatManager is null ");
        return nullptr;
    }
    return manager->GetPromptBox(inviteeId);
}

bool QueryChatPromptBox::CreatePooled() {
    if (Create(kTemplateId, Helper::GetMainWnd())) return true;
    TV_LOG_ERROR("create QueryChatPromptBox failed");
    return false;
}

bool QueryChatPromptBox::OnInitDialog() {
    const bool result = ui::Dialog::OnInitDialog();
    CreateBoxFont(mFont);
    mBackground = WndMethod::SkinBkCreate(111);
    struct Item {
        ui::Wnd& control;
        int id;
        int32_t skin;
    };
    const Item items[] = {{mWaiting, kWaitingId, kTextSkinId},
                          {mName, kNameId, 165},
                          {mCountdownText, kCountdownId, 166},
                          {mEllipsis, kEllipsisId, kTextSkinId}};
    for (const Item& item : items) {
        if (!item.control.SubclassDlgItem(item.id, this)) continue;
        SetBoxFont(item.control, mFont);
        WndMethod::SkinControl(item.control.GetSafeHwnd(), item.skin);
    }
    if (mCancel.SubclassDlgItem(kCancelId, this)) {
        SetBoxFont(mCancel, mFont);
        mCancel.MoveWindow(RectAt(110, 30, win::SIZE{35, 17}));
        WndMethod::SkinButton(mCancel.GetSafeHwnd(), 173);
    }
    // Sized to the template's own text, because ShowWaiting puts the name directly at this
    // control's right edge.
    mWaiting.MoveWindow(RectAt(60, 15, TextSize(GetSafeHwnd(), mFont, mWaiting.GetWindowText(), 1000)));
    mCountdownText.MoveWindow(RectAt(60, 28, win::SIZE{50, 20}));
    ResizeBox(*this, 400, 60);
    ShowWindow(win::SW_HIDE);
    WndMethod::SetTopmost(GetSafeHwnd(), true, false);
    return result;
}

// Lays the line out again for each invitation, since a reused box may get a name of another
// length. The id must already be set, as Stop and the cancel button use it.
void QueryChatPromptBox::ShowWaiting(int32_t seqId, const std::string& name) {
    TV_LOG_FUNC();
    mSeqId = seqId;
    const win::HWND hwnd = GetSafeHwnd();
    const win::RECT waiting = PlaceOf(mWaiting, hwnd);
    mName.SetWindowText(name);
    const win::SIZE nameSize = TextSize(hwnd, mFont, name, 1000);
    mName.MoveWindow(RectAt(waiting.right, waiting.top, nameSize));
    const win::SIZE ellipsis = TextSize(hwnd, mFont, mEllipsis.GetWindowText(), 1000);
    // The three texts join into one line: if the waiting text ends at 160 and the name is 48 wide,
    // the name starts at 160 and the ellipsis at 208.
    mEllipsis.MoveWindow(RectAt(waiting.right + nameSize.cx, waiting.top, ellipsis));
    mCountdown = kCountdownSeconds;
    ShowCountdown();
    ShowWindow(win::SW_SHOW);
    if (EventDispatcher* dispatcher = Helper::GetEventDispatcher()) dispatcher->Register(EventType::Logic, this);
    // The test keeps a second call from starting another timer beside a running one, which would
    // make the countdown lose two seconds per second.
    if (mTimerTaskId == 0) mTimerTaskId = Helper::ScheduleTimeTask(this, 0, kSecond);
}

// The common end of the wait. The timer and the listener go first, so that neither reaches a box
// already given back; the release needs mInviteeId, which must still be set here.
void QueryChatPromptBox::Stop() {
    Helper::TerminateTask(mTimerTaskId);
    if (EventDispatcher* dispatcher = Helper::GetEventDispatcher()) dispatcher->Unregister(EventType::Logic, this);
    if (QueryChatManager* manager = Helper::GetQueryChatManager()) manager->ReleasePromptBox(mInviteeId);
}

void QueryChatPromptBox::Close() { Stop(); }

int32_t QueryChatPromptBox::Execute(int32_t id, uint32_t, uint32_t, int32_t) {
    if (id != mTimerTaskId) return 0;
    // The count starts at 180, so the first tick shows 179 and the 180th reaches 0 and ends the
    // wait; 0 itself is not displayed.
    if (--mCountdown <= 0) {
        Stop();
        Helper::ShowPromptBoxById(kGoneStringId, nullptr, false, kGoneMilliseconds);
        return 0;
    }
    ShowCountdown();
    return 0;
}

void QueryChatPromptBox::Handle(Event* event) {
    if (event->GetType() != EventType::Logic) return;
    // Entering or leaving a chat room ends the wait without a prompt. The box listens only from
    // ShowWaiting on, until Stop.
    if (event->GetCode() == LEC::LoginChat || event->GetCode() == LEC::LogoutChat) Close();
}

bool QueryChatPromptBox::OnCommand(win::WPARAM wParam, win::LPARAM lParam) {
    // The low word is the control's id and the high word its notification; everything else goes to
    // the base class.
    if (win::LOWORD(wParam) == kCancelId && win::HIWORD(wParam) == ui::BN_CLICKED) {
        OnCancelButton();
        return true;
    }
    return ui::Dialog::OnCommand(wParam, lParam);
}

void QueryChatPromptBox::OnCancelButton() {
    // The event takes pointers, so it gets copies and handlers cannot change the box's own ids. It
    // is sent before Stop, while the box is still held.
    int32_t inviteeId = mInviteeId;
    int32_t seqId = mSeqId;
    Helper::SendEvent(EventType::UserInterface, UEC::CancelQueryChat, &inviteeId, &seqId);
    Stop();
}

void QueryChatPromptBox::ShowCountdown() {
    // If the pattern cannot be formatted, the control is left blank.
    mCountdownText.SetWindowText(
        ui::FormatString(Helper::LoadResourceString(kCountdownStringId), {mCountdown}).value_or(""));
}

bool QueryChatPromptBox::OnEraseBkgnd(win::WPARAM dc) {
    if (!dc) return true;
    gdi::Dc& target = *reinterpret_cast<gdi::Dc*>(dc);
    // Without a skin the area is filled white, because returning true means that nobody else
    // erases it.
    if (mBackground) WndMethod::SkinBkDraw(mBackground, target, GetClientRect());
    else target.FillSolidRect(GetClientRect(), win::RGB(255, 255, 255));
    return true;
}

void QueryChatPromptBox::OnDestroy() {
    // The window can go without Stop having run, so the timer is ended here as well.
    Helper::TerminateTask(mTimerTaskId);
    mInviteeId = 0;
    ui::Dialog::OnDestroy();
}

// ---- the answer to an own invitation ----

namespace {

// Selects which of the answer's names goes into the string; ByMember decides by whether the
// answer's user is the local member.
enum class NameUse { None, First, Second, ByMember };

struct ResultRow {
    int32_t code;
    int32_t stringId;
    NameUse name;
};

// Reason 10 is left out because it needs three values and is handled before the search. A reason
// without a row, such as 7, gets kFailedStringId.
constexpr ResultRow kResults[] = {
    {1, 351, NameUse::None},   {2, 336, NameUse::Second}, {3, 337, NameUse::Second},   {4, 338, NameUse::None},
    {5, 335, NameUse::ByMember}, {6, 339, NameUse::None}, {8, 348, NameUse::First},    {9, 349, NameUse::First},
    {11, 358, NameUse::None},  {12, 364, NameUse::First},
};
constexpr int32_t kAcceptedStringId = 359;
constexpr int32_t kLeftStringId = 350;  // code 10: the second name, then the pronoun twice
constexpr int32_t kHeStringId = 423, kSheStringId = 424;
constexpr int32_t kFailedStringId = 360;

}  // namespace

// The order matters: result 0 means accepted whatever the reason says, then comes reason 10, then
// the table. A nonzero result with reason 3 gives string 337 with the second name.
std::string QueryChatPromptBox::ResultText(const ServerQueryChatRsp& answer) {
    const auto format = [](int32_t stringId, std::initializer_list<ui::FormatArg> args) {
        const std::string pattern = Helper::LoadResourceString(stringId);
        // A pattern that cannot be formatted is shown as it stands, so the member still sees a
        // message.
        return ui::FormatString(pattern, args).value_or(pattern);
    };
    if (answer.result == 0) return format(kAcceptedStringId, {answer.secondName});
    if (answer.reason == 10) {
        const std::string pronoun = Helper::LoadResourceString(answer.gender == 0 ? kHeStringId : kSheStringId);
        return format(kLeftStringId, {answer.secondName, pronoun, pronoun});
    }
    for (const ResultRow& row : kResults) {
        if (row.code != answer.reason) continue;
        switch (row.name) {
            case NameUse::None: return Helper::LoadResourceString(row.stringId);
            case NameUse::First: return format(row.stringId, {answer.firstName});
            case NameUse::Second: return format(row.stringId, {answer.secondName});
            case NameUse::ByMember:
                // For reason 5 the first name is used if userId is the local member, otherwise the
                // second.
                return format(row.stringId, {Helper::IsSelf(answer.userId) ? answer.firstName : answer.secondName});
        }
    }
    return Helper::LoadResourceString(kFailedStringId);
}

void QueryChatPromptBox::ShowResult(const ServerQueryChatRsp& answer) {
    Helper::ShowPromptBox(ResultText(answer), nullptr, true, kResultMilliseconds);
}

}  // namespace tavlin

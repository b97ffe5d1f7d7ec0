/*
 * Runs the window in which the member picks a target and an animation, types a line and sends it.
 * Showing the window builds a fresh fade sequence and schedules a frame task. Each frame advances
 * the sequence, activity in the window restarts its hold, and once no state is left the window
 * hides, which drops the sequence and closes the message window. A send reads the two lists and
 * the edit, passes an interval guard shared by the whole program and leaves as a user-interface
 * event, so the room's logic stays outside this class.
 */
#include "library/client/chat/ChatInputWnd.h"

#include <algorithm>

#include "library/client/chat/ChatMessageWnd.h"
#include "library/client/net/ItemInfo.h"
#include "library/client/ui/WndMethod.h"
#include "library/client/ui/WndZOrderManager.h"
#include "library/common/Assert.h"
#include "library/common/ClientClock.h"
#include "library/common/ClientOptions.h"
#include "library/common/ConfigInstance.h"
#include "library/common/EventType.h"
#include "library/common/Helper.h"
#include "library/common/IntervalGuard.h"
#include "library/common/LayoutKeys.h"
#include "library/common/Logger.h"
#include "library/common/UEC.h"
#include "platform/gdi/Font.h"
#include "platform/gdi/WindowRegion.h"
#include "platform/ui/CommonControlConstants.h"
#include "platform/ui/Constants.h"
#include "platform/ui/ControlConstants.h"
#include "platform/win/Constants.h"
#include "platform/win/Display.h"
#include "platform/win/Window.h"

namespace tavlin {

namespace {

constexpr int32_t kBackgroundSkinId = 154;
constexpr int32_t kComboSkinType = 201;
constexpr int32_t kPlayerListSkinId = 155;
constexpr int32_t kAnimationListSkinId = 156;
constexpr int32_t kTooSoonStringId = 345;
constexpr uint32_t kPromptMilliseconds = 1000;
constexpr uint32_t kToolTipDelay = 100;
// Tenths of a point once the sign is dropped: -90 gives a 9 point font.
constexpr int32_t kDefaultFontSize = -90;
constexpr int kZOrderLevel = 1;

struct ButtonRow {
    int id;
    int32_t skinId;
    int32_t tipId;
    win::RECT LayoutKeys::*rect;
    CursorButton ChatInputWnd::*button;
};

int32_t Width(const win::RECT& rect) { return rect.right - rect.left; }
int32_t Height(const win::RECT& rect) { return rect.bottom - rect.top; }

// The program's one send guard, made at the first send.
std::unique_ptr<IntervalGuard>& SendGuard() {
    // Static, so the interval also holds between two windows made one after the other.
    static std::unique_ptr<IntervalGuard> guard;
    return guard;
}

}  // namespace

void ChatInputWnd::ResetSendGuardForTests() { SendGuard().reset(); }

ChatInputWnd::ChatInputWnd(ui::Wnd* parent)
    : NormalDialog(kTemplateId, parent), mFont(std::make_unique<gdi::Font>()) {
    ClientClock* clock = Helper::GetClock();
    mLastTime = clock ? clock->GetCurrentTime() : 0;
}

// Stops the frame calls before the object they go to is gone.
ChatInputWnd::~ChatInputWnd() { Helper::TerminateTask(mFrameTaskId); }

win::HWND ChatInputWnd::GetButton(int id) const {
    switch (id) {
        case kSendId: return mSendButton.GetSafeHwnd();
        case kHistoryId: return mHistoryButton.GetSafeHwnd();
        case kHideId: return mHideButton.GetSafeHwnd();
        case kExitChatId: return mExitChatButton.GetSafeHwnd();
        case kHideAllId: return mHideAllButton.GetSafeHwnd();
        default: return nullptr;
    }
}

bool ChatInputWnd::OnInitDialog() {
    const win::HWND hwnd = GetSafeHwnd();
    if (WndZOrderManager* zOrder = Helper::GetWndZOrderManager()) zOrder->AddWnd(hwnd, "ChatInputWnd", kZOrderLevel, 1);
    const bool result = NormalDialog::OnInitDialog();
    mAccelerators = ui::LoadAccelerators(kAcceleratorId);
    // The window needs the layered style before SetAlpha can make it translucent.
    win::SetWindowLongPtr(hwnd, win::GWL_EXSTYLE, win::GetWindowLongPtr(hwnd, win::GWL_EXSTYLE) | win::WS_EX_LAYERED);
    const win::RECT size = gLayout.CHAT_INPUT_WND_RECT;
    // One more in width and height, since a GDI region leaves out its right and bottom edge;
    // otherwise the window would lose a row and a column of pixels.
    const gdi::Region region = gdi::Region::RoundRect(0, 0, Width(size) + 1, Height(size) + 1, 4, 4);
    gdi::SetWindowRgn(hwnd, &region, false);
    mBackground = WndMethod::SkinBkCreate(kBackgroundSkinId);
    const int32_t fontSize = gSysCfg->GetInt(gClientConst.DEBUG_SEC, "ContentWndFontSize", kDefaultFontSize);
    mFont->CreatePointFont(std::abs(fontSize), "宋体");
    win::SetWindowPos(hwnd, nullptr, 0, 0, Width(size), Height(size),
                      win::SWP_NOMOVE | win::SWP_NOZORDER | win::SWP_NOACTIVATE);
    CreateControls();
    return result;
}

void ChatInputWnd::CreateControls() {
    const LayoutKeys& keys = gLayout;
    // The controls get the address of the font object that mFont owns, so mFont must stay in place
    // while they use it.
    const win::WPARAM font = reinterpret_cast<win::WPARAM>(mFont.get());
    const win::DWORD listStyle = win::WS_CHILD | win::WS_VISIBLE | ui::WS_VSCROLL | ui::CBS_DROPDOWNLIST;
    // The drop-down part hangs below the box.
    win::RECT players = keys.FRIEND_LIST_RECT;
    players.bottom += 120;
    mPlayerList.Create(listStyle, players, this, kPlayerListId);
    WndMethod::SkinWindow(mPlayerList.GetSafeHwnd(), kComboSkinType, kPlayerListSkinId);
    mPlayerList.SendMessage(ui::WM_SETFONT, font, 1);
    win::RECT animations = keys.ANIMATION_LIST_RECT;
    animations.bottom += 120;
    mAnimationList.Create(listStyle, animations, this, kAnimationListId);
    WndMethod::SkinWindow(mAnimationList.GetSafeHwnd(), kComboSkinType, kAnimationListSkinId);
    mAnimationList.SendMessage(ui::WM_SETFONT, font, 1);
    mEdit.Create(win::WS_CHILD | win::WS_VISIBLE | ui::ES_MULTILINE | ui::ES_AUTOVSCROLL, keys.CHAT_INPUT_EDIT_RECT,
                 this, kEditId);
    mEdit.SendMessage(ui::WM_SETFONT, font, 1);
    // The edit itself holds the text to this length; OnOK does not check it again.
    mEdit.LimitText(gClientConst.MAX_BUBBLE_TEXT_LENGTH);

    static constexpr ButtonRow kButtons[] = {
        {kSendId, 157, 371, &LayoutKeys::SEND_BTN_RECT, &ChatInputWnd::mSendButton},
        {kHistoryId, 158, 352, &LayoutKeys::HISTORY_BTN_RECT, &ChatInputWnd::mHistoryButton},
        {kHideId, 172, 369, &LayoutKeys::CLOSE_BTN_RECT, &ChatInputWnd::mHideButton},
        {kExitChatId, 171, 370, &LayoutKeys::EXIT_CHAT_BTN_RECT, &ChatInputWnd::mExitChatButton},
        {kHideAllId, 176, 402, &LayoutKeys::HIDE_ALL_BTN_RECT, &ChatInputWnd::mHideAllButton},
    };
    mToolTip.Create(this, ui::TTS_ALWAYSTIP);
    mToolTip.Activate(true);
    for (const ButtonRow& row : kButtons) {
        CursorButton& button = this->*row.button;
        WndMethod::CreateButton(button, keys.*row.rect, this, static_cast<uint32_t>(row.id), 0, row.skinId, true,
                                win::WS_CHILD | win::WS_VISIBLE);
        mToolTip.AddTool(&button, Helper::LoadResourceString(row.tipId));
    }
    mToolTip.SetDelayTime(kToolTipDelay);
}

// The user id is kept as the entry's item data and lookups go by it, so two members of the same
// name stay apart. The first entry added becomes the selection.
void ChatInputWnd::AddPlayer(int32_t userId, const std::string& name) {
    const int index = mPlayerList.AddString(name);
    TV_ASSERT(index != ui::CB_ERR);
    if (index == ui::CB_ERR) return;
    mPlayerList.SetItemData(index, userId);
    if (mPlayerList.GetCount() == 1) mPlayerList.SetCurSel(0);
}

void ChatInputWnd::RemovePlayer(int32_t userId) {
    TV_ASSERT(userId != 0);
    // Searched afresh after each deletion, because the entries behind the deleted one move down by
    // one. The last search finds nothing and logs its notice even when the removal worked.
    for (int index = FindPlayer(userId); index != -1; index = FindPlayer(userId)) {
        if (index == mPlayerList.GetCurSel()) mPlayerList.SetCurSel(0);
        mPlayerList.DeleteString(index);
        // Needed when the selected entry was entry 0 itself: deleting it leaves the box without a
        // selection, and the new first entry takes over.
        if (mPlayerList.GetCurSel() < 0 && mPlayerList.GetCount() > 0) mPlayerList.SetCurSel(0);
    }
}

// The id must be in the list: an unknown one trips the assertion and leaves the selection as it
// was.
void ChatInputWnd::SelectPlayer(int32_t userId) {
    for (int i = 0; i < mPlayerList.GetCount(); ++i) {
        if (static_cast<int32_t>(mPlayerList.GetItemData(i)) == userId) {
            mPlayerList.SetCurSel(i);
            return;
        }
    }
    TV_ASSERT(0 && "no id");
}

int ChatInputWnd::FindPlayer(int32_t userId) const {
    for (int i = 0; i < mPlayerList.GetCount(); ++i) {
        if (static_cast<int32_t>(mPlayerList.GetItemData(i)) == userId) return i;
    }
    TV_LOG_NOTICE("cant find " << TV_NV(userId));
    return -1;
}

int32_t ChatInputWnd::GetSelectedPlayerId() const {
    const int index = mPlayerList.GetCurSel();
    return index < 0 ? 0 : static_cast<int32_t>(mPlayerList.GetItemData(index));
}

// Entries carry the template id that OnOK sends; there 0 means "no animation".
void ChatInputWnd::AddAnimation(const ItemInfo& item) {
    const int index = mAnimationList.AddString(item.GetName());
    TV_ASSERT(index != ui::CB_ERR);
    if (index == ui::CB_ERR) return;
    mAnimationList.SetItemData(index, item.GetTemplateId());
    if (mAnimationList.GetCount() == 1) mAnimationList.SetCurSel(0);
}

int ChatInputWnd::FindAniamtion(int32_t templateId) const {
    for (int i = 0; i < mAnimationList.GetCount(); ++i) {
        if (static_cast<int32_t>(mAnimationList.GetItemData(i)) == templateId) return i;
    }
    TV_LOG_NOTICE("cant find " << TV_NV(templateId));
    return -1;
}

int32_t ChatInputWnd::GetSelectedAnimationId() const {
    const int index = mAnimationList.GetCurSel();
    return index < 0 ? 0 : static_cast<int32_t>(mAnimationList.GetItemData(index));
}

void ChatInputWnd::ClearAnimations() { mAnimationList.ResetContent(); }

void ChatInputWnd::ResetHoldTime() {
    if (mMovementWndStateBuilder) mMovementWndStateBuilder->ResetHolding();
}

void ChatInputWnd::FocusEdit() {
    if (mEdit.GetSafeHwnd() && win::GetFocus() != mEdit.GetSafeHwnd()) win::SetFocus(mEdit.GetSafeHwnd());
}

// The message window's frame, where the desktop draws one, stands clear of this window too: a
// move places the frame's corner.
void ChatInputWnd::PlaceMessageWnd() {
    if (!mMessageWnd || !mMessageWnd->GetSafeHwnd()) return;
    const win::RECT input = GetWindowRect();
    const win::RECT message = mMessageWnd->GetWindowRect();
    const win::RECT frame = win::GetDisplayBackend().FrameExtents(mMessageWnd->GetSafeHwnd());
    // Stacks the message window with its frame one pixel above this one. With input.top 500, a
    // message height of 200 and a frame of 20 above and 0 below, y is 500 - 220 - 1 = 279 and the
    // whole ends at 499.
    int32_t y = input.top - (frame.top + Height(message) + frame.bottom) - 1;
    // With input.top 150 the same sizes give -71, so the message window goes below instead.
    if (y < 0) y = input.bottom;
    WndMethod::MoveTo(mMessageWnd->GetSafeHwnd(), input.left, y);
}

// Does not hide at once: the sequence jumps to its fade-out, and Execute hides the window when no
// state is left. The window must be showing, as the sequence exists only then.
void ChatInputWnd::Hide() {
    TV_ASSERT(mMovementWndStateBuilder);
    if (mMovementWndStateBuilder) mMovementWndStateBuilder->JumpToFadeOut();
}

void ChatInputWnd::SetAlpha(float percent) {
    mAlpha = std::clamp(percent, 0.0f, 100.0f);
    // Turns percent into the 0..255 of a layered window, cut to a whole number: 50 gives 127.5 and
    // so 127.
    WndMethod::SetAlpha(GetSafeHwnd(), static_cast<uint8_t>(mAlpha * 255 / 100));
}

void ChatInputWnd::MoveTo(win::POINT point) { WndMethod::MoveTo(GetSafeHwnd(), point.x, point.y); }

win::POINT ChatInputWnd::GetPosition() {
    const win::RECT rect = GetWindowRect();
    return {rect.left, rect.top};
}

int32_t ChatInputWnd::Execute(int32_t id, uint32_t time, uint32_t, int32_t) {
    if (id == 0 || id != mFrameTaskId) return 0;
    // Unsent text keeps the window from fading, as the hold starts over at each frame while the
    // edit is not empty.
    if (mEdit.GetSafeHwnd() && mEdit.GetTextLength() > 0) ResetHoldTime();
    // Unsigned, so the difference stays right when the clock wraps past zero.
    const uint32_t elapsed = time - mLastTime;
    mLastTime = time;
    MovementWndState* state = mMovementWndStateBuilder ? mMovementWndStateBuilder->GetCurrentState() : nullptr;
    if (state) {
        state->Update(elapsed);
    } else {
        // Hiding leads to OnShowWindow, which ends the frame task and deletes the sequence, so no
        // state may be used after this.
        ShowWindow(win::SW_HIDE);
    }
    return 0;
}

void ChatInputWnd::OnShowWindow(bool show, win::UINT status) {
    NormalDialog::OnShowWindow(show, status);
    if (show) {
        mMovementWndStateBuilder = std::make_unique<MovementWndStateBuilder>(this);
        mMovementWndStateBuilder->BuildForChatInputWnd();
        SetAlpha(0);
        if (mFrameTaskId == 0) {
            ClientClock* clock = Helper::GetClock();
            // Read again here, or the first frame would count the time the window was hidden as
            // elapsed and the fade-in could be cut short.
            mLastTime = clock ? clock->GetCurrentTime() : mLastTime;
            mFrameTaskId = Helper::ScheduleFrameTask(this, 0, 1);
        }
        FocusEdit();
        return;
    }
    Helper::TerminateTask(mFrameTaskId);
    mMovementWndStateBuilder.reset();
    // The message window does not outstay this one: the room logic answers by hiding it.
    Helper::SendEvent(EventType::UserInterface, UEC::CloseChatHistroy);
}

void ChatInputWnd::OnMove(int x, int y) {
    NormalDialog::OnMove(x, y);
    PlaceMessageWnd();
}

void ChatInputWnd::OnOK() {
    const int32_t playerId = GetSelectedPlayerId();
    const int32_t animationId = GetSelectedAnimationId();
    std::string text = mEdit.GetText();
    // A line of blanks counts as empty. Alone it is not sent, but a chosen animation still goes
    // out, with an empty text.
    if (Helper::IsBlankText(text)) text.clear();
    if (animationId == 0 && text.empty()) {
        FocusEdit();
        return;
    }
    std::unique_ptr<IntervalGuard>& guard = SendGuard();
    if (!guard) {
        // The guard outlives this window, so the function captures nothing of it and looks up the
        // clock at each reading.
        guard = std::make_unique<IntervalGuard>([] {
            ClientClock* clock = Helper::GetClock();
            return clock ? clock->GetCurrentTime() : 0U;
        });
    }
    // A refused send keeps the text, the target and the animation, so the member can simply try
    // again.
    if (guard->IsTooSoon(kSendInterval)) {
        Helper::ShowPromptBoxById(kTooSoonStringId, GetSafeHwnd(), true, kPromptMilliseconds);
        FocusEdit();
        return;
    }
    int32_t animation = animationId;
    int32_t player = playerId;
    // The event carries addresses of local variables, so a receiver must copy what it wants to
    // keep after the call.
    Helper::SendEvent(EventType::UserInterface, UEC::SendChat, &text, &player, &animation);
    mEdit.SetWindowText("");
    FocusEdit();
    // Goes back to the entry without an animation, so that the next line does not repeat this one;
    // the target stays selected. The list may have no such entry, and then the selection stays
    // too.
    const int none = FindAniamtion(0);
    if (none >= 0) mAnimationList.SetCurSel(none);
}

void ChatInputWnd::OnCancel() { Hide(); }

void ChatInputWnd::OnSysCommand(win::UINT command, win::LPARAM lParam) {
    // Windows uses the low four bits of the command itself, so they are masked off before the
    // comparison. Closing only fades the window out, as the room logic still holds it.
    if ((command & 0xFFF0) == win::SC_CLOSE) {
        Hide();
        return;
    }
    NormalDialog::OnSysCommand(command, lParam);
}

void ChatInputWnd::ExitChat() { Helper::SendEvent(EventType::UserInterface, UEC::LogoutChat); }

bool ChatInputWnd::OnCommand(win::WPARAM wParam, win::LPARAM lParam) {
    const int id = static_cast<int>(wParam & 0xFFFF);
    const int notification = static_cast<int>((wParam >> 16) & 0xFFFF);
    const auto from = reinterpret_cast<win::HWND>(lParam);
    if (lParam == 0) {
        // Menus and accelerators.
        switch (id) {
            case kSendCommand: OnOK(); return true;
            case kExitChatCommand: ExitChat(); return true;
            // Taken as handled without any effect, so the base class does not see them.
            case 32867:
            case 32869:
            case 32870: return true;
            default: break;
        }
    } else if (notification == ui::BN_CLICKED) {
        // Buttons are told apart by handle, not by id, because some ids are shared: kPlayerListId
        // and kHideId are both 101.
        if (from == mSendButton.GetSafeHwnd()) {
            OnOK();
            return true;
        }
        if (from == mHistoryButton.GetSafeHwnd()) {
            Helper::SendEvent(EventType::UserInterface, UEC::ChatHistory);
            return true;
        }
        if (from == mHideButton.GetSafeHwnd()) {
            Hide();
            return true;
        }
        if (from == mExitChatButton.GetSafeHwnd()) {
            ExitChat();
            return true;
        }
        if (from == mHideAllButton.GetSafeHwnd()) {
            Helper::PostEvent(EventType::UserInterface, UEC::ClickHideDesktop);
            return true;
        }
    }
    return NormalDialog::OnCommand(wParam, lParam);
}

bool ChatInputWnd::PreTranslateMessage(win::MSG* msg) {
    const win::HWND hwnd = GetSafeHwnd();
    if (hwnd && (msg->hwnd == hwnd || win::IsChild(hwnd, msg->hwnd))) {
        switch (msg->message) {
            case win::WM_KEYDOWN:
            case win::WM_SYSKEYDOWN:
            case win::WM_MOUSEMOVE:
            case win::WM_LBUTTONDOWN:
            case win::WM_RBUTTONDOWN:
            case win::WM_MBUTTONDOWN:
                ResetHoldTime();
                break;
            default:
                break;
        }
        // Comes before the base class, whose own key handling could otherwise take the key first.
        if (!mAccelerators.empty() && ui::TranslateAccelerator(hwnd, mAccelerators, msg)) return true;
    }
    if (mToolTip.GetSafeHwnd()) mToolTip.RelayEvent(msg);
    return NormalDialog::PreTranslateMessage(msg);
}

win::LRESULT ChatInputWnd::WindowProc(win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
    // Here wParam holds a pointer to a gdi::Dc, not a bare handle. Returning 1 says that the
    // background is painted.
    if (message == win::WM_ERASEBKGND && mBackground && wParam) {
        WndMethod::SkinBkDraw(mBackground, *reinterpret_cast<gdi::Dc*>(wParam), GetClientRect());
        return 1;
    }
    return NormalDialog::WindowProc(message, wParam, lParam);
}

// Calling every point the caption lets the member drag the window by any spot that no control
// covers.
win::LRESULT ChatInputWnd::OnNcHitTest(win::POINT) { return win::HTCAPTION; }

void ChatInputWnd::OnDestroy() {
    Helper::TerminateTask(mFrameTaskId);
    // Done while the handle is still valid, as the manager is given the window by its handle.
    if (WndZOrderManager* zOrder = Helper::GetWndZOrderManager()) zOrder->RemoveWnd(GetSafeHwnd());
    mAccelerators = {};
    if (mToolTip.GetSafeHwnd()) mToolTip.DestroyWindow();
    WndMethod::SkinBkRelease(mBackground);
    // Zero keeps WindowProc from painting with the released skin.
    mBackground = 0;
    NormalDialog::OnDestroy();
}

}  // namespace tavlin

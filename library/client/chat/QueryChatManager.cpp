/*
 * Lends out the invitation windows by member id and keeps the missed-request and waiting boxes
 * stacked over the own figure. Getting such a box adds its handle to mPlacedWnds and releasing it
 * takes the handle out; the frame task places the stack again as the figure moves. Invitation
 * dialogs are pooled but not stacked. The session hooks at the end lead incoming notices to these
 * windows.
 */
#include "library/client/chat/QueryChatManager.h"

#include <algorithm>

#include "library/client/chat/QueryChatBoxes.h"
#include "library/client/chat/QueryChatDlg.h"
#include "library/client/desktop/DesktopLogic.h"
#include "library/client/net/PresenceResponses.h"
#include "library/client/scene/SceneSprite.h"
#include "library/client/session/SessionHooks.h"
#include "library/client/ui/WndMethod.h"
#include "library/common/ClientOptions.h"
#include "library/common/Helper.h"
#include "library/common/Logger.h"
#include "platform/win/Window.h"

namespace tavlin {

QueryChatManager::QueryChatManager() { mTaskId = Helper::ScheduleFrameTask(this, 0, 1); }

QueryChatManager::~QueryChatManager() { Helper::TerminateTask(mTaskId); }

// The limit applies to new inviters only: with eight dialogs open a ninth id gets null, while any
// of the eight still gets its own dialog.
QueryChatDlg* QueryChatManager::GetQueryChatDlg(int32_t memberId) {
    if (!mQueryChatDlgs.Find(memberId) && mQueryChatDlgs.InUseCount() >= kMostInvitations) return nullptr;
    return mQueryChatDlgs.Get(memberId);
}

// A box open for another member is rekeyed, not replaced: with one under 5, a call for 9 moves the
// same window to 9, and its unchanged handle keeps its place in the stack. InUseIds returns a
// copy, so rekeying inside the loop is allowed.
QueryChatHistory* QueryChatManager::GetHistory(int32_t memberId) {
    QueryChatHistory* box = mHistories.Find(memberId);
    for (int32_t other : mHistories.InUseIds()) {
        if (!box && other != memberId) box = mHistories.Rekey(other, memberId);
    }
    if (!box) box = mHistories.Get(memberId);
    if (box) Place(box->GetSafeHwnd());
    return box;
}

// The missed request is dropped when no box can be made.
void QueryChatManager::AddMissed(int32_t memberId, const std::string& name) {
    if (QueryChatHistory* history = GetHistory(memberId)) {
        history->SetName(name);
        history->AddMissed();
    }
}

QueryChatPromptBox* QueryChatManager::GetPromptBox(int32_t memberId) {
    QueryChatPromptBox* box = mPromptBoxes.Get(memberId);
    if (box) Place(box->GetSafeHwnd());
    return box;
}

void QueryChatManager::ReleaseQueryChatDlg(int32_t memberId) { mQueryChatDlgs.Release(memberId); }

void QueryChatManager::ReleaseHistory(int32_t memberId) {
    // The handle must be taken out before the release, because Find sees only windows in use; left
    // in, the hidden box would still take up room in the stack.
    if (QueryChatHistory* box = mHistories.Find(memberId)) Unplace(box->GetSafeHwnd());
    mHistories.Release(memberId);
}

void QueryChatManager::ReleasePromptBox(int32_t memberId) {
    if (QueryChatPromptBox* box = mPromptBoxes.Find(memberId)) Unplace(box->GetSafeHwnd());
    mPromptBoxes.Release(memberId);
}

// A handle is added once, so asking for a box again doesn't change its place in the order.
void QueryChatManager::Place(win::HWND hwnd) {
    if (std::find(mPlacedWnds.begin(), mPlacedWnds.end(), hwnd) == mPlacedWnds.end()) mPlacedWnds.push_back(hwnd);
    PlaceWindows();
}

void QueryChatManager::Unplace(win::HWND hwnd) { std::erase(mPlacedWnds, hwnd); }

int32_t QueryChatManager::Execute(int32_t, uint32_t, uint32_t, int32_t) {
    PlaceWindows();
    return 0;
}

void QueryChatManager::PlaceWindows() {
    if (mPlacedWnds.empty()) return;
    DesktopLogic* desktop = DesktopLogic::Instance();
    SceneLogicAdapter* own = desktop ? desktop->GetDefaultSceneLogic() : nullptr;
    SceneSprite* sprite = own ? own->GetSprite() : nullptr;
    // Without an own figure the boxes stay where they are.
    if (!sprite) return;
    // The view centre is the middle of the figure's window; half the window height up is its top.
    const win::SIZE figure = sprite->GetRenderSize();
    const int64_t x = static_cast<int32_t>(sprite->GetPositionX() + figure.cx / 2.0f);
    const int64_t head =
        static_cast<int32_t>(sprite->GetPositionY() + figure.cy / 2.0f) - gClientConst.PIERCED_WND_HEIGHT / 2;
    // The stack keeps its order and stays in the work area as a whole: pushed down at the top edge,
    // up at the bottom; each box is kept inside the sides with its own width.
    const win::RECT area = Helper::GetTopLevelRect();
    int64_t stack = 0;
    for (win::HWND hwnd : mPlacedWnds) stack += WndMethod::GetWindowRect(hwnd).Height();
    // y is the bottom edge of the stack. With heights 40 and 60 and head 300, the stack is 100
    // high and its top 200, so y is 300 if that fits; the first box then goes to 260 and the
    // second above it to 200.
    int64_t y = WndMethod::KeepInside(head - stack, stack, area.top, area.bottom) + stack;
    for (win::HWND hwnd : mPlacedWnds) {
        const win::RECT rect = WndMethod::GetWindowRect(hwnd);
        const int64_t width = rect.Width();
        const int64_t left = WndMethod::KeepInside(x - width / 2, width, area.left, area.right);
        const int64_t top = y - rect.Height();
        // This runs every frame, so a box already in place is left alone.
        if (rect.left != left || rect.top != top)
            WndMethod::MoveTo(hwnd, static_cast<int32_t>(left), static_cast<int32_t>(top));
        y = top;
    }
}

// Closing comes before destroying: an open dialog sends its refusal through Close, which also
// releases it. The ids are copies for that reason, and each is looked up again because an earlier
// close may have released it.
void QueryChatManager::Clear() {
    TV_LOG_FUNC();
    Helper::TerminateTask(mTaskId);
    for (int32_t id : mQueryChatDlgs.InUseIds()) {
        if (QueryChatDlg* dialog = mQueryChatDlgs.Find(id)) dialog->Close();
    }
    for (int32_t id : mHistories.InUseIds()) {
        if (QueryChatHistory* box = mHistories.Find(id)) box->Close();
    }
    for (int32_t id : mPromptBoxes.InUseIds()) {
        if (QueryChatPromptBox* box = mPromptBoxes.Find(id)) box->Close();
    }
    mPlacedWnds.clear();
    mQueryChatDlgs.DestroyAll();
    mHistories.DestroyAll();
    mPromptBoxes.DestroyAll();
}

void InstallInvitationHooks() {
    SessionHooks& hooks = GetSessionHooks();
    // A null dialog, as when eight others are open, turns the invitation into a missed request.
    hooks.showInvitation = [](const ServerQueryChatReq& request, win::HWND parent) {
        if (QueryChatDlg* dialog = QueryChatDlg::FindOrCreate(request.inviterId, parent)) {
            dialog->ShowInvitation(request);
        } else if (QueryChatManager* manager = Helper::GetQueryChatManager()) {
            manager->AddMissed(request.inviterId, request.inviterName);
        }
    };
    // Withdrawals and answers concern open windows only: none is made for them.
    hooks.inviterCancelled = [](int32_t inviterId) {
        QueryChatManager* manager = Helper::GetQueryChatManager();
        if (QueryChatDlg* dialog = manager ? manager->FindQueryChatDlg(inviterId) : nullptr) {
            dialog->OnInviterCancelled();
        }
    };
    hooks.showWaiting = [](int32_t inviteeId, int32_t seqId, const std::string& name) {
        if (QueryChatPromptBox* box = QueryChatPromptBox::FindOrCreate(inviteeId)) box->ShowWaiting(seqId, name);
    };
    // The waiting box, if one is open, is closed first; the result is shown either way.
    hooks.showInvitationResult = [](const ServerQueryChatRsp& answer) {
        QueryChatManager* manager = Helper::GetQueryChatManager();
        if (QueryChatPromptBox* box = manager ? manager->FindPromptBox(answer.userId) : nullptr) box->Close();
        QueryChatPromptBox::ShowResult(answer);
    };
}

void RemoveInvitationHooks() {
    SessionHooks& hooks = GetSessionHooks();
    hooks.showInvitation = nullptr;
    hooks.inviterCancelled = nullptr;
    hooks.showWaiting = nullptr;
    hooks.showInvitationResult = nullptr;
}

}  // namespace tavlin

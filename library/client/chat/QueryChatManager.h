#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "library/common/Task.h"
#include "platform/win/Constants.h"
#include "platform/win/Types.h"

namespace tavlin {

class QueryChatDlg;
class QueryChatHistory;
class QueryChatPromptBox;

// Windows kept for reuse, keyed by the other member's id: a taken window is recorded under the id;
// a released one is hidden and kept in the free list. The pool owns every window; only Clear
// destroys them. Main thread only.
template <class Window>
class QueryChatWndPool {
public:
    ~QueryChatWndPool() { DestroyAll(); }

    // The window of the id, else a free one given the id (made when none is free); null when no
    // window can be made.
    Window* Get(int32_t id) {
        if (auto found = mInUse.find(id); found != mInUse.end()) return found->second.get();
        if (mFree.empty()) {
            auto window = std::make_unique<Window>();
            if (!window->CreatePooled()) return nullptr;
            mFree.push_back(std::move(window));
        }
        std::unique_ptr<Window> window = std::move(mFree.back());
        mFree.pop_back();
        window->SetMemberId(id);
        Window* taken = window.get();
        mInUse.emplace(id, std::move(window));
        return taken;
    }
    // Hides the id's window and frees it; nothing for an id not in use.
    void Release(int32_t id) {
        auto found = mInUse.find(id);
        if (found == mInUse.end()) return;
        found->second->ShowWindow(win::SW_HIDE);
        mFree.push_back(std::move(found->second));
        mInUse.erase(found);
    }
    // The window in use under `from` goes on under `to` (which has none); null when `from` has none.
    Window* Rekey(int32_t from, int32_t to) {
        auto found = mInUse.find(from);
        if (found == mInUse.end() || mInUse.count(to) != 0) return nullptr;
        std::unique_ptr<Window> window = std::move(found->second);
        mInUse.erase(found);
        window->SetMemberId(to);
        Window* taken = window.get();
        mInUse.emplace(to, std::move(window));
        return taken;
    }
    size_t InUseCount() const { return mInUse.size(); }
    Window* Find(int32_t id) const {
        auto found = mInUse.find(id);
        return found == mInUse.end() ? nullptr : found->second.get();
    }
    // The ids in use now (a copy: closing a window releases it).
    std::vector<int32_t> InUseIds() const {
        std::vector<int32_t> ids;
        for (const auto& [id, window] : mInUse) ids.push_back(id);
        return ids;
    }
    size_t FreeCount() const { return mFree.size(); }
    void DestroyAll() {
        for (auto& [id, window] : mInUse) window->DestroyWindow();
        for (auto& window : mFree) window->DestroyWindow();
        mInUse.clear();
        mFree.clear();
    }

private:
    std::map<int32_t, std::unique_ptr<Window>> mInUse;
    std::vector<std::unique_ptr<Window>> mFree;
};

// The Application's chat-invitation module: pools of invitation dialogs, missed-request boxes and
// waiting boxes, and every frame the boxes stacked on the own figure's head in the order they were
// first placed. At most kMostInvitations invitation dialogs are open (a later invitation counts as
// missed) and one missed-request box, which takes on the latest inviter. Main thread only.
class QueryChatManager : public ITask {
public:
    static constexpr size_t kMostInvitations = 8;

    QueryChatManager();
    ~QueryChatManager() override;

    // Null when kMostInvitations others are open.
    QueryChatDlg* GetQueryChatDlg(int32_t memberId);
    // The one missed-request box, now the member's.
    QueryChatHistory* GetHistory(int32_t memberId);
    // One more missed invitation of the member in the missed-request box.
    void AddMissed(int32_t memberId, const std::string& name);
    QueryChatPromptBox* GetPromptBox(int32_t memberId);
    void ReleaseQueryChatDlg(int32_t memberId);
    void ReleaseHistory(int32_t memberId);
    void ReleasePromptBox(int32_t memberId);

    int32_t Execute(int32_t id, uint32_t time, uint32_t frames, int32_t userParam) override;
    // Work only while windows are placed over the figure.
    uint32_t FramesUntilWork() override { return mPlacedWnds.empty() ? kNoWork : 0; }
    // At exit: open invitations are refused, every box closed, every window destroyed.
    void Clear();
    // Moves the placed boxes onto the own figure; nothing without one.
    void PlaceWindows();

    const std::vector<win::HWND>& GetPlacedWindows() const { return mPlacedWnds; }
    QueryChatDlg* FindQueryChatDlg(int32_t memberId) const { return mQueryChatDlgs.Find(memberId); }
    QueryChatHistory* FindHistory(int32_t memberId) const { return mHistories.Find(memberId); }
    QueryChatPromptBox* FindPromptBox(int32_t memberId) const { return mPromptBoxes.Find(memberId); }

private:
    void Place(win::HWND hwnd);
    void Unplace(win::HWND hwnd);

    QueryChatWndPool<QueryChatDlg> mQueryChatDlgs;
    QueryChatWndPool<QueryChatHistory> mHistories;
    QueryChatWndPool<QueryChatPromptBox> mPromptBoxes;
    std::vector<win::HWND> mPlacedWnds;
    int32_t mTaskId = 0;
};

// The hooks of the session's presence handler for invitations, filled with these windows.
void InstallInvitationHooks();
void RemoveInvitationHooks();

}  // namespace tavlin

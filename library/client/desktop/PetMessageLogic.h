#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "library/client/desktop/PetMessageDesktop.h"
#include "library/client/desktop/PetMessageItem.h"
#include "library/common/IEventHandler.h"

namespace tavlin {

struct PetMessageItemInf;

// The pet messages and play requests of one desktop figure, worked off one at a time by a state
// machine (PetMessageState.h). On the own figure (the host) a message shows a notice over the
// figure, then a message window at the work area's bottom-right corner while the figure performs;
// another member's figure (a visitor) only preloads and performs. Figures and windows are reached
// through PetMessageDesktop. Held by the figure's scene logic; main thread only.
class PetMessageLogic : public IEventHandler, public PetMessageViewObserver {
public:
    // How long a message waits for its page and its preload before it is performed with what it has.
    static constexpr uint32_t kPrePlayTimeoutMs = 20000;

    class MessageState;
    class HostWaitingState;
    class VistorWaitingState;
    class ShowPetMessageState;
    class ShowPetMessageWndState;
    class HoldingMessageWndState;
    template <class T>
    class PrePlayState;
    class PlayPetItemState;
    class VistorPlayPetItemState;

    // Registers on channels 2, 5 and 1.
    PetMessageLogic();
    // A held window is destroyed at once.
    ~PetMessageLogic() override;
    PetMessageLogic(const PetMessageLogic&) = delete;
    PetMessageLogic& operator=(const PetMessageLogic&) = delete;

    // Enters the waiting state of a visitor or of the host.
    void Start(bool isVisitor);
    void Handle(Event* event) override;
    // The window's notices reach the watching state.
    void OnViewComplete(PetMessageView* view) override;
    void OnViewError(PetMessageView* view) override;
    void OnViewClose(PetMessageView* view) override;

    // Takes the item as a server's message (the notice first) or play order does; false when it is
    // another member's.
    bool TakeServerItem(const PetMessageItem& item, bool playOrder);

    bool HaveMessage() const { return !mMessages.empty(); }
    void AddMessage(const PetMessageItemInf& inf);
    void AddMessage(const PetMessageItem& item);
    std::shared_ptr<PetMessageItem> PopMessage();
    std::shared_ptr<PetMessageItem> GetCurrentMessage() const { return mCurrentMessage; }
    // Asks the desktop for the figure's resources of the item, its idle prop included.
    void PreloadMessage(const std::shared_ptr<PetMessageItem>& item, int32_t seqId);
    // The held window shows how many further messages wait.
    void UpdateMessageCount();
    // Hands the held window back to the pool.
    void RecycleShowWnd();
    void SetFigureVisible(bool visible);
    // 0 waiting or holding, 2 with the notice up, 1 busy otherwise.
    int32_t GetIdleness() const;
    // The state that the held window's notices reach; null stops them.
    void WatchWnd(PetMessageViewObserver* watcher);
    bool IsWatching(const PetMessageViewObserver* watcher) const { return mShowingWnd && mWndWatcher == watcher; }
    PetMessageView* GetShowingWnd() const { return mShowingWnd.get(); }
    bool IsPlayRequested() const { return mPlayRequested; }
    void ClearPlayRequested() { mPlayRequested = false; }
    int32_t GetIdleInterpropId() const { return mIdleInterpropId; }
    // Takes the window from the pool for the item; false without one.
    bool TakeShowingWnd();
    // Restores the figure's visibility after a performance: shown while the chat room, the pets or
    // the own-figure setting want it.
    void RestoreFigureVisibility();
    template <class T>
    void ChangeState();

    int32_t mUserId = 0;

private:
    // Entered from outside (an event, a window notice); states left on the way are freed when the
    // outermost entry returns.
    class Entry;
    void OnNetPetMessage(Event* event, bool playOrder);
    void OnUIPetMessagePlay(Event* event);
    void OnUIPetMessageReply(Event* event);
    void OnIsPetMessageIdle(Event* event);

    std::deque<std::shared_ptr<PetMessageItem>> mMessages;
    std::shared_ptr<PetMessageItem> mCurrentMessage;
    std::unique_ptr<PetMessageView> mShowingWnd;
    bool mPlayRequested = false;
    int32_t mIdleInterpropId = 0;
    std::unique_ptr<MessageState> mState;
    PetMessageViewObserver* mWndWatcher = nullptr;
    std::vector<std::unique_ptr<MessageState>> mLeftStates;
    int32_t mDepth = 0;
    // The windows last handed back: a window's notice may be on the stack while it is handed back.
    std::vector<std::unique_ptr<PetMessageView>> mRetiredWnds;
};

}  // namespace tavlin

/*
 * Runs one figure's pet messages through a chain of states. Messages from the server and from the
 * member's pages are queued in mMessages, and the current state is then told to look at the queue.
 * A host's message is popped, may get a window, is preloaded, played and held until its window
 * closes, after which waiting starts again; a visitor's messages play without a window. The states
 * share the queue, mCurrentMessage, mShowingWnd and mPlayRequested through the logic. A state that
 * has been left is kept until the outermost call into the logic returns.
 */
#include "library/client/desktop/PetMessageLogic.h"

#include "library/client/desktop/PetMessageState.h"
#include "library/client/net/NetworkEvent.h"
#include "library/client/net/PresenceRequests.h"
#include "library/common/Assert.h"
#include "library/common/ConfigInstance.h"
#include "library/common/Event.h"
#include "library/common/EventDispatcher.h"
#include "library/common/EventType.h"
#include "library/common/Helper.h"
#include "library/common/LEC.h"
#include "library/common/Logger.h"
#include "library/common/NEC.h"
#include "library/common/UEC.h"

namespace tavlin {

namespace {

constexpr int32_t kDefaultHoldTime = 6000;

PetMessageDesktop& Desktop() { return GetPetMessageDesktop(); }

}  // namespace

// Counts how deep the calls into the logic are nested. A state often calls ChangeState from its
// own method, so it must outlive that method: with Handle at depth 1 and a nested TakeServerItem
// at depth 2, the left states go when Handle returns and the depth is 0.
class PetMessageLogic::Entry {
public:
    explicit Entry(PetMessageLogic& logic) : mLogic(logic) { ++mLogic.mDepth; }
    ~Entry() {
        if (--mLogic.mDepth == 0) mLogic.mLeftStates.clear();
    }

private:
    PetMessageLogic& mLogic;
};

PetMessageLogic::PetMessageLogic() {
    if (EventDispatcher* dispatcher = Helper::GetEventDispatcher()) {
        for (int32_t channel : {EventType::Logic, EventType::UserInterface, EventType::Network}) {
            dispatcher->Register(channel, this);
        }
    }
}

PetMessageLogic::~PetMessageLogic() {
    // The window goes first and silently, so no notice reaches a logic that is being taken apart.
    // The destructors of the states below may still call WatchWnd, which then finds no window to
    // touch.
    if (mShowingWnd) {
        mShowingWnd->SetObserver(nullptr);
        mShowingWnd->Destroy();
        mShowingWnd.reset();
    }
    mCurrentMessage.reset();
    if (EventDispatcher* dispatcher = Helper::GetEventDispatcher()) dispatcher->UnregisterAll(this);
    mState.reset();
    mLeftStates.clear();
    mMessages.clear();
}

template <class T>
void PetMessageLogic::ChangeState() {
    // The caller is usually a method of this very state, so it is parked here and not destroyed by
    // the assignment below.
    if (mState) mLeftStates.push_back(std::move(mState));
    mState = std::make_unique<T>();
    mState->mPetMessageLogic = this;
    // Start may change the state again, so on return mState can already be a later one. Callers do
    // nothing more with the state they left.
    mState->Start();
}

void PetMessageLogic::Start(bool isVisitor) {
    Entry entry(*this);
    if (isVisitor) {
        // VistorWaitingState looks at the queue in its Start, so messages put in with AddMessage
        // beforehand begin to play at once.
        ChangeState<VistorWaitingState>();
    } else {
        ChangeState<HostWaitingState>();
    }
}

void PetMessageLogic::Handle(Event* event) {
    Entry entry(*this);
    const int32_t code = event->GetCode();
    switch (event->GetType()) {
        case EventType::Network:
            if (code == NEC::PetMessage) {
                TV_LOG_EVENT_BEGIN(NEC::PetMessage);
                OnNetPetMessage(event, false);
                TV_LOG_EVENT_END(NEC::PetMessage);
            } else if (code == NEC::PlayPetItem) {
                TV_LOG_EVENT_BEGIN(NEC::PlayPetItem);
                OnNetPetMessage(event, true);
                TV_LOG_EVENT_END(NEC::PlayPetItem);
            }
            break;
        case EventType::UserInterface:
            if (code == UEC::PetMessageReply) {
                TV_LOG_EVENT_BEGIN(UEC::PetMessageReply);
                OnUIPetMessageReply(event);
                TV_LOG_EVENT_END(UEC::PetMessageReply);
            } else if (code == UEC::PetMessagePlay) {
                TV_LOG_EVENT_BEGIN(UEC::PetMessagePlay);
                OnUIPetMessagePlay(event);
                TV_LOG_EVENT_END(UEC::PetMessagePlay);
            } else if (code == UEC::IsPetMessageIdle) {
                TV_LOG_EVENT_BEGIN(UEC::IsPetMessageIdle);
                OnIsPetMessageIdle(event);
                TV_LOG_EVENT_END(UEC::IsPetMessageIdle);
            }
            break;
        default:
            break;
    }
    // The state sees the event after the logic has dealt with it, and it may be a state that the
    // handling above has just entered. Before Start there is none.
    if (mState) mState->OnEvent(event);
}

void PetMessageLogic::OnViewComplete(PetMessageView* view) {
    // The watcher is a state that may leave itself during the notice, so the entry has to span the
    // call.
    Entry entry(*this);
    if (mWndWatcher) mWndWatcher->OnViewComplete(view);
}

void PetMessageLogic::OnViewError(PetMessageView* view) {
    Entry entry(*this);
    if (mWndWatcher) mWndWatcher->OnViewError(view);
}

void PetMessageLogic::OnViewClose(PetMessageView* view) {
    Entry entry(*this);
    if (mWndWatcher) mWndWatcher->OnViewClose(view);
}

void PetMessageLogic::WatchWnd(PetMessageViewObserver* watcher) {
    // Without a window nobody watches, whatever was passed. The window's observer is the logic and
    // not the state, so that each notice passes through an Entry.
    mWndWatcher = mShowingWnd ? watcher : nullptr;
    if (mShowingWnd) mShowingWnd->SetObserver(mWndWatcher ? this : nullptr);
}

void PetMessageLogic::OnNetPetMessage(Event* event, bool playOrder) {
    const PetMessageItemInf* inf = PointerParam<PetMessageItemInf>(event->GetUserData());
    if (!inf) {
        TV_LOG_ERROR("inf is null ");
        return;
    }
    TakeServerItem(ToPetMessageItem(*inf), playOrder);
}

bool PetMessageLogic::TakeServerItem(const PetMessageItem& item, bool playOrder) {
    if (item.userId != mUserId) return false;
    // Needed although Handle has its own, because this method can also be called directly.
    Entry entry(*this);
    AddMessage(item);
    UpdateMessageCount();
    // An order from the server withdraws the member's play request, so ShowPetMessageWndState will
    // not bring out a hidden figure for it.
    if (playOrder) mPlayRequested = false;
    if (mState) mState->Update();
    return true;
}

void PetMessageLogic::OnUIPetMessagePlay(Event* event) {
    const PetMessageItem* item = PointerParam<PetMessageItem>(event->GetUserData());
    if (!item) {
        TV_LOG_ERROR("item is null ");
        return;
    }
    if (item->userId != mUserId) return;
    AddMessage(*item);
    UpdateMessageCount();
    // Lets ShowPetMessageWndState show a hidden figure for the play; PlayPetItemState clears it
    // when the play is over.
    mPlayRequested = true;
    if (mState) mState->Update();
}

void PetMessageLogic::OnUIPetMessageReply(Event* event) {
    const PetMessageItem* item = PointerParam<PetMessageItem>(event->GetUserData());
    if (!item) {
        TV_LOG_ERROR("petMsgItem is null ");
        return;
    }
    if (item->userId != mUserId) return;
    AddMessage(*item);
    PetMessageItemInf inf = ToPetMessageItemInf(*item);
    // The record is a local whose address is handed over, so it is valid for receivers during this
    // call and no longer.
    Helper::SendEvent(EventType::Logic, LEC::PetMessageReply, &inf);
    mPlayRequested = false;
    if (mState) mState->Update();
}

void PetMessageLogic::OnIsPetMessageIdle(Event* event) {
    const int32_t* userId = PointerParam<int32_t>(event->GetUserData());
    if (!userId) {
        TV_LOG_ERROR("id is null ");
        return;
    }
    if (*userId != mUserId) return;
    // The answer is written through the asker's pointer. For another user's id it stays untouched,
    // so the asker has to give it a starting value.
    if (int32_t* answer = PointerParam<int32_t>(event->GetPayload3())) *answer = GetIdleness();
}

int32_t PetMessageLogic::GetIdleness() const { return mState ? mState->GetIdleness() : 1; }

void PetMessageLogic::AddMessage(const PetMessageItemInf& inf) { AddMessage(ToPetMessageItem(inf)); }

void PetMessageLogic::AddMessage(const PetMessageItem& item) {
    mMessages.push_back(std::make_shared<PetMessageItem>(item));
    // Loads ahead of the turn. The sequence id is not kept, so PrePlayState, which compares with
    // its own, takes no notice of this answer.
    PreloadMessage(mMessages.back(), Helper::NewSeqId());
}

std::shared_ptr<PetMessageItem> PetMessageLogic::PopMessage() {
    TV_ASSERT(HaveMessage());
    // An empty queue gives null and leaves mCurrentMessage as it was.
    if (!HaveMessage()) return nullptr;
    mCurrentMessage = mMessages.front();
    mMessages.pop_front();
    return mCurrentMessage;
}

void PetMessageLogic::PreloadMessage(const std::shared_ptr<PetMessageItem>& item, int32_t seqId) {
    // Without an item no preload is asked for, and PrePlayState then moves on through its
    // time-out.
    if (!item) return;
    std::vector<int32_t> ids;
    for (int32_t id : {item->interPropId, item->pictureAnimId2, item->pictureAnimId1, item->soundId}) {
        // An id of 0 means the part is absent: prop 12, pictures 0 and 7 and sound 0 give the list
        // 12, 7.
        if (id != 0) ids.push_back(id);
    }
    // The receiver writes into mIdleInterpropId, which is kept because PlayPetItemState hands it
    // to PlayInterprop later.
    Helper::SendEvent(EventType::Logic, LEC::GetInterpropIdleId, mUserId, &mIdleInterpropId);
    if (mIdleInterpropId != 0) ids.push_back(mIdleInterpropId);
    Desktop().PreloadPlayer(mUserId, ids, seqId);
}

void PetMessageLogic::UpdateMessageCount() {
    if (!mShowingWnd) return;
    int32_t count = 0;
    for (const auto& item : mMessages) {
        // Items without a page are left out: ids 5, 0 and 8 in the queue show as 2. The message on
        // display has been popped already and does not count.
        if (item->messageId != 0) ++count;
    }
    mShowingWnd->SetMessageCount(count);
}

bool PetMessageLogic::TakeShowingWnd() {
    // No window may be showing at this point, since the assignment would drop the old view without
    // handing its window back. On failure mShowingWnd is null and the message runs without a
    // window.
    mShowingWnd = Desktop().AcquireMessageWnd();
    if (!mShowingWnd) {
        TV_LOG_ERROR("wnd is null ");
        return false;
    }
    mWndWatcher = nullptr;
    mShowingWnd->SetObserver(nullptr);
    return true;
}

void PetMessageLogic::RecycleShowWnd() {
    if (!mShowingWnd) {
        TV_LOG_ERROR("wnd is null ");
        return;
    }
    mWndWatcher = nullptr;
    mShowingWnd->Recycle();
    // The one handed back before this lives no longer: its notices have returned.
    mRetiredWnds.clear();
    // The view may be the one whose close notice is still running, so it is parked until the next
    // recycle. The move leaves mShowingWnd null, which the states read as having no window.
    mRetiredWnds.push_back(std::move(mShowingWnd));
}

void PetMessageLogic::SetFigureVisible(bool visible) { Desktop().SetFigureVisible(mUserId, visible); }

void PetMessageLogic::RestoreFigureVisibility() {
    PetMessageDesktop& desktop = Desktop();
    // Undoes the showing done for a play. The own figure stays for a chat or when the member shows
    // it; with neither, it is hidden again.
    const bool visible = Helper::IsSelf(mUserId) ? desktop.IsChatPlayer(mUserId) || desktop.GetShowSelf()
                                                 : desktop.IsPetPlayerShow(mUserId) || desktop.IsChatPlayer(mUserId);
    SetFigureVisible(visible);
}

// States.

void PetMessageLogic::HostWaitingState::Start() {
    // Messages left over from the last round go straight on, without a new notice over the figure;
    // that is kept for messages arriving in Update.
    if (mPetMessageLogic->HaveMessage()) mPetMessageLogic->ChangeState<ShowPetMessageWndState>();
}

void PetMessageLogic::HostWaitingState::Update() {
    PetMessageLogic* logic = mPetMessageLogic;
    if (!logic->HaveMessage()) return;
    const PetMessageItem& front = *logic->mMessages.front();
    // A reply or play request (id 0) and a replay start at once. A new message with id 5 first
    // goes to ShowPetMessageState.
    if (front.messageId == 0 || front.isReplay) {
        logic->ChangeState<ShowPetMessageWndState>();
    } else {
        logic->ChangeState<ShowPetMessageState>();
    }
}

void PetMessageLogic::VistorWaitingState::Start() {
    PetMessageLogic* logic = mPetMessageLogic;
    if (!logic->HaveMessage()) return;
    // The result is kept in mCurrentMessage, from which PrePlayState and the play state read it.
    logic->PopMessage();
    logic->ChangeState<PrePlayState<VistorPlayPetItemState>>();
}

void PetMessageLogic::ShowPetMessageState::Start() {
    PetMessageLogic* logic = mPetMessageLogic;
    TV_ASSERT(logic->HaveMessage());
    PetMessageDesktop& desktop = Desktop();
    if (!desktop.HasFigure(Helper::GetUserId())) {
        TV_LOG_ERROR("ss is null ");
        return;
    }
    // With the own figure in view the message stays queued until the notice is clicked; with it
    // hidden nobody could click, so the window comes at once.
    if (desktop.IsFigureVisible(Helper::GetUserId())) {
        desktop.ShowPetNotice();
        return;
    }
    logic->ChangeState<ShowPetMessageWndState>();
}

void PetMessageLogic::ShowPetMessageState::OnEvent(Event* event) {
    if (event->GetType() != EventType::UserInterface || event->GetCode() != UEC::PetNotifyMsgClick) return;
    // Hidden here because the states that follow do not touch the notice.
    Desktop().HidePetNotice();
    mPetMessageLogic->ChangeState<ShowPetMessageWndState>();
}

// Passes through without resting: each branch ends in another state. It pops one message, prepares
// a window if the message has a page, and decides whether the figure performs it.
void PetMessageLogic::ShowPetMessageWndState::Start() {
    PetMessageLogic* logic = mPetMessageLogic;
    const std::shared_ptr<PetMessageItem> item = logic->PopMessage();
    if (!item) {
        logic->ChangeState<HostWaitingState>();
        return;
    }
    if (item->messageId != 0 && logic->TakeShowingWnd()) {
        PetMessageView* window = logic->mShowingWnd.get();
        window->SetItem(item);
        window->NavigateHtml(item->messageId);
        // Counted after the pop, so with three messages queued the window announces two more.
        logic->UpdateMessageCount();
        window->MoveBottomRightTo(Desktop().GetWorkAreaCorner());
    }
    PetMessageDesktop& desktop = Desktop();
    // A figure the member keeps hidden is not brought out unasked. Without a window the message is
    // then dropped, and HostWaitingState takes the next one.
    if (!logic->mPlayRequested && !desktop.IsFigureVisible(logic->mUserId)) {
        if (logic->mShowingWnd) {
            // The figure stays hidden, but the message can still be read and closed.
            logic->mShowingWnd->FadeIn();
            logic->ChangeState<HoldingMessageWndState>();
        } else {
            logic->ChangeState<HostWaitingState>();
        }
        return;
    }
    logic->SetFigureVisible(true);
    logic->ChangeState<PrePlayState<PlayPetItemState>>();
}

PetMessageLogic::HoldingMessageWndState::~HoldingMessageWndState() {
    // This runs some time after the state was left, when the next state may be watching already;
    // the test keeps it from cutting off its successor.
    if (mPetMessageLogic && mPetMessageLogic->IsWatching(this)) mPetMessageLogic->WatchWnd(nullptr);
}

void PetMessageLogic::HoldingMessageWndState::Start() {
    PetMessageLogic* logic = mPetMessageLogic;
    TV_ASSERT(logic->mShowingWnd);
    if (!logic->mShowingWnd) {
        logic->ChangeState<HostWaitingState>();
        return;
    }
    logic->WatchWnd(this);
    // A replied window goes at once. Otherwise waiting messages limit the hold to the configured
    // time, 6000 ms by default; with an empty queue the hold time is left alone.
    if (logic->mShowingWnd->IsReplied()) {
        logic->mShowingWnd->FadeOut();
    } else if (logic->HaveMessage()) {
        const int32_t hold = gSysCfg ? gSysCfg->GetInt("ConstOption", "PET_MSG_ITEM_WND_HOLD_TIME", kDefaultHoldTime)
                                     : kDefaultHoldTime;
        logic->mShowingWnd->SetHoldingTime(hold);
    }
}

void PetMessageLogic::HoldingMessageWndState::Update() {
    PetMessageLogic* logic = mPetMessageLogic;
    if (logic->mShowingWnd) {
        // The new message waits in the queue: the fade ends in OnViewClose, which recycles the
        // window and enters HostWaitingState, and that takes it.
        logic->mShowingWnd->FadeOut();
    } else {
        logic->ChangeState<HostWaitingState>();
    }
}

void PetMessageLogic::HoldingMessageWndState::OnEvent(Event* event) {
    if (event->GetType() != EventType::UserInterface || event->GetCode() != UEC::PetMessageReply) return;
    if (mPetMessageLogic->mShowingWnd) mPetMessageLogic->mShowingWnd->FadeOut();
}

void PetMessageLogic::HoldingMessageWndState::OnViewClose(PetMessageView* view) {
    PetMessageLogic* logic = mPetMessageLogic;
    TV_ASSERT(view == logic->mShowingWnd.get());
    // The window is handed back before the change, because HostWaitingState can lead straight to
    // the next message and a new window.
    logic->RecycleShowWnd();
    logic->ChangeState<HostWaitingState>();
}

template <class T>
PetMessageLogic::PrePlayState<T>::~PrePlayState() {
    // The pending time-out would call into this state, so it has to end before the state does.
    Helper::TerminateTask(mTimeoutTaskId);
    if (mPetMessageLogic && mPetMessageLogic->IsWatching(this)) mPetMessageLogic->WatchWnd(nullptr);
}

// A page that neither completes nor fails, or a preload that never answers, would keep the
// figure busy for good.
template <class T>
int32_t PetMessageLogic::PrePlayState<T>::Execute(int32_t id, uint32_t, uint32_t, int32_t) {
    if (id != mTimeoutTaskId) return 0;
    // The task runs once and is spent, so the destructor must not end it under its old id.
    mTimeoutTaskId = 0;
    TV_LOG_NOTICE("pet message not ready in time " << TV_NV(mWndReady) << TV_NV(mPreloaded));
    // No Entry here: this state is left, and goes at the logic's next entry, after the callback.
    mPetMessageLogic->WatchWnd(nullptr);
    mWndReady = mPreloaded = true;
    mPetMessageLogic->ChangeState<T>();
    return 0;
}

template <class T>
void PetMessageLogic::PrePlayState<T>::Start() {
    PetMessageLogic* logic = mPetMessageLogic;
    mWndReady = false;
    mPreloaded = false;
    mSeqId = Helper::NewSeqId();
    if (logic->mShowingWnd) {
        logic->WatchWnd(this);
    } else {
        // Play begins when page and preload are both ready; without a window the page counts as
        // ready from the start.
        mWndReady = true;
    }
    // Scheduled before the preload is asked for: should the answer come during that call, the
    // state has been left and its destructor knows the id to end.
    mTimeoutTaskId = Helper::ScheduleTimeTaskOnce(this, 0, kPrePlayTimeoutMs);
    logic->PreloadMessage(logic->GetCurrentMessage(), mSeqId);
}

template <class T>
void PetMessageLogic::PrePlayState<T>::OnEvent(Event* event) {
    if (event->GetType() != EventType::Logic) return;
    // A failed preload counts as an answer too, so that the message is played rather than held up.
    if (event->GetCode() != LEC::PlayerPreloadDone && event->GetCode() != LEC::PlayerPreloadFailed) return;
    int32_t seqId = 0;
    // Skips answers to other preloads, such as the early one from AddMessage.
    if (!event->GetUserData().Get(seqId) || seqId != mSeqId) return;
    mPreloaded = true;
    if (mWndReady) mPetMessageLogic->ChangeState<T>();
}

template <class T>
void PetMessageLogic::PrePlayState<T>::OnWndReady() {
    mPetMessageLogic->WatchWnd(nullptr);
    mWndReady = true;
    // Whichever comes second, this or the preload's answer, makes the change.
    if (mPreloaded) mPetMessageLogic->ChangeState<T>();
}

PetMessageLogic::PlayPetItemState::~PlayPetItemState() {
    if (mPetMessageLogic && mPetMessageLogic->IsWatching(this)) mPetMessageLogic->WatchWnd(nullptr);
}

void PetMessageLogic::PlayPetItemState::Start() {
    PetMessageLogic* logic = mPetMessageLogic;
    if (logic->mShowingWnd) {
        // Watched before the fade in, so that a window closed early is noticed.
        logic->WatchWnd(this);
        logic->mShowingWnd->FadeIn();
    }
    const std::shared_ptr<PetMessageItem> item = logic->GetCurrentMessage();
    TV_ASSERT(item);
    if (!item) {
        OnPlayed();
        return;
    }
    mUserId = item->userId;
    // Set before PlayInterprop, because OnEvent recognises the end of the film by this number and
    // the user id.
    mSeqId = Helper::NewSeqId();
    if (item->interPropId == 0) {
        // Nothing is performed, so no film end will come.
        OnPlayed();
        return;
    }
    Desktop().PlayInterprop(item->userId, item->interPropId, item->pictureAnimId1, item->pictureAnimId2,
                            item->soundId, item->behaveText, mSeqId, logic->mIdleInterpropId);
}

void PetMessageLogic::PlayPetItemState::OnEvent(Event* event) {
    if (event->GetType() != EventType::Logic || event->GetCode() != LEC::FilmFinish) return;
    int32_t seqId = 0;
    int32_t userId = 0;
    if (!event->GetUserData().Get(seqId) || !event->GetPayload2().Get(userId)) return;
    // Both have to match, so the end of another film or of another figure's film does not finish
    // this play.
    if (seqId != mSeqId || userId != mUserId) return;
    OnPlayed();
}

void PetMessageLogic::PlayPetItemState::OnPlayed() {
    PetMessageLogic* logic = mPetMessageLogic;
    logic->RestoreFigureVisibility();
    // The request holds for one play; the next message again respects a hidden figure.
    logic->mPlayRequested = false;
    // Asked now and not at the start, because the window may have been closed and recycled while
    // the film ran.
    if (logic->mShowingWnd) {
        OnPlayedWithWnd();
    } else {
        OnPlayedWithoutWnd();
    }
}

void PetMessageLogic::PlayPetItemState::OnPlayedWithWnd() {
    PetMessageLogic* logic = mPetMessageLogic;
    logic->WatchWnd(nullptr);
    logic->mCurrentMessage.reset();
    logic->ChangeState<HoldingMessageWndState>();
}

void PetMessageLogic::PlayPetItemState::OnPlayedWithoutWnd() {
    PetMessageLogic* logic = mPetMessageLogic;
    logic->mCurrentMessage.reset();
    logic->ChangeState<HostWaitingState>();
}

void PetMessageLogic::PlayPetItemState::OnViewClose(PetMessageView* view) {
    PetMessageLogic* logic = mPetMessageLogic;
    TV_ASSERT(view == logic->mShowingWnd.get());
    // Fetched before the recycling, after which the view has no window to ask.
    const std::shared_ptr<PetMessageItem> item = view ? view->GetItem() : nullptr;
    logic->RecycleShowWnd();
    // The state stays: stopping the film queues LEC::FilmFinish, and OnPlayed then goes on without
    // a window.
    if (item) Desktop().StopInterprop(item->userId, item->interPropId);
}

void PetMessageLogic::VistorPlayPetItemState::OnPlayedWithoutWnd() {
    // Waiting again takes the next queued message in its Start, so three messages play one after
    // the other until the queue is empty.
    mPetMessageLogic->ChangeState<VistorWaitingState>();
}

}  // namespace tavlin

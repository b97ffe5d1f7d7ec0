/*
 * Holds back a purchase event until a token reply arrives, then dispatches it; a failed reply, a
 * time-out or a lost login ends it with a prompt instead. Start makes the one pending step, and
 * RequestToken arms the timer and asks. Handle or TimeoutTask then leads to Deliver or Fail, and
 * Finish moves the step to the finished list. Steps are freed from there by a later Start rather
 * than at once, since their own code may still be running.
 */
#include "library/client/items/BuyItemProcessor.h"

#include <vector>

#include "library/client/net/NetworkEvent.h"
#include "library/client/net/PresenceRequests.h"
#include "library/client/net/PresenceResponses.h"
#include "library/common/ClientOptions.h"
#include "library/common/Event.h"
#include "library/common/EventDispatcher.h"
#include "library/common/Helper.h"
#include "library/common/LEC.h"
#include "library/common/Logger.h"
#include "library/common/LoginStatus.h"
#include "library/common/NEC.h"
#include "library/common/UEC.h"
#include "library/common/UserInfo.h"

namespace tavlin {

namespace {

constexpr int32_t kBuyFailedPrompt = 238;  // "购买道具失败"
constexpr uint32_t kPromptMilliseconds = 1000;

// The process's steps. Created at the first Start, after the event pool, so they are freed at
// program end before it.
struct Steps {
    std::unique_ptr<BuyItemProcessor> pending;
    std::vector<std::unique_ptr<BuyItemProcessor>> finished;  // freed front to back
    int32_t running = 0;  // handlers and time-outs of steps now on the stack
};

Steps& TheSteps() {
    static Steps steps;
    return steps;
}

// Marks a step's code on the stack: a modal prompt or a delivery may start the next purchase, which
// must not free the step under its own feet.
class RunningGuard {
public:
    RunningGuard() { ++TheSteps().running; }
    ~RunningGuard() { --TheSteps().running; }
    RunningGuard(const RunningGuard&) = delete;
    RunningGuard& operator=(const RunningGuard&) = delete;
};

bool HoldsItemRecord(const Event& event) {
    return event.GetType() == EventType::UserInterface &&
           (event.GetCode() == UEC::BuyAspectItem || event.GetCode() == UEC::BuyBodyCardItem);
}

}  // namespace

// Takes over the event: it is released when another purchase is pending, otherwise the step holds
// it. The step is stored before the request goes out, so that Finish finds it in pending even if
// the answer comes during the call.
bool BuyItemProcessor::Start(Event* event) {
    FreeFinished();
    if (!event) {
        TV_LOG_ERROR("event "
                     << "is null ");
        return false;
    }
    if (TheSteps().pending) {
        event->Release();
        return false;
    }
    TheSteps().pending.reset(new BuyItemProcessor(event));
    TheSteps().pending->RequestToken();
    return true;
}

// Frees nothing while step code is on the stack. The steps are reset one by one because clear does
// not promise an order.
bool BuyItemProcessor::FreeFinished() {
    if (TheSteps().running > 0) return true;  // the next call frees them
    std::vector<std::unique_ptr<BuyItemProcessor>>& finished = TheSteps().finished;
    for (std::unique_ptr<BuyItemProcessor>& step : finished) {
        step.reset();
    }
    finished.clear();
    return true;
}

size_t BuyItemProcessor::FinishedCount() {
    return TheSteps().finished.size();
}

BuyItemProcessor::BuyItemProcessor(Event* event) : mEvent(event) {
    KeepItemRecord();
    if (EventDispatcher* dispatcher = Helper::GetEventDispatcher()) {
        dispatcher->Register(EventType::Network, this);
        dispatcher->Register(EventType::Logic, this);
    }
}

// Also covers a step still waiting, at program end for example, whose event has been neither
// passed on nor released.
BuyItemProcessor::~BuyItemProcessor() {
    Helper::TerminateTask(mTimeoutId);
    if (EventDispatcher* dispatcher = Helper::GetEventDispatcher()) {
        dispatcher->UnregisterAll(this);
    }
    if (mEvent) mEvent->Release();
}

// The event then points at the step's own copy, which lasts however long the reply takes; the step
// must therefore outlive the dispatch in Deliver.
void BuyItemProcessor::KeepItemRecord() {
    if (!HoldsItemRecord(*mEvent)) return;
    if (const ItemInfo* item = PointerParam<ItemInfo>(mEvent->GetUserData())) {
        mItem = std::make_unique<ItemInfo>(*item);
        mEvent->SetUserData(mItem.get());
    }
}

void BuyItemProcessor::RequestToken() {
    TokenReq request{NewSeqId()};
    // Armed before the request is sent, so a reply that comes at once can cancel it.
    mTimeoutId =
        Helper::ScheduleTimeTaskOnce(&mTimeout, 0, static_cast<uint32_t>(gClientConst.BUY_TOKEN_TIMEOUT));
    Helper::SendEvent(EventType::Logic, LEC::GetToken, &request);
}

void BuyItemProcessor::Handle(Event* event) {
    RunningGuard running;
    if (event->GetType() == EventType::Network && event->GetCode() == NEC::TokenInfo) {
        TV_LOG_DEBUG("NEC::TokenInfo"
                     << "Begin");
        OnTokenInfo(event);
        TV_LOG_DEBUG("NEC::TokenInfo"
                     << "End");
    } else if (event->GetType() == EventType::Logic && event->GetCode() == LEC::LoginStatusChange) {
        OnLoginStatusChange(event);
    }
}

void BuyItemProcessor::OnTokenInfo(Event* event) {
    if (!mEvent) return;
    const int32_t* seqId = PointerParam<int32_t>(event->GetPayload2());
    // Replies to other requests fail the sequence check and leave this purchase waiting.
    if (!seqId || !CheckSeqId(*seqId)) return;
    const int32_t* result = PointerParam<int32_t>(event->GetPayload3());
    const TokenRsp* reply = PointerParam<TokenRsp>(event->GetUserData());
    if (result && *result == 0 && reply) {
        // Stored first, so that it is in place when the held event is dispatched.
        UserInfo::GetInstance().mTokens = reply->token;
        Deliver();
    } else {
        Fail();
    }
}

void BuyItemProcessor::OnLoginStatusChange(Event* event) {
    const LoginStatus::Enum* status = event->GetUserData().Get<LoginStatus::Enum>();
    if (mEvent && status && *status != LoginStatus::Login) Fail();
}

void BuyItemProcessor::Deliver() {
    Event* held = mEvent;
    // Cleared before the dispatch, so that neither the destructor nor a nested event touches the
    // held event again.
    mEvent = nullptr;
    StopListening();
    Helper::DispatchEvent(held);  // still pending: a purchase started meanwhile is refused
    Finish();
}

// Needs mEvent set. The step is finished before the prompt opens, so a new purchase can start
// while it is shown.
void BuyItemProcessor::Fail() {
    mEvent->Release();
    mEvent = nullptr;
    StopListening();
    Finish();
    Helper::ShowPromptBoxById(kBuyFailedPrompt, Helper::GetTavlinWndHandle(), true, kPromptMilliseconds);
}

void BuyItemProcessor::StopListening() {
    Helper::TerminateTask(mTimeoutId);
    ClearSeqIds();
    if (EventDispatcher* dispatcher = Helper::GetEventDispatcher()) {
        dispatcher->UnregisterAll(this);
    }
}

// Changes only the owner; the object stays alive and its caller may go on using it.
void BuyItemProcessor::Finish() {
    Steps& steps = TheSteps();
    if (steps.pending.get() == this) steps.finished.push_back(std::move(steps.pending));
}

int32_t BuyItemProcessor::TimeoutTask::Execute(int32_t, uint32_t, uint32_t, int32_t) {
    RunningGuard running;
    // The one-shot task is already running, so StopListening has no timer left to cancel.
    mOwner.mTimeoutId = 0;
    TV_LOG_NOTICE("no token reply in time");
    mOwner.Fail();
    return 0;
}

}  // namespace tavlin

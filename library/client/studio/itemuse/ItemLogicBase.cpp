/*
 * Routes dispatcher events to handlers through a table keyed by channel and code, and matches
 * replies to the requests that caused them. A logic fills the table with On and joins its channels
 * with Listen; an event without an entry is ignored. Checking a reply uses up its pending id, so
 * the same reply is accepted once.
 */
#include "library/client/studio/itemuse/ItemLogicBase.h"

#include "library/client/net/NetworkEvent.h"
#include "library/common/Event.h"
#include "library/common/EventDispatcher.h"
#include "library/common/EventNames.h"
#include "library/common/Helper.h"
#include "library/common/Logger.h"

namespace tavlin {

void ItemLogicBase::Handle(Event* event) {
    const auto found = mHandlers.find({event->GetType(), event->GetCode()});
    if (found == mHandlers.end()) return;
    TV_LOG_DEBUG(EventName(event->GetType(), event->GetCode()) << "Begin");
    found->second(event);
    TV_LOG_DEBUG(EventName(event->GetType(), event->GetCode()) << "End");
}

void ItemLogicBase::On(int32_t channel, int32_t code, Handler handler) {
    mHandlers[{channel, code}] = std::move(handler);
}

void ItemLogicBase::Listen(std::initializer_list<int32_t> channels) {
    EventDispatcher* dispatcher = Helper::GetEventDispatcher();
    if (!dispatcher) return;
    for (int32_t channel : channels) dispatcher->Register(channel, this);
}

void ItemLogicBase::StopListening() {
    if (EventDispatcher* dispatcher = Helper::GetEventDispatcher()) dispatcher->UnregisterAll(this);
}

bool ItemLogicBase::TakeReply(Event* event) {
    const int32_t* seqId = PointerParam<int32_t>(event->GetPayload2());
    return seqId && CheckSeqId(*seqId);
}

// A refused reply still leaves pending true, which lets the caller tell its own failed request
// from a reply meant for another logic. A missing result counts as a failure.
bool ItemLogicBase::CheckReply(Event* event, bool& pending) {
    pending = TakeReply(event);
    if (!pending) return false;
    const int32_t* result = PointerParam<int32_t>(event->GetPayload3());
    if (!result || *result != 0) {
        TV_LOG_ERROR("result fail");
        return false;
    }
    return true;
}

Event* ItemLogicBase::PrepareHeld(int32_t channel, int32_t code) {
    Event* event = Event::Acquire();
    event->SetType(channel);
    event->SetCode(code);
    // The event carries the address of this member, so preparing another held event changes the id
    // the earlier one points at.
    mHeldSeqId = NewSeqId();
    event->SetPayload2(&mHeldSeqId);
    return event;
}

}  // namespace tavlin

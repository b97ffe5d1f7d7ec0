#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <utility>

#include "library/common/IEventHandler.h"
#include "library/common/SeqIdCounter.h"

namespace tavlin {

class Event;

// Base of the item logics of the dress-up tab: the table of the events a logic handles, its
// registration on the dispatcher's channels, and the ids of its pending requests. A reply names its
// request's id in the second payload and its result (0 for success) in the third; a request held by
// a confirmation box points its second payload at the logic's held id. Main thread only.
class ItemLogicBase : public IEventHandler, public SeqIdCounter {
public:
    ItemLogicBase(const ItemLogicBase&) = delete;
    ItemLogicBase& operator=(const ItemLogicBase&) = delete;

    // Runs the handler of the event's channel and code, when the table has one.
    void Handle(Event* event) override;

protected:
    using Handler = std::function<void(Event* event)>;

    ItemLogicBase() = default;

    // Enters the handler of a channel's code; a second entry for the same code replaces the first.
    void On(int32_t channel, int32_t code, Handler handler);
    // Registers with the dispatcher on the channels, in this order.
    void Listen(std::initializer_list<int32_t> channels);
    // Unregisters from every channel.
    void StopListening();

    // True (and no longer pending) when the reply's id is pending here.
    bool TakeReply(Event* event);
    // TakeReply and a result of 0; pending tells whether the id was pending here. A refusal is logged.
    bool CheckReply(Event* event, bool& pending);
    bool CheckReply(Event* event) {
        bool pending = false;
        return CheckReply(event, pending);
    }
    // A pooled event of the channel and code whose second payload points at mHeldSeqId, a new
    // pending id: the request a confirmation box holds until the member answers.
    Event* PrepareHeld(int32_t channel, int32_t code);

    int32_t mHeldSeqId = 0;

private:
    std::map<std::pair<int32_t, int32_t>, Handler> mHandlers;
};

}  // namespace tavlin

#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <vector>

#include "library/common/Event.h"
#include "library/common/IEventHandler.h"

namespace tavlin {

// Per-channel handler lists in registration order and the queue of posted events. Main thread only.
// A handler may register or unregister handlers (itself included), send and post events while it
// handles one: a removed handler's slot is blanked and the lists are compacted when no delivery is
// in progress any more, so no delivery ever loses its place.
class EventDispatcher {
public:
    EventDispatcher() = default;
    // Queued events go back to the pool undelivered.
    ~EventDispatcher();
    EventDispatcher(const EventDispatcher&) = delete;
    EventDispatcher& operator=(const EventDispatcher&) = delete;

    // False for a channel other than 1 to 6; a handler already in the list is not added twice.
    bool Register(int32_t channel, IEventHandler* handler);
    // False when the channel does not exist or the handler is not in its list.
    bool Unregister(int32_t channel, IEventHandler* handler);
    // Removes the handler from every channel.
    void UnregisterAll(IEventHandler* handler);

    // Queues the event for the next DispatchAll.
    void Post(Event* event);
    // Delivers the event at once to every handler of its channel, then releases it to the pool.
    void Send(Event* event);
    // Delivers queued events in order until the queue is empty, including events posted meanwhile.
    void DispatchAll();

    int32_t QueuedCount() const { return static_cast<int32_t>(mQueue.size()); }
    bool IsDispatching() const { return mDepth > 0; }

private:
    using HandlerList = std::vector<IEventHandler*>;

    HandlerList* Channel(int32_t channel);
    void Dispatch(Event* event);
    void Compact();

    std::array<HandlerList, EventType::kLast> mChannels;
    std::deque<Event*> mQueue;
    int32_t mDepth = 0;   // deliveries in progress, nested sends included
    bool mDirty = false;  // a slot was blanked during a delivery
};

}  // namespace tavlin

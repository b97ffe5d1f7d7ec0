/*
 * Delivers events to the handlers of their channel, either at once through Send or later from the
 * queue through Post and DispatchAll. Both paths end in Dispatch, which hands the event back to
 * the pool after its last handler. A handler must therefore neither keep the event nor post or
 * send the same one again.
 */
#include "library/common/EventDispatcher.h"

#include <algorithm>

namespace tavlin {

EventDispatcher::~EventDispatcher() {
    for (Event* event : mQueue) event->Release();
}

EventDispatcher::HandlerList* EventDispatcher::Channel(int32_t channel) {
    if (channel < EventType::kFirst || channel > EventType::kLast) return nullptr;
    // Channels count from 1, the array from 0: channel 4 is slot 3.
    return &mChannels[channel - EventType::kFirst];
}

bool EventDispatcher::Register(int32_t channel, IEventHandler* handler) {
    HandlerList* list = Channel(channel);
    if (!list) {
        TV_LOG_ERROR("no such channel " << TV_NV(channel));
        return false;
    }
    if (handler && std::find(list->begin(), list->end(), handler) == list->end()) list->push_back(handler);
    return true;
}

bool EventDispatcher::Unregister(int32_t channel, IEventHandler* handler) {
    HandlerList* list = Channel(channel);
    if (!list || !handler) return false;
    auto slot = std::find(list->begin(), list->end(), handler);
    if (slot == list->end()) return false;
    // With handlers A, B, C and A removing itself at index 0 during a delivery, erasing would move
    // B there and the loop would go on to C, skipping B.
    if (mDepth == 0) {
        list->erase(slot);
    } else {
        *slot = nullptr;
        mDirty = true;
    }
    return true;
}

void EventDispatcher::UnregisterAll(IEventHandler* handler) {
    for (int32_t channel = EventType::kFirst; channel <= EventType::kLast; ++channel) {
        Unregister(channel, handler);
    }
}

void EventDispatcher::Post(Event* event) {
    if (event) mQueue.push_back(event);
}

void EventDispatcher::Send(Event* event) {
    if (event) Dispatch(event);
}

void EventDispatcher::DispatchAll() {
    while (!mQueue.empty()) {
        Event* event = mQueue.front();
        // Taken off before delivery, so a handler that calls DispatchAll itself does not deliver
        // this event again.
        mQueue.pop_front();
        Dispatch(event);
    }
}

void EventDispatcher::Dispatch(Event* event) {
    ++mDepth;
    if (HandlerList* list = Channel(event->GetType())) {
        // The end is read anew at every step: a handler registered meanwhile gets this event too.
        for (std::size_t i = 0; i < list->size(); ++i) {
            if (IEventHandler* handler = (*list)[i]) handler->Handle(event);
        }
    }
    --mDepth;
    if (mDepth == 0 && mDirty) Compact();
    // Also reached for a channel that does not exist, so such an event still returns to the pool.
    event->Release();
}

void EventDispatcher::Compact() {
    for (HandlerList& list : mChannels) std::erase(list, nullptr);
    mDirty = false;
}

}  // namespace tavlin

#pragma once

#include <algorithm>
#include <concepts>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "library/common/EventDispatcher.h"
#include "library/common/IEventHandler.h"

namespace tavlin::test {

// A callback of an event that returns nothing.
template <class F>
concept CallsBack = std::invocable<F&, Event*> && std::is_void_v<std::invoke_result_t<F&, Event*>>;

// Listens to channels of a dispatcher while it lives and keeps each event it hears, in order: its
// channel, code and a note. `onEvent`, when given, sees each event as it is delivered (payloads live
// only then: it reads them, or answers through them); what it returns, when it returns text, is the
// event's note.
class EventRecorder : public IEventHandler {
public:
    struct Seen {
        int32_t channel = 0;
        int32_t code = 0;
        std::string note;
        bool operator==(const Seen&) const = default;
        // "channel/code", then " note" when there is one.
        std::string Text() const {
            std::string text = std::to_string(channel) + "/" + std::to_string(code);
            return note.empty() ? text : text + " " + note;
        }
    };
    using Describe = std::function<std::string(Event*)>;

    EventRecorder(EventDispatcher& dispatcher, std::vector<int32_t> channels, Describe onEvent = {})
        : mDispatcher(dispatcher), mOnEvent(std::move(onEvent)) {
        for (const int32_t channel : channels) mDispatcher.Register(channel, this);
    }
    template <CallsBack OnEvent>
    EventRecorder(EventDispatcher& dispatcher, std::vector<int32_t> channels, OnEvent onEvent)
        : EventRecorder(dispatcher, std::move(channels), [onEvent](Event* event) mutable {
              onEvent(event);
              return std::string();
          }) {}
    template <std::invocable<Event*> OnEvent = Describe>
    EventRecorder(EventDispatcher& dispatcher, int32_t channel, OnEvent onEvent = {})
        : EventRecorder(dispatcher, std::vector<int32_t>{channel}, std::move(onEvent)) {}
    ~EventRecorder() override { mDispatcher.UnregisterAll(this); }
    EventRecorder(const EventRecorder&) = delete;
    EventRecorder& operator=(const EventRecorder&) = delete;

    void Handle(Event* event) override {
        mSeen.push_back({event->GetType(), event->GetCode(), mOnEvent ? mOnEvent(event) : std::string()});
    }

    const std::vector<Seen>& All() const { return mSeen; }
    // Each event as Seen::Text().
    std::vector<std::string> Texts() const {
        std::vector<std::string> texts;
        for (const Seen& seen : mSeen) texts.push_back(seen.Text());
        return texts;
    }
    bool Has(std::string_view text) const {
        return std::any_of(mSeen.begin(), mSeen.end(), [&](const Seen& seen) { return seen.Text() == text; });
    }
    int Count(int32_t channel, int32_t code) const {
        return static_cast<int>(std::count_if(mSeen.begin(), mSeen.end(), [&](const Seen& seen) {
            return seen.channel == channel && seen.code == code;
        }));
    }
    void Clear() { mSeen.clear(); }

private:
    EventDispatcher& mDispatcher;
    Describe mOnEvent;
    std::vector<Seen> mSeen;
};

}  // namespace tavlin::test

/*
 * Checks the order in which EventDispatcher delivers, what happens when handlers change the
 * registrations or send again during a delivery, and that events return to their pool. Handlers
 * write what they receive into one shared list, and Take empties it between steps so that a check
 * sees just the latest deliveries. Send delivers at once, while Post queues until DispatchAll.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "library/common/EventDispatcher.h"

namespace tavlin {
namespace {

// Writes "name:code" for every event it receives; an optional reaction runs inside Handle.
class RecordingHandler : public IEventHandler {
public:
    RecordingHandler(std::string name, std::vector<std::string>& seen)
        : mName(std::move(name)), mSeen(seen) {}
    void Handle(Event* event) override {
        mSeen.push_back(mName + ":" + std::to_string(event->GetCode()));
        // This has to stay the last statement: a reaction may delete the handler, after which no
        // member can be touched.
        if (react) react(event);
    }
    std::function<void(Event*)> react;

private:
    std::string mName;
    std::vector<std::string>& mSeen;
};

using Seen = std::vector<std::string>;

class EventDispatcherTest : public ::testing::Test {
public:
    void Send(int32_t code, int32_t channel = EventType::Logic) { dispatcher.Send(Make(code, channel)); }
    void Post(int32_t code, int32_t channel = EventType::Logic) { dispatcher.Post(Make(code, channel)); }
    // The event comes from the pool, and whoever passes it to Send or Post gives it up: the
    // dispatcher releases it, so a test must not use it afterwards.
    static Event* Make(int32_t code, int32_t channel) {
        Event* event = Event::Acquire();
        event->SetType(channel);
        event->SetCode(code);
        return event;
    }
    Seen Take() {
        Seen out;
        // Swapping keeps the list object itself in place, which matters because the handlers hold
        // a reference to it.
        out.swap(seen);
        return out;
    }

    EventDispatcher dispatcher;
    Seen seen;
    RecordingHandler a{"a", seen}, b{"b", seen}, c{"c", seen};
};

TEST_F(EventDispatcherTest, DeliversInRegistrationOrderOncePerHandler) {
    EXPECT_FALSE(dispatcher.Register(0, &a));
    EXPECT_FALSE(dispatcher.Register(7, &a));
    for (int32_t channel = 1; channel <= 6; ++channel) EXPECT_TRUE(dispatcher.Register(channel, &c));
    EXPECT_TRUE(dispatcher.Register(EventType::Logic, &b));
    // A second registration succeeds but adds no second slot, so b receives code 10 once. It comes
    // after c, which the loop registered first.
    EXPECT_TRUE(dispatcher.Register(EventType::Logic, &b));
    EXPECT_TRUE(dispatcher.Unregister(EventType::Network, &c));
    EXPECT_FALSE(dispatcher.Unregister(EventType::Network, &c));
    EXPECT_FALSE(dispatcher.Unregister(9, &c));
    Send(10);
    Send(11, EventType::Network);
    Send(12, EventType::Application);
    EXPECT_EQ(Take(), (Seen{"c:10", "b:10", "c:12"}));
}

TEST_F(EventDispatcherTest, ChangesDuringDelivery) {
    struct Case {
        const char* what;
        std::function<void(EventDispatcherTest&)> arrange;
        Seen first, second;
    } cases[] = {
        {"a handler unregisters itself",
         [](EventDispatcherTest& t) {
             // Removing a's slot moves the later ones up. The delivery must still reach b and not
             // step over it.
             t.a.react = [&t](Event*) { t.dispatcher.Unregister(EventType::Logic, &t.a); };
         },
         {"a:1", "b:1", "c:1"},
         {"b:2", "c:2"}},
        {"a handler unregisters the next one",
         [](EventDispatcherTest& t) { t.a.react = [&t](Event*) { t.dispatcher.UnregisterAll(&t.b); }; },
         {"a:1", "c:1"},
         {"a:2", "c:2"}},
        {"a handler registers another, which gets the same event",
         [](EventDispatcherTest& t) {
             t.dispatcher.Unregister(EventType::Logic, &t.c);
             t.a.react = [&t](Event*) { t.dispatcher.Register(EventType::Logic, &t.c); };
         },
         {"a:1", "b:1", "c:1"},
         {"a:2", "b:2", "c:2"}},
        {"a nested send removes a slot the outer delivery stands on",
         [](EventDispatcherTest& t) {
             // Trace: a gets 1 and sends 5, which reaches a, b and c before the outer delivery
             // goes on. While handling 5, b removes a, the slot the outer delivery is at, yet b
             // and c must still get 1 exactly once.
             t.a.react = [&t](Event* e) {
                 // Without this condition the nested event would make a send again without end.
                 if (e->GetCode() == 1) t.Send(5);
             };
             t.b.react = [&t](Event* e) {
                 if (e->GetCode() == 5) t.dispatcher.Unregister(EventType::Logic, &t.a);
             };
         },
         {"a:1", "a:5", "b:5", "c:5", "b:1", "c:1"},
         {"b:2", "c:2"}},
    };
    for (Case& test : cases) {
        // Unregistering before registering restores the order a, b, c, whatever slots the previous
        // case removed or added.
        for (RecordingHandler* h : {&a, &b, &c}) {
            h->react = nullptr;
            dispatcher.UnregisterAll(h);
            dispatcher.Register(EventType::Logic, h);
        }
        test.arrange(*this);
        Send(1);
        EXPECT_EQ(Take(), test.first) << test.what;
        // With the reactions gone, the second event shows only the registrations that the first
        // one left behind.
        a.react = b.react = c.react = nullptr;
        Send(2);
        EXPECT_EQ(Take(), test.second) << test.what;
    }
}

TEST_F(EventDispatcherTest, AHandlerMayDeleteItselfWhileHandling) {
    auto* self = new RecordingHandler("self", seen);
    self->react = [this, self](Event*) {
        dispatcher.UnregisterAll(self);
        // This also destroys the running lambda, which is stored in the handler's react member, so
        // nothing captured may be read after it.
        delete self;
    };
    dispatcher.Register(EventType::Logic, self);
    dispatcher.Register(EventType::Logic, &a);
    Send(1);
    Send(2);
    EXPECT_EQ(Take(), (Seen{"self:1", "a:1", "a:2"}));
}

TEST_F(EventDispatcherTest, PostsWaitForDispatchAllAndPostsDuringItRunInIt) {
    dispatcher.Register(EventType::Logic, &a);
    a.react = [this](Event* e) {
        // Event 3 is posted while the queue is being worked off and must run in the same
        // DispatchAll, after 2, which was already waiting.
        if (e->GetCode() == 1) Post(3);
    };
    Post(1);
    Post(2);
    EXPECT_TRUE(Take().empty());
    EXPECT_EQ(dispatcher.QueuedCount(), 2);
    dispatcher.DispatchAll();
    EXPECT_EQ(Take(), (Seen{"a:1", "a:2", "a:3"}));
    EXPECT_EQ(dispatcher.QueuedCount(), 0);
}

TEST_F(EventDispatcherTest, DeliveredAndQueuedEventsGoBackToThePool) {
    int32_t freeBefore = Event::FreeCount();
    dispatcher.Register(EventType::Logic, &a);
    Send(1);
    Send(2, 9);  // no such channel: released undelivered
    EXPECT_EQ(Event::FreeCount(), freeBefore);
    {
        EventDispatcher other;
        other.Post(Make(1, EventType::Logic));
        // One event now waits in the other dispatcher's queue. Its destructor has to release it,
        // which the check after the block confirms.
        EXPECT_EQ(Event::FreeCount(), freeBefore - 1);
    }
    EXPECT_EQ(Event::FreeCount(), freeBefore);
}

}  // namespace
}  // namespace tavlin

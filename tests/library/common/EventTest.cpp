/*
 * Checks the event pool, the typed payloads that events carry, and the names and numbers of event
 * codes. The pool is shared by the whole process, so tests compare against counts taken at their
 * start and release whatever they acquire. A payload read distinguishes three cases: the held type
 * gives the value, an empty payload gives a shared default, and another type gives null.
 */
#include <gtest/gtest.h>

#include <string>

#include "library/common/AEC.h"
#include "library/common/Event.h"
#include "library/common/EventNames.h"
#include "library/common/LEC.h"
#include "library/common/NEC.h"
#include "library/common/UEC.h"
#include "tests/library/common/LogCapture.h"

namespace tavlin {
namespace {

TEST(EventPoolTest, HandsOutResetEventsLastReleasedFirst) {
    Event* event = Event::Acquire();
    event->SetType(EventType::Logic);
    event->SetCode(LEC::GetUpdateList);
    event->SetUserData(7);
    event->Release();
    Event* again = Event::Acquire();
    // The pool hands back the event released last, so the same address returns, and type, code and
    // payload must not carry over from its former use.
    EXPECT_EQ(again, event);
    EXPECT_EQ(again->GetType(), 0);
    EXPECT_EQ(again->GetCode(), 0);
    EXPECT_TRUE(again->GetUserData().Empty());
    again->Release();
}

TEST(EventPoolTest, GrowsByFiveWhenEmpty) {
    // Draining the pool first makes the next Acquire the one that has to grow it: five new events,
    // one handed out, four free.
    std::vector<Event*> taken;
    while (Event::FreeCount() > 0) taken.push_back(Event::Acquire());
    int32_t size = Event::PoolSize();
    taken.push_back(Event::Acquire());
    EXPECT_EQ(Event::PoolSize(), size + 5);
    EXPECT_EQ(Event::FreeCount(), 4);
    for (Event* event : taken) event->Release();
    EXPECT_EQ(Event::FreeCount(), Event::PoolSize());
}

TEST(EventPoolTest, HoldingManyEventsGrowsItsRoomLogarithmicallyOften) {
    std::vector<Event*> taken;
    int growths = 0;
    size_t capacity = Event::PoolCapacity();
    for (int i = 0; i < 100000; ++i) {
        taken.push_back(Event::Acquire());
        // Counts how often the pool's storage is enlarged. Making room for just five more events
        // at a time would change it about 20000 times over 100000 events, far above the limit.
        if (Event::PoolCapacity() != capacity) {
            capacity = Event::PoolCapacity();
            ++growths;
        }
    }
    EXPECT_LE(growths, 20);  // doubling from 10: 14
    for (Event* event : taken) event->Release();
    EXPECT_EQ(Event::PoolCapacity(), capacity);  // giving back never grows it
}

TEST(UserDataTest, GetGivesHeldValueSharedDefaultOrNull) {
    int answer = 42;
    UserData held(&answer);
    // Get returns a pointer to the held value. The value is itself an int*, so one dereference
    // gives the address of answer and two give the number.
    ASSERT_NE(held.Get<int*>(), nullptr);
    EXPECT_EQ(*held.Get<int*>(), &answer);
    **held.Get<int*>() = 43;  // handlers answer through pointer payloads
    EXPECT_EQ(answer, 43);

    UserData empty, otherEmpty;
    int** shared = empty.Get<int*>();
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(*shared, nullptr);
    // Equal addresses show that empty payloads of one requested type share a single default, so
    // writing through that pointer would show up in the others.
    EXPECT_EQ(otherEmpty.Get<int*>(), shared);
    EXPECT_EQ(*empty.Get<std::string>(), "");
    EXPECT_FALSE(*empty.Get<bool>());

    UserData text(std::string("abc"));
    EXPECT_EQ(text.Get<int>(), nullptr);
    EXPECT_EQ(*text.Get<std::string>(), "abc");
}

TEST(UserDataTest, CopyFormFillsOnlyForTheHeldType) {
    bool flag = false;
    EXPECT_TRUE(UserData(true).Get(flag));
    EXPECT_TRUE(flag);
    flag = false;
    // Unlike the pointer form, the copying form reports an empty payload as a failure and leaves
    // the target alone, so a caller can tell a missing value from a false one.
    EXPECT_FALSE(UserData().Get(flag));
    EXPECT_FALSE(UserData(1).Get(flag));
    EXPECT_FALSE(flag);
}

TEST(UserDataTest, EventSlotsCopyValuesOnly) {
    Event* event = Event::Acquire();
    UserData value(5);
    event->SetUserData(value);
    event->SetPayload2(std::string("two"));
    event->SetPayload3(3.5f);
    EXPECT_EQ(*event->GetUserData().Get<int>(), 5);
    EXPECT_EQ(*event->GetPayload2().Get<std::string>(), "two");
    EXPECT_EQ(*event->GetPayload3().Get<float>(), 3.5f);
    EXPECT_EQ(*value.Get<int>(), 5);
    event->Release();
}

#ifdef TAVLIN_TEST_BUILD
TEST(UserDataTest, ReadingAnotherTypeLogsTheEventInTestBuilds) {
    test::LogCapture log;
    Event* event = Event::Acquire();
    event->SetType(EventType::Logic);
    event->SetCode(LEC::ItemInfoList);
    int32_t seqId = 9;
    event->SetPayload2(&seqId);
    // The payload holds an int32_t*, so asking for long* is a mismatch: the result is null and the
    // log names the event by channel and code, which the payload therefore has to know.
    EXPECT_EQ(event->GetPayload2().Get<long*>(), nullptr);
    EXPECT_TRUE(log.Has(LogLevel::Error, "LEC::ItemInfoList"));
    log.Clear();
    EXPECT_NE(event->GetPayload2().Get<int32_t*>(), nullptr);
    EXPECT_NE(event->GetUserData().Get<long*>(), nullptr);  // empty: the default, no mismatch
    EXPECT_TRUE(log.Lines().empty());
    event->Release();
}
#endif

TEST(EventNameTest, PrefixedNamesOfEveryChannel) {
    struct Case {
        int32_t channel, code;
        const char* name;
    } cases[] = {
        {1, 221, "NEC::UpdateList"},        {2, 56, "LEC::GetUpdateList"},
        {2, 138, "LEC::GetItemInfoList"},   {2, 188, "LEC::FilmEnded"},
        {4, 6, "AEC::AfterResetDevice"},    {5, 2, "UEC::TurnPreviewRole"},
        {5, 127, "UEC::PetNotifyMsgClick"}, {4, 99, "AEC::99"},
        {3, 7, "channel 3 code 7"},
    };
    // An unnamed code in a named channel prints its number, as in "AEC::99", while channel 3 has
    // no prefix and gives the plain form.
    for (const Case& c : cases) EXPECT_EQ(EventName(c.channel, c.code), c.name);
}

TEST(EventNameTest, CodesKeepTheirNumbers) {
    struct Case {
        int32_t code, number;
    } cases[] = {
        {AEC::StopApp, 1},
        {AEC::AppStarted, 2},
        {AEC::AppStopped, 3},
        {AEC::AfterResetDevice, 6},
        {LEC::ItemInfoList, 16},
        {LEC::GetUpdateList, 56},
        {LEC::GetItemInfoList, 138},
        {LEC::PlayerPreloadDone, 185},
        {LEC::PlayerPreloadFailed, 186},
        {LEC::FilmStarted, 187},
        {LEC::FilmEnded, 188},
        {LEC::FilmFinish, 188},
        {NEC::UpdateList, 221},
        {UEC::TurnPreviewRole, 2},
        {UEC::PreviewYaw, 2},
        {UEC::MovementStateFinish, 110},
        {UEC::ChatMessageWndActivity, 119},
        {UEC::PetNotifyMsgClick, 127},
    };
    // Codes are unique neither across channels nor within one: 2 is AppStarted in AEC and both
    // TurnPreviewRole and PreviewYaw in UEC. Handlers must therefore compare the channel too, and
    // EventName can give just one of the shared names.
    for (const Case& c : cases) EXPECT_EQ(c.code, c.number);
}

}  // namespace
}  // namespace tavlin

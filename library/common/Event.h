#pragma once

#include <cstddef>
#include <cstdint>

#include "library/common/EventType.h"
#include "library/common/UserData.h"

namespace tavlin {

// A pooled event: channel, code and three payloads. Events are taken with Acquire and go back to
// the pool after their last handler; they are never deleted while the program runs. Main thread
// only.
class Event {
public:
    // A reset event from the pool; the pool grows by 5 when it is empty.
    static Event* Acquire();
    // Number of events the pool has ever created, and of those now free.
    static int32_t PoolSize();
    static int32_t FreeCount();
    // Events the pool has room for without allocating; it grows by doubling.
    static size_t PoolCapacity();

    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    // Gives the event back to the pool; the most recently released event is handed out next.
    void Release();
    // Channel and code to 0, payloads emptied.
    void Reset();

    EventType::Enum GetType() const { return mType; }
    int32_t GetCode() const { return mCode; }
    void SetType(EventType::Enum type) { mType = type; }
    void SetType(int32_t channel) { mType = static_cast<EventType::Enum>(channel); }
    void SetCode(int32_t code) { mCode = code; }

    // The first payload (the user data), the second and the third.
    UserData& GetUserData() { return mUserData; }
    UserData& GetPayload2() { return mPayload2; }
    UserData& GetPayload3() { return mPayload3; }
    const UserData& GetUserData() const { return mUserData; }
    const UserData& GetPayload2() const { return mPayload2; }
    const UserData& GetPayload3() const { return mPayload3; }
    void SetUserData(const UserData& value) { mUserData = value; }
    void SetPayload2(const UserData& value) { mPayload2 = value; }
    void SetPayload3(const UserData& value) { mPayload3 = value; }

private:
    friend class EventPool;
    Event();
    ~Event() = default;

    EventType::Enum mType = static_cast<EventType::Enum>(0);
    int32_t mCode = 0;
    UserData mUserData;
    UserData mPayload2;
    UserData mPayload3;
};

}  // namespace tavlin

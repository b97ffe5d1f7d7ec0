#include "library/common/Event.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace tavlin {

// Every event ever created, and the free ones; created with 10 events on first use.
class EventPool {
public:
    static EventPool& Instance() {
        static EventPool pool;
        return pool;
    }

    Event* Take() {
        if (mFree.empty()) Grow(kGrowBy);
        Event* event = mFree.back();
        mFree.pop_back();
        event->Reset();
        return event;
    }

    // Never allocates: room for every event was reserved when the pool grew.
    void Give(Event* event) { mFree.push_back(event); }

    int32_t Size() const { return static_cast<int32_t>(mAll.size()); }
    int32_t FreeCount() const { return static_cast<int32_t>(mFree.size()); }
    size_t Capacity() const { return mFree.capacity(); }

private:
    static constexpr int kInitial = 10;
    static constexpr int kGrowBy = 5;

    struct Deleter {
        void operator()(Event* event) const { delete event; }
    };

    EventPool() { Grow(kInitial); }

    void Grow(int count) {
        // Room for every event, so that giving them back never allocates; doubled, not stepped, so
        // that growing 5 at a time stays linear.
        const size_t total = mAll.size() + static_cast<size_t>(count);
        if (mAll.capacity() < total) mAll.reserve(std::max(total, 2 * mAll.capacity()));
        if (mFree.capacity() < total) mFree.reserve(std::max(total, 2 * mFree.capacity()));
        for (int i = 0; i < count; ++i) {
            mAll.emplace_back(new Event());
            mFree.push_back(mAll.back().get());
        }
    }

    std::vector<std::unique_ptr<Event, Deleter>> mAll;
    std::vector<Event*> mFree;
};

Event::Event() {
    mUserData.mOwner = this;
    mPayload2.mOwner = this;
    mPayload3.mOwner = this;
}

Event* Event::Acquire() {
    return EventPool::Instance().Take();
}

int32_t Event::PoolSize() {
    return EventPool::Instance().Size();
}

size_t Event::PoolCapacity() {
    return EventPool::Instance().Capacity();
}

int32_t Event::FreeCount() {
    return EventPool::Instance().FreeCount();
}

void Event::Release() {
    EventPool::Instance().Give(this);
}

void Event::Reset() {
    mType = static_cast<EventType::Enum>(0);
    mCode = 0;
    mUserData.Reset();
    mPayload2.Reset();
    mPayload3.Reset();
}

}  // namespace tavlin

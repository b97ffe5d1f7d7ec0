#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "library/client/net/ThreadSafePipeLine.h"
#include "platform/sys/ForeignLoop.h"

namespace tavlin {

// The requester of one transfer as its results see it: emptied when the requester is destroyed,
// so results of a gone requester are dropped. Touched on the main thread only.
template <class Listener>
struct TransferRequester {
    Listener* listener = nullptr;
};

template <class Listener>
using TransferRequesterPtr = std::shared_ptr<TransferRequester<Listener>>;

// The requests a listener has started; it empties them all when it is destroyed.
template <class Listener>
class TransferRequesters {
public:
    TransferRequesters() = default;
    TransferRequesters(const TransferRequesters&) = delete;
    TransferRequesters& operator=(const TransferRequesters&) = delete;
    ~TransferRequesters() {
        for (auto& requester : mRequesters) {
            requester->listener = nullptr;
        }
    }

    TransferRequesterPtr<Listener> Add(Listener* listener) {
        std::erase_if(mRequesters, [](const auto& requester) { return requester.use_count() == 1; });
        mRequesters.push_back(
            std::make_shared<TransferRequester<Listener>>(TransferRequester<Listener>{listener}));
        return mRequesters.back();
    }

private:
    std::vector<TransferRequesterPtr<Listener>> mRequesters;
};

// One result of a transfer: its requester, a state and that state's value.
template <class Listener>
struct TransferRecord {
    TransferRequesterPtr<Listener> requester;
    int32_t state = 0;
    int64_t value = 0;
    std::string text;
};

// Results of one transfer kind on their way from the worker to the main thread. Each frame hands
// out the summed progress of the front requester, then at most one other record.
template <class Listener, int32_t kProgressState>
class TransferResults {
public:
    using Record = TransferRecord<Listener>;

    // Worker side; wakes the main loop, which may sleep.
    void Push(Record record) {
        mIncoming.Push(std::move(record));
        sys::WakeForeignLoop();
    }
    // Main thread: whether a frame would hand something out.
    bool HasWork() { return !mPending.empty() || !mIncoming.IsEmpty(); }

    // Main thread; deliver(record) is called for each record handed out in this frame.
    template <class Deliver>
    void DeliverFrame(Deliver&& deliver) {
        std::vector<Record> arrived;
        mIncoming.PopAll(arrived);
        for (Record& record : arrived) {
            mPending.push_back(std::move(record));
        }
        if (!mPending.empty() && mPending.front().state == kProgressState) {
            Record sum{mPending.front().requester, kProgressState, 0, {}};
            while (!mPending.empty() && mPending.front().state == kProgressState &&
                   mPending.front().requester == sum.requester) {
                sum.value += mPending.front().value;
                mPending.pop_front();
            }
            Handout(sum, deliver);
        }
        if (!mPending.empty() && mPending.front().state != kProgressState) {
            Record record = std::move(mPending.front());
            mPending.pop_front();
            Handout(record, deliver);
        }
    }

private:
    template <class Deliver>
    static void Handout(const Record& record, Deliver& deliver) {
        if (record.requester && record.requester->listener) {
            deliver(*record.requester->listener, record);
        }
    }

    ThreadSafePipeLine<Record, 0> mIncoming;
    std::deque<Record> mPending;
};

}  // namespace tavlin

#pragma once

#include <cstdint>
#include <memory>

#include "library/client/net/ItemInfo.h"
#include "library/common/IEventHandler.h"
#include "library/common/SeqIdCounter.h"
#include "library/common/Task.h"

namespace tavlin {

class Event;

// The step before every purchase: asks the presence server for the member's points balance, writes
// it into the current-user record and only then delivers the held purchase event, so that the
// confirmation compares the price with a fresh balance. One step runs at a time in the process. A
// failed reply, no reply within BUY_TOKEN_TIMEOUT ms, or a lost presence link ends the step: the
// event goes back to the pool and the member is told. Main thread only.
class BuyItemProcessor : public IEventHandler, public SeqIdCounter {
public:
    // Takes over the prepared event (UEC::SaveCast, UEC::BuyAspectItem, UEC::BuyBodyCardItem).
    // Frees the finished steps first; while a step is pending the event goes back to the pool
    // undelivered and the result is false.
    static bool Start(Event* event);
    // Frees the steps that have ended; true.
    static bool FreeFinished();
    // Steps that have ended and wait to be freed.
    static size_t FinishedCount();

    ~BuyItemProcessor() override;
    BuyItemProcessor(const BuyItemProcessor&) = delete;
    BuyItemProcessor& operator=(const BuyItemProcessor&) = delete;

    // NEC::TokenInfo and LEC::LoginStatusChange; every other event is ignored.
    void Handle(Event* event) override;

private:
    class TimeoutTask : public ITask {
    public:
        explicit TimeoutTask(BuyItemProcessor& owner) : mOwner(owner) {}
        int32_t Execute(int32_t id, uint32_t time, uint32_t frames, int32_t userParam) override;

    private:
        BuyItemProcessor& mOwner;
    };

    explicit BuyItemProcessor(Event* event);

    // The item record a held purchase points at may belong to a page that goes away before the
    // reply: the event is pointed at a copy kept here.
    void KeepItemRecord();
    void RequestToken();
    void OnTokenInfo(Event* event);
    void OnLoginStatusChange(Event* event);
    // Delivers the held event after a successful reply.
    void Deliver();
    // Ends without delivering: the event back to the pool, the member told.
    void Fail();
    // No more replies, link notices or time-out.
    void StopListening();
    // No longer pending: onto the finished list, freed by the next Start or FreeFinished.
    void Finish();

    Event* mEvent = nullptr;
    std::unique_ptr<ItemInfo> mItem;
    TimeoutTask mTimeout{*this};
    int32_t mTimeoutId = 0;
};

}  // namespace tavlin

#pragma once

#include <ace/Message_Block.h>

#include <cstdio>
#include <functional>
#include <string>

#include "library/client/net/Linkman.h"
#include "library/client/net/MessageQueue.h"
#include "library/common/EventDispatcher.h"
#include "tests/library/client/net/LoopbackFixture.h"
#include "tests/support/EventRecorder.h"

namespace tavlin {

// Hex text of a 32-bit little-endian value: " 2A 00 00 00 ".
inline std::string I(int32_t value) {
    char text[20];
    const auto bits = static_cast<uint32_t>(value);
    std::snprintf(text, sizeof(text), " %02X %02X %02X %02X ", bits & 0xFF, (bits >> 8) & 0xFF,
                  (bits >> 16) & 0xFF, bits >> 24);
    return text;
}

// Runs a callback for every event of one channel while it is delivered (records live only then).
using EventProbe = test::EventRecorder;

// A logic event (channel 2) with its three payloads, delivered at once.
inline void SendLogic(EventDispatcher& dispatcher, int32_t code, const UserData& p1 = {},
                      const UserData& p2 = {}, const UserData& p3 = {}) {
    Event* event = Event::Acquire();
    event->SetType(EventType::Logic);
    event->SetCode(code);
    event->SetUserData(p1);
    event->SetPayload2(p2);
    event->SetPayload3(p3);
    dispatcher.Send(event);
}

// Waits (bounded) until the network thread queued a block for the link, leaves it first in the
// queue, then runs the link's tick.
inline bool TickWhenDelivered(Linkman& link, uint32_t milliseconds) {
    ACE_Message_Block* block = nullptr;
    if (link.GetWorker().GetQueue()->Dequeue(block, milliseconds) != 0) {
        return false;
    }
    link.GetWorker().GetQueue()->Enqueue(block);
    link.Execute();
    return true;
}

// A received body as the network thread hands it over.
inline ACE_Message_Block* BodyBlock(const std::string& bytes) {
    auto* block = new ACE_Message_Block(bytes.size() + 1);
    block->copy(bytes.data(), bytes.size());
    return block;
}

}  // namespace tavlin

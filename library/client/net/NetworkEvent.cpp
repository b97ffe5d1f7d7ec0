/*
 * Fills an acquired event with the network type, a code and all three payload slots, writing empty
 * slots too.
 */
#include "library/client/net/NetworkEvent.h"

namespace tavlin {

Event* MakeNetworkEvent(int32_t code, const UserData& p1, const UserData& p2, const UserData& p3) {
    Event* event = Event::Acquire();
    event->SetType(EventType::Network);
    event->SetCode(code);
    event->SetUserData(p1);
    event->SetPayload2(p2);
    event->SetPayload3(p3);
    return event;
}

}  // namespace tavlin

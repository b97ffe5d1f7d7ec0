#pragma once

#include <cstdint>

#include "library/common/Event.h"

namespace tavlin {

class EventDispatcher;

// A pooled network event (channel 1) with its three payloads; an empty UserData leaves a slot empty.
Event* MakeNetworkEvent(int32_t code, const UserData& p1 = {}, const UserData& p2 = {},
                        const UserData& p3 = {});

// The pointer an event payload holds as T*, or null when it is empty, null or of another type.
template <class T>
T* PointerParam(const UserData& slot) {
    T* const* held = slot.Get<T*>();
    return held != nullptr ? *held : nullptr;
}

}  // namespace tavlin

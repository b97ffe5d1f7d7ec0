#pragma once

#include "library/common/Event.h"
#include "library/common/Logger.h"

namespace tavlin {

// Every event receiver. Handle tests the channel first, then switches on the code; a handler calls
// EventDispatcher::UnregisterAll from its destructor.
class IEventHandler {
public:
    virtual ~IEventHandler() = default;
    virtual void Handle(Event* event) = 0;
};

}  // namespace tavlin

// The DEBUG lines around a handled code: the enumerator as written, then "Begin" or "End".
#define TV_LOG_EVENT_BEGIN(code) TV_LOG_DEBUG(#code "Begin")
#define TV_LOG_EVENT_END(code) TV_LOG_DEBUG(#code "End")
// One logged case of an event switch.
#define TV_CASE(code, call)       \
    case code:                    \
        TV_LOG_EVENT_BEGIN(code); \
        call;                     \
        TV_LOG_EVENT_END(code);   \
        break

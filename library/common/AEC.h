#pragma once

#include "library/common/EventCodeTable.h"

// Application events (channel 4).
#define TAVLIN_AEC_CODES(X) \
    X(StopApp, 1)           \
    X(AppStarted, 2)        \
    X(AppStopped, 3)        \
    X(AfterResetDevice, 6)

namespace tavlin {

struct AEC {
    enum Enum : int32_t { TAVLIN_AEC_CODES(TAVLIN_EVENT_CODE_ENUMERATOR) };
    // The enumerator's name without prefix, or null for an unknown code.
    static const char* Name(int32_t code);
};

}  // namespace tavlin

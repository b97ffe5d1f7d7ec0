#pragma once

#include "library/common/EventCodeTable.h"

// Replies and notices of the presence and chat links (channel 1).
#define TAVLIN_NEC_CODES(X) X(UpdateList, 221)

namespace tavlin {

struct NEC {
    enum Enum : int32_t { TAVLIN_NEC_CODES(TAVLIN_EVENT_CODE_ENUMERATOR) };
    // The enumerator's name without prefix, or null for an unknown code.
    static const char* Name(int32_t code);
};

}  // namespace tavlin

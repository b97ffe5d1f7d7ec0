#pragma once

#include "library/common/EventCodeTable.h"

// Requests and notices between logic modules and to the server links (channel 2).
#define TAVLIN_LEC_CODES(X)     \
    X(ItemInfoList, 16)         \
    X(GetUpdateList, 56)        \
    X(GetItemInfoList, 138)     \
    X(PlayerPreloadDone, 185)   \
    X(PlayerPreloadFailed, 186) \
    X(FilmStarted, 187)         \
    X(FilmEnded, 188)           \
    X(FilmFinish, 188)

namespace tavlin {

struct LEC {
    enum Enum : int32_t { TAVLIN_LEC_CODES(TAVLIN_EVENT_CODE_ENUMERATOR) };
    // The enumerator's name without prefix, or null for an unknown code.
    static const char* Name(int32_t code);
};

}  // namespace tavlin

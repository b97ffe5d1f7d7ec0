/*
 * Works out how many output frames are due so far and returns those still missing.
 */
#include "library/client/export/FrameRateMatch.h"

#include <algorithm>

namespace tavlin {

int32_t FrameCopies(int64_t received, int64_t written, int32_t inputRate, int32_t outputRate) {
    if (inputRate == outputRate || inputRate <= 0 || outputRate <= 0) return 1;
    // round(received * outputRate / inputRate), halves up, in integers.
    const int64_t due = (2 * received * outputRate + inputRate) / (2 * int64_t{inputRate});
    // From 6 to 25, input 3 makes 13 due; with 8 written that gives 5. A surplus gives 0.
    return static_cast<int32_t>(std::max<int64_t>(due - written, 0));
}

}  // namespace tavlin

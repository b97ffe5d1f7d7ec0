/*
 * Works within one input second, since both counts wrap at their rates.
 */
#include "library/client/export/FrameRateDrop.h"

#include <cmath>

namespace tavlin {

bool IsFrameDropped(int32_t received, int32_t written, int32_t inputRate, int32_t outputRate) {
    if (inputRate == outputRate || inputRate <= 0 || outputRate <= 0) return false;
    const int32_t inSecond = received % inputRate;
    const float slot =
        static_cast<float>(outputRate) * static_cast<float>(inSecond) / static_cast<float>(inputRate);
    // From 30 to 25, input 4 gives 3.33, rounded to 3; with 3 frames written it is dropped.
    return static_cast<int32_t>(std::round(slot)) == written % outputRate;
}

}  // namespace tavlin

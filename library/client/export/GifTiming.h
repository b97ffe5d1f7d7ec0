#pragma once

#include <cstdint>

namespace tavlin {

// Delay in hundredths of a second of the frameNumber-th frame (from 1): the frame's end time
// (frameNumber x 100 / frameRate, whole hundredths) divided by the ratio, minus the delays
// already given, truncated. At 6 frames a second the delays run 16, 17, 17, 16, ...
inline int32_t GifFrameDelay(int32_t frameNumber, int32_t frameRate, float ratio, int32_t accumulatedDelay) {
    const int32_t endTime = frameNumber * 100 / frameRate;
    return static_cast<int32_t>(static_cast<double>(endTime) / ratio - accumulatedDelay);
}

}  // namespace tavlin

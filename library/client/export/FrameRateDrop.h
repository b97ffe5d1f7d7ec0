#pragma once

#include <cstdint>

namespace tavlin {

// Whether the video encoder drops the received-th input frame (counted from 1) to bring the
// input frame rate down to the output rate, given the frames written so far. Equal rates drop
// nothing; a lower input rate never repeats frames. 30 to 25 drops frames 4, 10, 16, 22 and 28
// of every 30.
bool IsFrameDropped(int32_t received, int32_t written, int32_t inputRate, int32_t outputRate);

}  // namespace tavlin

#pragma once

#include <cstdint>

namespace tavlin {

// How often the video encoder writes the received-th input frame (counted from 1) so that, after
// n input frames at inputRate, round(n * outputRate / inputRate) frames are written: 0 drops it,
// more than 1 repeats it. Equal or unusable rates write every frame once. 30 to 25 drops frames
// 4, 10, 16, 22 and 28 of every 30; 6 to 25 writes each frame four or five times.
int32_t FrameCopies(int64_t received, int64_t written, int32_t inputRate, int32_t outputRate);

}  // namespace tavlin

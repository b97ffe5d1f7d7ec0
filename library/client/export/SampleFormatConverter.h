#pragma once

#include <cstdint>

#include "library/client/export/FFmpegHandles.h"

struct AVFrame;

namespace tavlin {

// Copies interleaved signed 16-bit samples into an audio frame of the codec's sample format
// (planar or wider formats through libswresample; libmp3lame takes only planar input).
class SampleFormatConverter {
public:
    // False (logged) when the frame's format cannot be reached from 16-bit samples.
    bool Init(const AVFrame& frame);
    // Fills samples sample frames of the writable frame from s16 and sets its sample count.
    bool Convert(const uint8_t* s16, int32_t samples, AVFrame& frame);

private:
    FFmpegPtr<SwrContext> mContext;
};

}  // namespace tavlin

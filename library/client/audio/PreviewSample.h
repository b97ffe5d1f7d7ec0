#pragma once

#include <cstdint>

#include "library/client/export/SoundFormatInfo.h"

namespace tavlin {

// The value a block of PCM shows in a waveform preview: its loudest 16-bit sample (the first of
// equal magnitudes, with its sign) scaled to -127..127; 100 for samples that are not 16-bit.
int8_t GetMaxPreviewSample(const void* samples, int32_t byteCount, const SoundFormatInfo& format);

}  // namespace tavlin

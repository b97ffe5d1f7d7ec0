#pragma once

#include <cstdint>

namespace tavlin {

// The PCM format of a sound: interleaved channels, sample frames per second, bits per sample.
struct SoundFormatInfo {
    int32_t channel = 0;
    int32_t frequency = 0;
    int32_t bit = 0;

    bool operator==(const SoundFormatInfo&) const = default;
};

}  // namespace tavlin

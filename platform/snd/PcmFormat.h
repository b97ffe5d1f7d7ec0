#pragma once

#include <cstdint>

namespace snd {

// Interleaved PCM: channels, sample frames per second, bits per sample value (8 unsigned, 16 and
// 32 signed little-endian).
struct PcmFormat {
    int32_t channels = 0;
    int32_t rate = 0;
    int32_t bits = 0;

    uint32_t FrameBytes() const { return static_cast<uint32_t>(channels * (bits / 8)); }
    bool IsValid() const {
        return channels > 0 && rate > 0 && (bits == 8 || bits == 16 || bits == 32);
    }
    bool operator==(const PcmFormat&) const = default;
};

}  // namespace snd

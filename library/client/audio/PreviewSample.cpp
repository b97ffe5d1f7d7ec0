/*
 * Reduces a block of 16-bit PCM to one signed byte for a waveform by keeping the sample of
 * greatest magnitude.
 */
#include "library/client/audio/PreviewSample.h"

#include <cstdlib>
#include <cstring>

#include "library/common/Logger.h"

namespace tavlin {

int8_t GetMaxPreviewSample(const void* samples, int32_t byteCount, const SoundFormatInfo& format) {
    if (format.bit != 16) {
        TV_LOG_ERROR("暂时不支持不是16位音频");
        return 100;
    }
    if (format.channel <= 0 || byteCount <= 0) return 0;
    // Leaves out an odd last byte and an incomplete last frame.
    const int32_t count = (byteCount / 2) / format.channel * format.channel;
    const auto* bytes = static_cast<const uint8_t*>(samples);
    int32_t peak = 0;
    for (int32_t i = 0; i < count; ++i) {
        int16_t value = 0;
        std::memcpy(&value, bytes + 2 * i, 2);
        if (std::abs(static_cast<int32_t>(value)) > std::abs(peak)) peak = value;
    }
    // A peak of 16384 gives 63; -32768 truncates to -127, so the cast fits.
    return static_cast<int8_t>(peak * 127 / 32767);
}

}  // namespace tavlin

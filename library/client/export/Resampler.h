#pragma once

#include <memory>

#include "library/client/export/SoundFormatInfo.h"

namespace tavlin {

class ByteBuff;
class VectorBuff;

// Converts PCM between channel counts, sample rates and sample sizes. A converter keeps its
// filter state between calls, so consecutive blocks of one stream join without clicks.
class Resampler {
public:
    virtual ~Resampler() = default;
    // Converts every sample frame of in's vector and writes the result at out's write position,
    // growing out's vector to hold it. False (logged "audio_resample error") when in is empty or
    // the conversion fails; out is then unchanged. A very short block may give no samples yet:
    // they come out with the next block.
    virtual bool Resample(const VectorBuff& in, VectorBuff& out) = 0;
    // The same over the bytes from in's read position to its end; on success out is a new
    // buffer holding exactly the converted bytes.
    virtual bool Resample(const ByteBuff& in, std::unique_ptr<ByteBuff>& out) = 0;
};

// A new resampler from the source to the target format, owned by the caller.
std::unique_ptr<Resampler> CreateResampler(const SoundFormatInfo& source, const SoundFormatInfo& target);

}  // namespace tavlin

#pragma once

#include <cstdint>
#include <vector>

#include "library/client/export/EncodecParam.h"
#include "library/client/export/Resampler.h"

struct SwrContext;

namespace tavlin {

// The resampler over libswresample. Samples are signed 16-bit (bits 16), unsigned 8-bit (8) or
// signed 32-bit (32) integers with interleaved channels. Main thread only.
class ResamplerImpl : public Resampler {
public:
    // Logs "mResampleContext is null" when the formats cannot be converted; every Resample then
    // fails.
    ResamplerImpl(const AudioFormat& in, const AudioFormat& out);
    ~ResamplerImpl() override;
    ResamplerImpl(const ResamplerImpl&) = delete;
    ResamplerImpl& operator=(const ResamplerImpl&) = delete;

    bool Resample(const VectorBuff& in, VectorBuff& out) override;
    bool Resample(const ByteBuff& in, std::unique_ptr<ByteBuff>& out) override;

    bool IsValid() const { return mResampleContext != nullptr; }

private:
    // Converts the whole sample frames of bytes; the result is the first returned bytes of the
    // work buffer, -1 on failure (logged).
    int64_t Convert(const uint8_t* bytes, uint64_t count);

    std::vector<uint8_t> mWorkBuffer;
    AudioFormat mIn;
    AudioFormat mOut;
    SwrContext* mResampleContext = nullptr;
};

}  // namespace tavlin

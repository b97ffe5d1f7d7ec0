#pragma once

#include <cstdint>

#include "library/client/audio/SoundChannel.h"
#include "library/common/VectorBuff.h"

namespace tavlin {

// The recorded voice of a movie: 16-bit PCM for the whole movie behind a 44-byte WAVE header in
// one buffer, played from memory, recorded from the microphone or read into an export.
class VoiceChannel : public SoundChannel {
public:
    static constexpr uint32_t kHeaderBytes = 44;

    VoiceChannel();
    ~VoiceChannel() override;

    void SetStatus(int32_t status) override;
    bool OnStart() override { return true; }
    bool OnEnd() override { return true; }
    bool OnUpdate(int32_t) override { return true; }

    // Sizes the buffer for ms of voice; PCM already there keeps its place.
    void SetRecordLength(int32_t ms);
    VectorBuff& GetRecordSample() { return mRecordBuff; }
    void WriteWaveHeader(VectorBuff& buff) const;
    // The byte of the record buffer where the sample frame of track time ms begins.
    uint32_t BytePosition(int32_t ms) const;
    int32_t FrameBytes() const { return mSoundFormatInfo.bit / 8 * mSoundFormatInfo.channel; }
    int32_t RecordedLength() const override { return mRecordedTime; }

    int32_t mRecordTotalTime = 0;
    // The furthest track time the microphone filled, ms.
    int32_t mRecordedTime = 0;
    // The capture device refused to start: the recording records nothing.
    bool mRecordRefused = false;
    VectorBuff mRecordBuff{kHeaderBytes};
};

}  // namespace tavlin

#pragma once

#include <cstdint>
#include <memory>

#include "library/client/audio/SoundWrapper.h"
#include "library/client/export/SoundFormatInfo.h"
#include "platform/snd/System.h"

namespace tavlin {

class Resampler;
class VoiceChannel;

// Records the microphone into a two-second ring sound and copies each tick's new frames into the
// channel at the movie position, keeping the waveform preview up to date (status record).
class VoiceRecordWrapper : public SoundWrapper {
public:
    explicit VoiceRecordWrapper(VoiceChannel& channel);
    ~VoiceRecordWrapper() override;

    bool Start() override;
    void Update(int32_t ms) override;
    bool End() override;

    bool CreateRecordSound();
    void StartRecord();
    void UpdatePreviewSamples();

    VoiceChannel& mVoiceChannel;
    snd::Sound* mRecordSound = nullptr;
    uint32_t mRecordSoundLength = 0;
    uint32_t mRecordLastPos = 0;
    uint32_t mRecordCurPos = 0;
};

// Plays the channel's WAVE image from memory in step with the movie (status play).
class VoicePlayWrapper : public SoundWrapper {
public:
    explicit VoicePlayWrapper(VoiceChannel& channel);
    ~VoicePlayWrapper() override;

    bool Start() override;
    void Update(int32_t ms) override;
    bool End() override;
    void PlaySoundA();
    void StopSound();

    VoiceChannel& mVoiceChannel;
    snd::Sound* mPlaySound = nullptr;
    snd::Channel mPlayChannel;
};

// Reads the voice step by step into the export's audio channel 1, in the base sound format.
class VoiceOutputWrapper : public SoundWrapper {
public:
    explicit VoiceOutputWrapper(VoiceChannel& channel);
    ~VoiceOutputWrapper() override;

    bool Start() override;
    void Update(int32_t ms) override;
    bool End() override { return true; }
    void SetReadStart();

    VoiceChannel& mVoiceChannel;
    std::unique_ptr<Resampler> mResampler;
    uint32_t mStep = 0;
};

}  // namespace tavlin

#pragma once

#include <cstdint>
#include <memory>

#include "library/client/audio/SoundWrapper.h"
#include "library/client/export/SoundFormatInfo.h"
#include "platform/snd/System.h"

namespace tavlin {

class MusicChannel;
class Resampler;

// Plays the music in step with the movie (status play and record).
class MusicPlayWrapper : public SoundWrapper {
public:
    explicit MusicPlayWrapper(MusicChannel& channel);
    ~MusicPlayWrapper() override;

    bool Start() override;
    void Update(int32_t ms) override;
    bool End() override;
    void PlaySoundA();
    void StopSound();

    MusicChannel& mMusicChannel;
    snd::Sound* mPlaySound = nullptr;
    snd::Channel mPlayChannel;
};

// Reads the music step by step into the export's audio channel 0, in the base sound format.
class MusicOutputWrapper : public SoundWrapper {
public:
    explicit MusicOutputWrapper(MusicChannel& channel);
    ~MusicOutputWrapper() override;

    bool Start() override;
    void Update(int32_t ms) override;
    bool End() override;
    void SetReadStart();

    MusicChannel& mMusicChannel;
    snd::Sound* mOutputSound = nullptr;
    std::unique_ptr<Resampler> mResampler;
    uint32_t mStep = 0;
};

// PCM bytes of ms milliseconds of the format, in whole sample frames.
uint32_t StepBytes(const SoundFormatInfo& format, int32_t ms);

// Opens the music file as a stream for the wrappers; on failure logs, prompts and gives null.
snd::Sound* OpenMusicStream(const MusicChannel& channel, uint32_t mode);

}  // namespace tavlin

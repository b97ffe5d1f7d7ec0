#pragma once

#include <cstdint>
#include <memory>

#include "library/client/audio/SoundWrapper.h"

namespace snd {
class Channel;
class Sound;
}  // namespace snd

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
    snd::Channel* mPlayChannel = nullptr;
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
};

// Opens the music file as a stream for the wrappers; on failure logs, prompts and gives null.
snd::Sound* OpenMusicStream(const MusicChannel& channel, uint32_t mode);

}  // namespace tavlin

#pragma once

#include <cstdint>

namespace tavlin {

class SoundChannel;

// What a sound channel does with its sound under one status (play, record, output).
class SoundWrapper {
public:
    explicit SoundWrapper(SoundChannel& channel) : mSoundChannel(channel) {}
    virtual ~SoundWrapper() = default;
    SoundWrapper(const SoundWrapper&) = delete;
    SoundWrapper& operator=(const SoundWrapper&) = delete;

    virtual bool Start() = 0;
    virtual void Update(int32_t ms) = 0;
    virtual bool End() = 0;

protected:
    SoundChannel& mSoundChannel;
};

}  // namespace tavlin

#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/snd/Types.h"

namespace snd {

class Sound;

// The state of one playing of a sound: its position and the converter to the output format.
// Owned by the system, which frees it once the playing has ended.
class Voice {
public:
    explicit Voice(Sound* sound);
    ~Voice();
    Voice(const Voice&) = delete;
    Voice& operator=(const Voice&) = delete;

    Result Begin();
    // Adds up to frames of output to mix; false once the sound has ended.
    bool Render(int32_t* mix, uint32_t frames);
    uint64_t PositionFrames() const;
    Result SeekFrame(uint64_t frame);

    Sound* mSound;
    bool mPlaying = false;
    bool mPaused = false;

private:
    struct Converter;

    uint64_t mFrame = 0;
    int32_t mLoopsLeft = 0;
    std::unique_ptr<Converter> mConverter;
    std::vector<uint8_t> mInput;
    std::vector<int16_t> mOutput;
};

}  // namespace snd

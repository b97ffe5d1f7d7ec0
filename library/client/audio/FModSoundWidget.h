#pragma once

#include <cstdint>

#include "library/common/RefCounter.h"
#include "platform/snd/System.h"

namespace tavlin {

// A playable sound of the scene.
class SoundWidget {
public:
    virtual ~SoundWidget() = default;
};

// A loaded sound waiting, paused, on its channel until Play. Reference-counted.
class FModSoundWidget : public SoundWidget, public RefCounter {
public:
    FModSoundWidget() = default;
    ~FModSoundWidget() override;

    // False when sound is off or the widget is empty; else plays from startTime ms and true.
    virtual bool Play(uint32_t startTime, int32_t loop);
    // Stops the channel and releases the sound; always true.
    virtual bool Stop();

    snd::Sound* mSound = nullptr;
    snd::Channel mChannel;
};

}  // namespace tavlin

/*
 * Starts a sound already waiting paused on its channel, and gives up channel and sound together
 * when stopped or destroyed.
 */
#include "library/client/audio/FModSoundWidget.h"

#include "library/client/audio/SoundEngine.h"
#include "library/client/audio/SoundResult.h"
#include "platform/snd/System.h"

namespace tavlin {

FModSoundWidget::~FModSoundWidget() { Stop(); }

bool FModSoundWidget::Play(uint32_t startTime, int32_t loop) {
    if (!SoundEngine::IsSoundOn() || !mSound || !mChannel) return false;
    TV_SND_CHECK(mSound->setLoopCount(loop));
    TV_SND_CHECK(mChannel.setPosition(startTime, snd::TIMEUNIT_MS));
    TV_SND_CHECK(mChannel.setPaused(false));
    return true;
}

// Both handles are cleared, so a second call, such as the destructor's, does nothing and a later
// Play returns false.
bool FModSoundWidget::Stop() {
    if (mChannel) {
        mChannel.stop();
        mChannel = {};
    }
    if (mSound) {
        TV_SND_CHECK(mSound->release());
        mSound = nullptr;
    }
    return true;
}

}  // namespace tavlin

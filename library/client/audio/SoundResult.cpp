/*
 * Gathers the results of tested sound calls in one process-wide value and holds the play and stop
 * steps that the music and voice wrappers share.
 */
#include "library/client/audio/SoundResult.h"

#include <string>

#include "library/client/audio/SoundEngine.h"
#include "library/common/Helper.h"
#include "platform/snd/System.h"

namespace tavlin {

namespace {
// Each tested call overwrites it, successes included, so it has to be read before the next one.
int32_t gLastSoundResult = 0;
}

int32_t GetLastSoundResult() { return gLastSoundResult; }

bool CheckSoundResult(snd::Result result, const char* callText, const char* function, const char* file,
                      int32_t line) {
    gLastSoundResult = result;
    if (result == snd::OK) return true;
    Logger* logger = Logger::GetInstance();
    if (logger && logger->IsLevelEnabled(LogLevel::Error)) {
        const std::string text = std::string(file) + " " + std::to_string(line) + " " + snd::ErrorString(result) +
                                 " " + callText + " ";
        logger->Log(LogLevel::Error, text, QualifiedFunctionName(function), file, line);
    }
    return false;
}

void PlayOnceFrom(snd::Sound* sound, snd::Channel& channel, uint32_t startMs) {
    SoundEngine* engine = Helper::GetSoundEngine();
    snd::System* system = engine ? engine->GetFmodSystem() : nullptr;
    if (!system) {
        TV_LOG_NULL("mFmodSystem");
        return;
    }
    // Starts paused so that the position is set before anything is heard; unpausing has to come
    // last.
    if (!TV_SND_CHECK(system->playSound(snd::CHANNEL_FREE, sound, true, &channel))) return;
    TV_SND_CHECK(sound->setLoopCount(1));
    TV_SND_CHECK(channel.setPosition(startMs, snd::TIMEUNIT_MS));
    TV_SND_CHECK(channel.setPaused(false));
}

void StopChannel(snd::Channel& channel) {
    bool playing = false;
    // Called without TV_SND_CHECK, so a handle whose sound has ended is neither logged nor stored
    // as the last result.
    channel.isPlaying(&playing);
    if (playing) TV_SND_CHECK(channel.stop());
    channel = {};
}

}  // namespace tavlin

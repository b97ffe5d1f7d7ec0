#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "library/client/export/SoundFormatInfo.h"
#include "library/common/Task.h"

namespace snd {
class Sound;
class System;
}  // namespace snd

namespace tavlin {

class FModSoundWidget;

// The process's sound system: created by Init, updated every frame as a scheduler task, closed by
// Release. Loads and plays sounds for the rest of the client and plays interface sounds.
class SoundEngine : public ITask {
public:
    SoundEngine() = default;
    // Releases the system when Release was not called.
    ~SoundEngine() override;
    SoundEngine(const SoundEngine&) = delete;
    SoundEngine& operator=(const SoundEngine&) = delete;

    // The last sound result: 0 when the system runs and its frame task is scheduled.
    int32_t Init();
    int32_t Release();
    int32_t Execute(int32_t id, uint32_t time, uint32_t frames, int32_t userParam) override;
    // Work only while the sound system has output, recording or voices to tend.
    uint32_t FramesUntilWork() override;

    snd::System* GetFmodSystem() { return mFmodSystem; }
    // The caller owns the sound; null when it cannot be made.
    snd::Sound* LoadSound(const std::string& fileName);
    // True without playing when sound is off.
    bool PlaySoundA(snd::Sound* sound);
    // False for a null sound (output untouched) or an unreadable format.
    bool GetSoundFormatInfo(snd::Sound* sound, SoundFormatInfo& info);
    // Length in ms; 0 for a null sound.
    uint32_t GetSoundLength(snd::Sound* sound);
    // A widget holding one reference, its sound waiting paused; null on failure.
    FModSoundWidget* LoadSoundWidget(const std::string& fileName);
    // Plays "res/sound/<name>" of the program folder as an interface sound; false when sound is off.
    bool PlaySystemSound(const std::string& name);

    // Whether the signed-in member wants sound ("UseSound"); set by the settings module, on when unset.
    static void SetUseSoundQuery(std::function<bool()> query);
    static bool IsSoundOn();

private:
    snd::System* mFmodSystem = nullptr;
    int32_t mTaskId = 0;
};

}  // namespace tavlin

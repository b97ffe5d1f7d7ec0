/*
 * Owns the FMOD system and lends it to the rest of the client. Init has to succeed before sounds
 * can be loaded; it also schedules the frame task whose Execute calls FMOD's update. FMOD calls go
 * through TV_SND_CHECK, so Init and Release can return the result of the call that stopped them.
 * Interface sounds bypass FMOD and use the platform's PlaySound.
 */
#include "library/client/audio/SoundEngine.h"

#include <cstdio>

#include "library/client/audio/FModSoundWidget.h"
#include "library/client/audio/SoundResult.h"
#include "library/common/ConfigInstance.h"
#include "library/common/Helper.h"
#include "platform/snd/PlaySound.h"
#include "platform/snd/System.h"

namespace tavlin {

namespace {

constexpr snd::Mode kSoundMode = snd::HARDWARE | snd::MODE_2D | snd::ACCURATETIME;
constexpr int32_t kMaxChannels = 100;

// A function-local static, built at first use, so the query can be set even while other statics
// are being initialised.
std::function<bool()>& UseSoundQuery() {
    static std::function<bool()> query;
    return query;
}

}  // namespace

void SoundEngine::SetUseSoundQuery(std::function<bool()> query) { UseSoundQuery() = std::move(query); }

bool SoundEngine::IsSoundOn() { return !UseSoundQuery() || UseSoundQuery()(); }

SoundEngine::~SoundEngine() {
    Helper::TerminateTask(mTaskId);
    if (mFmodSystem) Release();
}

int32_t SoundEngine::Init() {
    TV_LOG_FUNC();
    if (!TV_SND_CHECK(snd::System_Create(&mFmodSystem))) return GetLastSoundResult();
    uint32_t version = 0;
    if (!TV_SND_CHECK(mFmodSystem->getVersion(&version))) return GetLastSoundResult();
    char text[16];
    // A 32-bit value has at most eight hex digits, so 16 bytes hold the text.
    std::snprintf(text, sizeof text, "%x", version);
    TV_LOG_DEBUG("version is" << text << ' ');
    if (!TV_SND_CHECK(mFmodSystem->init(kMaxChannels, snd::INIT_NORMAL, nullptr))) return GetLastSoundResult();
    // Scheduled last, so a failed Init leaves no task behind.
    mTaskId = Helper::ScheduleFrameTask(this, 0, 1);
    return 0;
}

int32_t SoundEngine::Release() {
    TV_LOG_FUNC();
    // The task ends first, so Execute does not update a system that is being closed.
    Helper::TerminateTask(mTaskId);
    if (!mFmodSystem) return GetLastSoundResult();
    if (!TV_SND_CHECK(mFmodSystem->close())) return GetLastSoundResult();
    TV_SND_CHECK(mFmodSystem->release());
    mFmodSystem = nullptr;
    return GetLastSoundResult();
}

int32_t SoundEngine::Execute(int32_t, uint32_t, uint32_t, int32_t) {
    if (mFmodSystem) TV_SND_CHECK(mFmodSystem->update());
    return 1;
}

uint32_t SoundEngine::FramesUntilWork() {
    return mFmodSystem && mFmodSystem->NeedsUpdate() ? 0 : kNoWork;
}

snd::Sound* SoundEngine::LoadSound(const std::string& fileName) {
    if (!mFmodSystem) {
        TV_LOG_NULL("mFmodSystem");
        return nullptr;
    }
    snd::Sound* sound = nullptr;
    if (!TV_SND_CHECK(mFmodSystem->createSound(fileName.c_str(), kSoundMode, nullptr, &sound))) return nullptr;
    return sound;
}

// No channel is kept, so the caller cannot stop or move the sound afterwards.
bool SoundEngine::PlaySoundA(snd::Sound* sound) {
    if (!IsSoundOn()) return true;
    if (!mFmodSystem) {
        TV_LOG_NULL("mFmodSystem");
        return false;
    }
    return TV_SND_CHECK(mFmodSystem->playSound(snd::CHANNEL_FREE, sound, false, nullptr));
}

bool SoundEngine::GetSoundFormatInfo(snd::Sound* sound, SoundFormatInfo& info) {
    if (!sound) {
        TV_LOG_NULL("sound");
        return false;
    }
    // Failed calls are only logged; the range test below decides. The fields may be written even
    // when the result is false, so a caller that must keep its old format passes a temporary, as
    // MeasureStream does.
    TV_SND_CHECK(sound->getFormat(nullptr, nullptr, &info.channel, &info.bit));
    float frequency = 0.0f;
    TV_SND_CHECK(sound->getDefaults(&frequency, nullptr, nullptr, nullptr));
    info.frequency = static_cast<int32_t>(frequency);
    // A format that cannot be read would make every size computed from it zero.
    if (info.channel <= 0 || info.frequency <= 0 || info.bit <= 0) {
        TV_LOG_ERROR("unreadable format " << TV_NV(info.channel) << TV_NV(info.frequency) << TV_NV(info.bit));
        return false;
    }
    return true;
}

uint32_t SoundEngine::GetSoundLength(snd::Sound* sound) {
    if (!sound) {
        TV_LOG_NULL("sound");
        return 0;
    }
    uint32_t length = 0;
    TV_SND_CHECK(sound->getLength(&length, snd::TIMEUNIT_MS));
    return length;
}

FModSoundWidget* SoundEngine::LoadSoundWidget(const std::string& fileName) {
    auto* widget = new FModSoundWidget();
    widget->mSound = LoadSound(fileName);
    // Started paused, which gives the widget a channel to work on before anything is heard.
    if (!mFmodSystem ||
        !TV_SND_CHECK(mFmodSystem->playSound(snd::CHANNEL_FREE, widget->mSound, true, &widget->mChannel))) {
        widget->Release();
        return nullptr;
    }
    return widget;
}

bool SoundEngine::PlaySystemSound(const std::string& name) {
    if (!IsSoundOn()) return false;
    const std::string path = ConfigInstance::GetInstance()->GetAppDirectory() + "res/sound/" + name;
    // SND_ASYNC returns without waiting for the sound to end; SND_NODEFAULT keeps a missing file
    // silent instead of playing the system's default sound.
    return snd::PlaySound(path.c_str(), nullptr, snd::SND_ASYNC | snd::SND_NODEFAULT | snd::SND_FILENAME);
}

}  // namespace tavlin

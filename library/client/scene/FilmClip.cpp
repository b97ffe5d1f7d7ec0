/*
 * Runs a film ingredient through load, start, update and stop, and calls its mediator from inside
 * these steps. The public methods check the state and leave the work to the Do methods, which the
 * sound and repeating clips fill in. Load comes before Start, and a clip that has ended needs
 * Reset before it can play again.
 */
#include "library/client/scene/FilmClip.h"

#include <string>

#include "library/client/audio/FModSoundWidget.h"
#include "library/client/audio/SoundEngine.h"
#include "library/client/net/ItemInfoMap.h"
#include "library/client/resource/ResourcePaths.h"
#include "library/common/ConfigInstance.h"
#include "library/common/Helper.h"
#include "library/common/KeyValueParams.h"
#include "library/common/Logger.h"

namespace tavlin {

void FilmClip::Load() {
    if (mLoading) {
        TV_LOG_DEBUG("loading");
        return;
    }
    if (mLoaded) {
        TV_LOG_DEBUG("already loaded");
        return;
    }
    DoLoad();
}

void FilmClip::Start() {
    if (!mLoaded || mLoading) {
        TV_LOG_DEBUG("not loaded");
        return;
    }
    if (IsEnd()) {
        OnEnd();
        return;
    }
    Reset();
    DoStart();
}

void FilmClip::Update(uint32_t elapsed) {
    if (IsEnd()) return;
    DoUpdate(elapsed);
    // DoUpdate may have finished the clip. Testing again here reports the end once, as later
    // updates leave at the first test.
    if (IsEnd()) {
        OnEnd();
    } else {
        OnUpdated();
    }
}

void FilmClip::Stop() {
    if (mEnded) return;
    // Set before DoStop, because DoStop can report the end and the mediator may answer by calling
    // Stop again.
    mEnded = true;
    DoStop();
}

void FilmClip::OnLoaded() {
    mLoading = false;
    mLoaded = true;
    mMediator->OnClipLoaded(this);
}

void FilmClip::NotifyStarted() { mMediator->OnClipStarted(this); }

void FilmClip::OnEnd() { mMediator->OnClipEnd(this); }

SoundClip::SoundClip(int32_t id, FilmClipMediator* mediator, int32_t soundItem)
    : FilmClip(id, mediator), mSoundItem(soundItem) {}

SoundClip::~SoundClip() { ReleaseSound(); }

void SoundClip::ReleaseSound() {
    if (mSoundWidget) mSoundWidget->Release();
    // Cleared so that the destructor, running after DoStop, does not release the one reference
    // twice.
    mSoundWidget = nullptr;
}

std::string SoundClip::GetSoundPath() {
    const ItemInfo* item = ItemInfoMap::FindRegistered(mSoundItem);
    if (!item) {
        TV_LOG_ERROR("item not found in cache " << TV_NV(mSoundItem));
        OnEnd();
        return "";
    }
    std::string name = NormalizeResourceName(item->part == -1 ? item->GetResName() : "res/sound/" + item->GetResName());
    if (!IsSafeResourceName(name)) {
        TV_LOG_ERROR("not a resource name " << TV_NV(mSoundItem) << TV_NV(name));
        OnEnd();
        return "";
    }
    return name;
}

void SoundClip::DoLoad() {
    const std::string path = GetSoundPath();
    SoundEngine* engine = Helper::GetSoundEngine();
    if (!path.empty() && engine)
        mSoundWidget = engine->LoadSoundWidget(ConfigInstance::GetInstance()->GetAppDirectory() + path);
    OnLoaded();
}

void SoundClip::DoStart() {
    if (mSoundWidget) {
        int32_t offset = 0;
        if (const ItemInfo* item = ItemInfoMap::FindRegistered(mSoundItem)) {
            KeyValueParams params;
            params.Parse(item->partsText, '=', ';', '\\');
            offset = params.GetInt("OffsetTime");
        }
        // A negative offset is raised to 0 first; cast directly, -200 would become 4294967096.
        mSoundWidget->Play(static_cast<uint32_t>(offset > 0 ? offset : 0), 1);
    }
    NotifyStarted();
}

void SoundClip::DoStop() {
    if (mSoundWidget) mSoundWidget->Stop();
    ReleaseSound();
    OnEnd();
}

RepeatedFilmClip::RepeatedFilmClip(int32_t id, FilmClipMediator* mediator, std::unique_ptr<FilmClip> clip,
                                   int32_t repeatCount)
    : FilmClip(id, mediator), mClip(std::move(clip)), mRepeatCount(repeatCount) {}

RepeatedFilmClip::~RepeatedFilmClip() { Helper::TerminateTask(mTaskId); }

void RepeatedFilmClip::Reset() {
    FilmClip::Reset();
    mPlayedCount = 0;
}

int32_t RepeatedFilmClip::Execute(int32_t, uint32_t, uint32_t, int32_t) {
    Update(0);
    return 0;
}

void RepeatedFilmClip::DoLoad() {
    // Marked loaded before the inner load, which may call the mediator at once and lead to Start
    // on this wrapper. The wrapper sends no OnClipLoaded itself.
    mLoaded = true;
    mLoading = false;
    mClip->Load();
}

void RepeatedFilmClip::DoStart() {
    mTaskId = Helper::ScheduleFrameTask(this, 0, 1);
    NotifyStarted();
    mClip->Start();
}

void RepeatedFilmClip::DoUpdate(uint32_t elapsed) {
    mClip->Update(elapsed);
    if (!mClip->IsEnd()) return;
    // With a repeat count of 3, the third end makes mPlayedCount 3, IsEnd turns true and
    // FilmClip::Update reports it; a count of 0 never gets there.
    ++mPlayedCount;
    if (IsEnd()) return;
    // Start would only report the end again if the inner clip were not reset first.
    mClip->Reset();
    mClip->Start();
}

void RepeatedFilmClip::DoStop() {
    Helper::TerminateTask(mTaskId);
    mClip->Stop();
    OnEnd();
}

}  // namespace tavlin

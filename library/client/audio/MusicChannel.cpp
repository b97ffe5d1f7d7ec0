/*
 * Keeps the music track's file path, format and length, and runs the background task that draws
 * its waveform preview. Loading opens the file only to measure it, then may start a preview task
 * that writes into this channel's mPreviewBuff. The task is tracked by id and pointer until its
 * completion event arrives or the channel terminates it. A status change swaps the wrapper that
 * plays the file or feeds it to an export.
 */
#include "library/client/audio/MusicChannel.h"

#include "library/client/audio/MusicPreviewSampleCreator.h"
#include "library/client/audio/MusicWrappers.h"
#include "library/client/audio/SoundEngine.h"
#include "library/client/audio/SoundResult.h"
#include "library/common/ClientScheduler.h"
#include "library/common/EventDispatcher.h"
#include "library/common/EventType.h"
#include "library/common/Helper.h"
#include "library/common/LEC.h"
#include "platform/snd/System.h"

namespace tavlin {

MusicChannel::MusicChannel() {
    mTrackEventCode = LEC::UpdateMusicTrack;
    if (EventDispatcher* dispatcher = Helper::GetEventDispatcher()) dispatcher->Register(EventType::Logic, this);
}

MusicChannel::~MusicChannel() {
    // The preview task writes into mPreviewBuff, so it has to end before the channel's members go.
    TerminatePreview();
    if (EventDispatcher* dispatcher = Helper::GetEventDispatcher()) dispatcher->UnregisterAll(this);
}

void MusicChannel::TerminatePreview() {
    ClientScheduler* scheduler = Helper::GetScheduler();
    if (scheduler && mPreviewTaskId != 0) {
        const TaskInfo* info = scheduler->GetTaskInfo(mPreviewTaskId);
        // The id alone is not enough: the task is terminated only if the scheduler still lists
        // this same creator under it as active. The pointer is compared, not dereferenced, so it
        // may be stale.
        if (info && info->mTask == mPreviewCreator && info->mState == TaskInfo::State::Active) {
            scheduler->TerminateTask(mPreviewTaskId);
        }
    }
    mPreviewTaskId = 0;
    mPreviewCreator = nullptr;
}

bool MusicChannel::Load(const std::string& path, bool withPreview) {
    const std::string previous = mPlayFilePath;
    // PreLoadMusic reads the path from the member, so it is set first and put back on failure.
    mPlayFilePath = path;
    if (PreLoadMusic(withPreview)) {
        mHasContent = true;
        return true;
    }
    TV_LOG_ERROR("PreLoadMusic fail " << TV_NV(mPlayFilePath));
    mPlayFilePath = previous;
    return false;
}

bool MusicChannel::PreLoadMusic(bool withPreview) {
    SoundEngine* engine = Helper::GetSoundEngine();
    snd::System* system = engine ? engine->GetFmodSystem() : nullptr;
    if (!system) {
        TV_LOG_NULL("mFmodSystem");
        return false;
    }
    snd::Sound* sound = nullptr;
    if (!TV_SND_CHECK(system->createStream(mPlayFilePath.c_str(), snd::HARDWARE | snd::MODE_2D | snd::ACCURATETIME,
                                           nullptr, &sound))) {
        TV_LOG_ERROR("load music fail " << mPlayFilePath);
        return false;
    }
    SoundFormatInfo format;
    const bool readable = engine->GetSoundFormatInfo(sound, format);
    const uint32_t length = engine->GetSoundLength(sound);
    // Released before the check, so an unreadable format does not leak the stream; the members
    // below change only on success.
    sound->release();
    if (!readable) return false;
    mSoundFormatInfo = format;
    mLength = static_cast<int32_t>(length);
    if (withPreview) {
        // The old task must stop first, because both creators write to the same mPreviewBuff.
        TerminatePreview();
        auto* creator = new MusicPreviewSampleCreator(mPlayFilePath, &mPreviewBuff);
        // Id 0 means the scheduler never took the creator, so it is deleted here. The load still
        // succeeds, just without a preview.
        if (creator->GetTaskId() == 0) {
            delete creator;
        } else {
            mPreviewCreator = creator;
            mPreviewTaskId = creator->GetTaskId();
        }
        SendTrackUiData(0, -1);
    }
    return true;
}

void MusicChannel::SetStatus(int32_t status) {
    DropWrapperForNewStatus();
    switch (status) {
        case Status::Play:
        case Status::Record: mSoundWrapper = std::make_unique<MusicPlayWrapper>(*this); break;
        case Status::Output: mSoundWrapper = std::make_unique<MusicOutputWrapper>(*this); break;
        default: TV_LOG_ERROR("no stauts"); break;
    }
}

void MusicChannel::Handle(Event* event) {
    if (!event || event->GetType() != EventType::Logic) return;
    if (event->GetCode() == LEC::MusicPreviewCreated) {
        TV_LOG_EVENT_BEGIN(LEC::MusicPreviewCreated);
        mPreviewTaskId = 0;
        mPreviewCreator = nullptr;
        SendTrackUiData(0, -1);
        TV_LOG_EVENT_END(LEC::MusicPreviewCreated);
    }
}

}  // namespace tavlin

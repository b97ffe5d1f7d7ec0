/*
 * Drives a film's clips from their load to the film's end. Start sets the load timeout and calls
 * Load; from there the clips' callbacks, which can arrive inside a clip's own Load, Start or Stop,
 * carry the film on, and MarkStarted cancels the timeout. The idle controller loads its clips side
 * by side, the interactive one in a chain.
 */
#include "library/client/scene/FilmControllers.h"

#include "library/client/scene/AnimationClips.h"
#include "library/common/Event.h"
#include "library/common/Helper.h"
#include "library/common/LEC.h"
#include "library/common/Logger.h"

namespace tavlin {

FilmController::~FilmController() { Helper::TerminateTask(mLoadTimeoutTaskId); }

void FilmController::Start(int32_t requestId) {
    mRequestId = requestId;
    // A second Start replaces the running timeout, so one request's timer can't stop the next.
    Helper::TerminateTask(mLoadTimeoutTaskId);
    mLoadTimeoutTaskId = Helper::ScheduleTimeTaskOnce(this, 0, kLoadTimeout);
    Load();
}

int32_t FilmController::Execute(int32_t id, uint32_t, uint32_t, int32_t) {
    if (id != mLoadTimeoutTaskId || id == 0) return 0;
    mLoadTimeoutTaskId = 0;
    TV_LOG_ERROR("film not started " << TV_NV(mRequestId) << TV_NV(mUserId));
    Stop();
    return 0;
}

void FilmController::SendFilmEvent(int32_t code) {
    Event* event = Event::Acquire();
    event->SetType(EventType::Logic);
    event->SetCode(code);
    event->SetUserData(mRequestId);
    event->SetPayload2(mUserId);
    Helper::QueueEvent(event);
}

void FilmController::MarkStarted() { Helper::TerminateTask(mLoadTimeoutTaskId); }

void IdleAnimFilmController::Load() {
    for (const auto& clip : mClips) clip->Load();
}

void IdleAnimFilmController::Stop() {
    MarkStarted();
    for (const auto& clip : mClips) clip->Stop();
}

void IdleAnimFilmController::Update(uint32_t elapsed) {
    bool ended = false;
    for (const auto& clip : mClips) {
        clip->Update(elapsed);
        ended = ended || clip->IsEnd();
    }
    if (ended) Stop();
}

void IdleAnimFilmController::OnClipLoaded(FilmClip* clip) {
    MarkStarted();
    clip->Start();
}

void IdleAnimFilmController::OnClipStarted(FilmClip*) { SendFilmEvent(LEC::FilmStarted); }

void IdleAnimFilmController::OnClipEnd(FilmClip* clip) {
    if (mFilmEnded || !dynamic_cast<Animation3dClip*>(clip)) return;
    // Set before Stop: stopping the animation may report its end here again, which would stop and
    // announce the film twice.
    mFilmEnded = true;
    Stop();
    SendFilmEvent(LEC::FilmEnded);
}

InterpropFilmController::~InterpropFilmController() {
    Helper::TerminateTask(mTimeoutTaskId);
    Helper::TerminateTask(mFinalTaskId);
}

void InterpropFilmController::SetFinalClip(std::unique_ptr<FilmClip> clip, int32_t innerId) {
    mFinalClip = std::move(clip);
    mFinalClipId = innerId;
}

void InterpropFilmController::Load() {
    // An empty film loads nothing; the timeout set by Start then stops it, and FilmEnded goes out.
    if (mClips.empty()) return;
    mLoadIndex = 0;
    mClips.front()->Load();
}

void InterpropFilmController::LoadNext() {
    // Raised before the load, since a clip such as SoundClip reports back inside Load and
    // re-enters this method. With three clips, the step from 2 to 3 finds none left to load and
    // starts them all.
    ++mLoadIndex;
    if (mLoadIndex < mClips.size()) {
        mClips[mLoadIndex]->Load();
        return;
    }
    MarkStarted();
    mTimeoutTaskId = Helper::ScheduleTimeTaskOnce(this, 0, kPlayTimeout);
    for (const auto& clip : mClips) clip->Start();
    SendFilmEvent(LEC::FilmStarted);
}

void InterpropFilmController::OnClipLoaded(FilmClip* clip) {
    if (mStopped) return;
    // The id is that of the clip inside the final wrapper; the wrapper itself is started later by
    // a frame task, not inside this callback.
    if (clip->GetId() == mFinalClipId) {
        mFinalTaskId = Helper::ScheduleFrameTaskOnce(this, 0, 1);
        return;
    }
    LoadNext();
}

void InterpropFilmController::OnClipEnd(FilmClip* clip) {
    if (mStopped) return;
    // A clip of the chain that ended without loading (missing item, failed load) lets it go on.
    if (!clip->IsLoaded() && mLoadIndex < mClips.size() && mClips[mLoadIndex].get() == clip) LoadNext();
    if (clip->GetId() == mMainClipId && mFinalClip && !mStopped) mFinalClip->Load();
}

int32_t InterpropFilmController::Execute(int32_t id, uint32_t time, uint32_t frames, int32_t userParam) {
    if (mStopped) return 0;
    // Unset task fields hold 0, so an id of 0 must match none of them.
    if (id != 0 && id == mTimeoutTaskId) {
        mTimeoutTaskId = 0;
        Stop();
    } else if (id != 0 && id == mFinalTaskId) {
        mFinalTaskId = 0;
        if (mFinalClip) mFinalClip->Start();
    } else {
        FilmController::Execute(id, time, frames, userParam);
    }
    return 0;
}

void InterpropFilmController::Stop() {
    if (mStopped) return;
    // Set first: the stops below can report ends, and the main clip's would otherwise load the
    // final clip.
    mStopped = true;
    MarkStarted();
    Helper::TerminateTask(mTimeoutTaskId);
    Helper::TerminateTask(mFinalTaskId);
    for (const auto& clip : mClips) clip->Stop();
    if (mFinalClip) mFinalClip->Stop();
    SendFilmEvent(LEC::FilmEnded);
}

void InterpropFilmController::Update(uint32_t elapsed) {
    // The final clip is not in this list; a RepeatedFilmClip updates itself through its own frame
    // task.
    for (const auto& clip : mClips) clip->Update(elapsed);
}

}  // namespace tavlin

/*
 * Runs playback, recording and export of a composed scene from a per-frame tick. Interface events
 * start a mode, held in mCtrlStatus (0 idle, 1 playing, 2 recording, 3 exporting), and the tick
 * then moves the scene and the sound channels forward by the same time step. Stops are normally
 * just flagged and carried out at the end of a tick, so a mode is not torn down while its update
 * is still running. Starting playback or a recording first ends whatever runs, because the
 * clean-up depends on the old mode's state.
 */
#include "library/client/movie/MovieControllerLogic.h"

#include <utility>

#include "library/client/audio/MusicChannel.h"
#include "library/client/audio/SoundEngine.h"
#include "library/client/audio/VoiceChannel.h"
#include "library/client/export/MovieTransfer.h"
#include "library/client/movie/ComposeSceneLogic.h"
#include "library/client/movie/MovieControllerPrompts.h"
#include "library/client/movie/MovieScripter.h"
#include "library/client/net/ItemInfo.h"
#include "library/client/net/NetworkEvent.h"
#include "library/client/scene/AnimationSequence.h"
#include "library/client/scene/Role.h"
#include "library/client/scene/Scene.h"
#include "library/common/ClientOptions.h"
#include "library/common/EventDispatcher.h"
#include "library/common/EventType.h"
#include "library/common/Helper.h"
#include "library/common/LEC.h"
#include "library/common/Logger.h"
#include "library/common/TrackUiData.h"
#include "library/common/UEC.h"
#include "library/common/UsingType.h"
#include "platform/snd/System.h"
#include "platform/sys/Process.h"
#include "platform/sys/Time.h"

namespace tavlin {

namespace {

constexpr int32_t kUnreadableMusicPrompt = 171;
constexpr int32_t kNoMicrophonePrompt = 980;

// False only when the sound system knows there is nothing to record from.
bool HasRecordDevice() {
    // Missing information counts as a device being present: without an engine or sound system, or
    // when the query fails, the count stays 1 and the recording is allowed to try.
    // EndRefusedRecord catches a device that then refuses.
    SoundEngine* engine = Helper::GetSoundEngine();
    snd::System* system = engine ? engine->GetFmodSystem() : nullptr;
    int32_t count = 1;
    if (system && system->getRecordNumDrivers(&count) != snd::OK) count = 1;
    return count > 0;
}

}  // namespace

// ---- life ----

MovieControllerLogic::MovieControllerLogic(TimeSource now)
    : mPreviewSeqId(gClientConst.INVALID_SEQ_ID),
      mScriptSeqId(gClientConst.INVALID_SEQ_ID),
      mBgSeqId(gClientConst.INVALID_SEQ_ID),
      mNow(now ? std::move(now) : TimeSource(sys::TimeGetTime)) {
    // An empty time source was replaced by the system clock above, so mNow can be called without a
    // check. Both channels are created before the registration below, because the event handlers
    // use them without testing for null.
    mTaskId = Helper::ScheduleFrameTask(this, 0, 1);
    NewVoiceChannel();
    NewMusicChannel();
    if (EventDispatcher* dispatcher = Helper::GetEventDispatcher()) {
        dispatcher->Register(EventType::UserInterface, this);
        dispatcher->Register(EventType::Logic, this);
    }
}

// The tick is cancelled first, so it cannot run on a half-destroyed controller. The channels are
// ended before they are freed, and the transfer is ended and closed last.
MovieControllerLogic::~MovieControllerLogic() {
    Helper::TerminateTask(mTaskId);
    if (mVoiceChannel) mVoiceChannel->End();
    mVoiceChannel.reset();
    if (mMusicChannel) mMusicChannel->End();
    mMusicChannel.reset();
    if (EventDispatcher* dispatcher = Helper::GetEventDispatcher()) dispatcher->UnregisterAll(this);
    mMovieScripter.reset();
    if (mMovieTransfer) {
        mMovieTransfer->End();
        mMovieTransfer->Close();
        // The scene only borrows the transfer. Its pointer is cleared before the transfer is
        // freed, but not if it has meanwhile been set to another one.
        if (mComposeSceneLogic && mComposeSceneLogic->mMovieTransfer == mMovieTransfer.get()) {
            mComposeSceneLogic->mMovieTransfer = nullptr;
        }
        mMovieTransfer.reset();
    }
}

void MovieControllerLogic::NewVoiceChannel() {
    // Frees the previous channel, so no pointer to it may be kept across this call. Mode and
    // record length belong to the old channel and have to be set again on the new one.
    mVoiceChannel = std::make_unique<VoiceChannel>();
}

void MovieControllerLogic::NewMusicChannel() {
    mMusicChannel = std::make_unique<MusicChannel>();
}

int32_t MovieControllerLogic::GetUsingType() {
    UsingType::Enum type = UsingType::Enum{};
    Helper::SendEvent(EventType::Logic, LEC::GetUsingType, &type);
    return type;
}

// Takes the name of the scene's first role. On failure it returns false and leaves the caller's
// string unchanged.
bool MovieControllerLogic::GetRoleName(std::string& name) const {
    Scene* scene = mComposeSceneLogic ? mComposeSceneLogic->GetScene() : nullptr;
    Role* role = scene ? scene->GetFirstRole() : nullptr;
    if (!role) {
        TV_LOG_ERROR("role" " is null ");
        return false;
    }
    name = role->mName;
    return true;
}

bool MovieControllerLogic::IsSceneLoading() const { return mComposeSceneLogic && mComposeSceneLogic->IsLoading(); }

size_t MovieControllerLogic::SequenceSize() const {
    return mComposeSceneLogic ? mComposeSceneLogic->GetSequence().size() : 0;
}

int32_t MovieControllerLogic::OutputFps() const {
    // The format is tested as a bit mask, so the GIF bit selects the GIF rate even when other bits
    // are set.
    return (mRenderFormat & RenderFormat::Gif) ? gClientConst.OUTPUT_GIF_FPS : gClientConst.OUTPUT_FPS;
}

// ---- events ----

void MovieControllerLogic::Handle(Event* event) {
    if (!event) return;
    if (event->GetType() == EventType::UserInterface) {
        HandleUserInterface(event);
    } else if (event->GetType() == EventType::Logic) {
        HandleLogic(event);
    }
}

void MovieControllerLogic::HandleUserInterface(Event* event) {
    const UserData& p1 = event->GetUserData();
    const UserData& p3 = event->GetPayload3();
    switch (event->GetCode()) {
        TV_CASE(UEC::SetMusicOffset, OnUISetMusicOffset(PointerParam<int32_t>(p1)));
        // The handler takes the index by value, so a missing payload has to be dropped here.
        TV_CASE(UEC::ItemEditCtrlSelected, {
            const int32_t* index = p1.Get<int32_t>();
            if (index) OnUIItemEditCtrlSelected(*index);
        });
        TV_CASE(UEC::ItemEditCtrlDeleted, {
            const int32_t* index = p1.Get<int32_t>();
            if (index) OnUIItemEditCtrlDeleted(*index);
        });
        TV_CASE(UEC::ItemEditCtrlSubtitleChanged,
                OnUIItemEditCtrlSubtitleChanged(PointerParam<std::pair<int32_t, std::string>>(p1)));
        TV_CASE(UEC::ItemEditCtrlPositionChanged,
                OnUIItemEditCtrlPositionChanged(PointerParam<std::pair<int32_t, int32_t>>(p1)));
        TV_CASE(UEC::ItemEditCtrlItemAdded, OnUIItemEditCtrlItemAdded(PointerParam<std::pair<int32_t, ItemInfo*>>(p1)));
        TV_CASE(UEC::PreviewScriptItem, OnUIPreviewScriptItem(PointerParam<ScriptItemInfo>(p1)));
        TV_CASE(UEC::AddAnimationItem, OnUIAddAnimationItem(PointerParam<ItemInfo>(p1)));
        TV_CASE(UEC::PreviewAnimationItem, OnUIPreviewAnimationItem(PointerParam<ItemInfo>(p1)));
        TV_CASE(UEC::GetAnimationLength,
                OnUIGetAnimationLength(PointerParam<int32_t>(p1), PointerParam<int32_t>(p3)));
        TV_CASE(UEC::PlayAnimation, OnUIPlayAnimation());
        // This and StopRecord end in the same Stop, which raises a flag; what gets ended depends
        // on the mode running when the flag is handled.
        TV_CASE(UEC::StopAnimation, Stop());
        TV_CASE(UEC::SelectMusic, OnUISelectMusic(PointerParam<std::string>(p1)));
        TV_CASE(UEC::ClearAnimaiton, ClearAnimation());
        TV_CASE(UEC::ClearMusic, OnUIClearMusic());
        TV_CASE(UEC::ClearVoice, OnUIClearVoice());
        TV_CASE(UEC::ClearAnimationTrack, OnUIClearAnimationTrack());
        TV_CASE(UEC::SaveSnapShot, OnUISaveSnapShot(PointerParam<std::string>(p1), PointerParam<bool>(p3)));
        TV_CASE(UEC::SaveScript, OnUISaveScript(PointerParam<std::string>(p1), PointerParam<bool>(p3)));
        // Without a format in the third payload, the zero value is passed on.
        TV_CASE(UEC::SaveAnimation, {
            const RenderFormat::Enum* formats = p3.Get<RenderFormat::Enum>();
            OnUISaveAnimation(PointerParam<std::string>(p1), formats ? *formats : RenderFormat::Enum{});
        });
        TV_CASE(UEC::StartRecord, OnUIStartRecord());
        TV_CASE(UEC::StopRecord, Stop());
        TV_CASE(UEC::CancelOutput, OnUICancelOutput());
        TV_CASE(UEC::CanSaveAnimation, OnUICanSave(false, PointerParam<uint32_t>(p1), PointerParam<bool>(p3)));
        TV_CASE(UEC::CanSaveExpression, OnUICanSave(true, PointerParam<uint32_t>(p1), PointerParam<bool>(p3)));
        TV_CASE(UEC::ExpressionSubtitleChange, OnUIExpressionSubtitleChange(PointerParam<std::string>(p1)));
        default: break;
    }
}

void MovieControllerLogic::HandleLogic(Event* event) {
    const UserData& p1 = event->GetUserData();
    switch (event->GetCode()) {
        TV_CASE(LEC::SpriteLoaded, OnSpriteLoaded(p1.Get<int32_t>()));
        TV_CASE(LEC::ScriptDownloadDone, OnScriptDownloadDone(PointerParam<std::string>(p1)));
        TV_CASE(LEC::ScriptDownloadFailed, OnScriptDownloadFailed());
        TV_CASE(LEC::ScriptGetItemInfoEnd, OnScriptGetItemInfoEnd(PointerParam<MovieScripter>(p1)));
        // Just a flag, since this event can arrive while the scene is inside its Update call.
        // Execute or OutputFrames sees it once that call returns, and the End status tells
        // listeners that the movie ran out and was not stopped by request.
        TV_CASE(LEC::ComposeLogicStop, {
            mStopFlag = true;
            mStopStatus = StopStatus::End;
        });
        default: break;
    }
}


// ---- the tick ----

int32_t MovieControllerLogic::Execute(int32_t, uint32_t, uint32_t, int32_t) {
    // Zero means that no tick has been timed yet. StartAll sets it again, so the time spent
    // starting a mode is not counted as playing time: the first tick takes the clock and the
    // second one moves the scene.
    if (mLastTickTime == 0) {
        mLastTickTime = mNow();
        return 0;
    }
    const uint32_t now = mNow();
    // The unsigned subtraction stays right when the millisecond clock wraps: from 0xFFFFFFF0 to
    // 0x10 is 32 ms.
    const auto delta = static_cast<int32_t>(now - mLastTickTime);
    mCurrTime += delta;
    mLastTickTime = now;
    if (!mComposeSceneLogic) return 0;
    MovieControlInfo info;
    // Index and time are read before the scene is updated, so listeners get the index from before
    // this tick's step. The output time is filled in later, after the export frames.
    info.currIndex = mComposeSceneLogic->GetCurrentIndex();
    info.currTime = mCurrTime;
    info.totalTime = mTotalTime;
    info.isPreview = mIsPreview;
    // An idle scene still moves and is drawn, which keeps the preview alive between runs.
    if (mCtrlStatus == 0) {
        mComposeSceneLogic->Update(delta, true);
    } else if (!mStopFlag) {
        switch (mCtrlStatus) {
            case 1:
                mComposeSceneLogic->Update(delta, true);
                // A preview runs without sound, as StartAll does not start the channels for it
                // either.
                if (!mIsPreview) {
                    mVoiceChannel->Update(delta);
                    mMusicChannel->Update(delta);
                }
                Helper::SendEvent(EventType::Logic, LEC::Playing, &info, mPlayStatus);
                break;
            case 2:
                mComposeSceneLogic->Update(delta, true);
                mVoiceChannel->Update(delta);
                mMusicChannel->Update(delta);
                // A microphone that refuses when its part begins ends the recording.
                if (EndRefusedRecord()) Stop();
                else Helper::SendEvent(EventType::Logic, LEC::Recording, &info);
                break;
            case 3:
                OutputFrames();
                info.outputTime = mOutputTime;
                TV_LOG_DEBUG(FormatNameValue("movieCtrlInf.totalTime", info.totalTime)
                             << FormatNameValue("movieCtrlInf.outputTime", info.outputTime));
                Helper::SendEvent(EventType::Logic, LEC::Outputing, &info, mRenderFormat, &mOutputFileName);
                break;
            default: break;
        }
    }
    // Checked after the update, so a stop raised during this tick is carried out in the same tick.
    // When idle, OnStopFlag merely clears the flag.
    if (mStopFlag) {
        TV_LOG_DEBUG(TV_NV(mStopFlag));
        OnStopFlag();
    }
    return 0;
}

// Writes as many frames as fit into the time allowed per tick, at least one unless the end is
// already reached, and then refreshes the preview. Movie time advances by the frame step and not
// by the clock, so a slow machine makes the export longer but not the movie.
void MovieControllerLogic::OutputFrames() {
    const uint32_t start = mNow();
    const int32_t fps = OutputFps();
    do {
        // The movie's frames are out (the last one past its end): a scene that never says it ended
        // stops here.
        if (mOutputTime > mTotalTime) {
            // The test is strict, so one frame past the end is still written: with a total of 1000
            // ms and steps of 40, the frame at 1040 goes out and the next pass stops here.
            TV_LOG_NOTICE("output reached the movie's end " << TV_NV(mOutputTime) << TV_NV(mTotalTime));
            mStopFlag = true;
            mStopStatus = StopStatus::End;
            return;
        }
        // The step number goes into the span calculation, and the sum of the spans is the output
        // time checked above.
        const auto step = static_cast<int32_t>(ExportStepSpan(1000, fps, mOutputStep));
        ++mOutputStep;
        mOutputTime += step;
        // Advanced without drawing; the Render(6) below then draws this moment once, into the
        // export target.
        mComposeSceneLogic->Update(step, false);
        // The scene ended within this frame: it is neither drawn nor given sound.
        if (mStopFlag) return;
        mComposeSceneLogic->Render(6);
        // The sound moves by the same step as the picture before the audio frame is composed,
        // which keeps both in step in the file.
        mVoiceChannel->Update(step);
        mMusicChannel->Update(step);
        if (mMovieTransfer) mMovieTransfer->ComposeAndWriteAudioFrame();
    } while (!(mNow() - start > static_cast<uint32_t>(gClientConst.OUTPUT_MAX_FRAME_TIME)) && !mStopFlag);
    // The preview has not been drawn during the loop, so it gets one refresh per tick; Render then
    // restores the export status.
    mComposeSceneLogic->Render(1);
}

// ---- states ----

void MovieControllerLogic::StartAll() {
    // Common start of a run. The play range and the channel modes must be set before this, because
    // the start time and the total come from the range. Nothing is drawn here; the next timed tick
    // does that.
    const int32_t start = mComposeSceneLogic->GetStartTime(&mTotalTime);
    mComposeSceneLogic->PlayAnimation();
    mComposeSceneLogic->UpdateAnimationText();
    if (!mIsPreview) {
        // The record length only ever grows here, so a longer recording is not cut when the movie
        // is shorter.
        if (mVoiceChannel->mRecordTotalTime < mTotalTime) mVoiceChannel->SetRecordLength(mTotalTime);
        // A channel that fails to start is logged, and the run goes on without it.
        if (mVoiceChannel->HasContent() && !mVoiceChannel->Start(start)) TV_LOG_ERROR("mVoiceChannel start error");
        if (mMusicChannel->HasContent() && !mMusicChannel->Start(start)) TV_LOG_ERROR("mMusicChannel->Start error");
    }
    // A step of 0 ms applies the start position to the scene without drawing. The clock then
    // begins at the range's start, not at 0, when playback starts in the middle.
    mComposeSceneLogic->Update(0, false);
    mCurrTime = start;
    mLastTickTime = 0;
}

void MovieControllerLogic::StartPlay(int32_t startIndex, int32_t playCount, PlayStatus::Enum playStatus,
                                     const std::vector<std::string>* names) {
    if (!mComposeSceneLogic) {
        TV_LOG_ERROR("mComposeSceneLogic" " is null ");
        return;
    }
    // Has to come before the members below change: OnStopFlag reads mIsPreview to decide whether
    // to end the channels, and reports the old mPlayStatus.
    ForceStop();
    if (playStatus == PlayStatus::Normal) {
        mIsPreview = false;
        mComposeSceneLogic->SetSubtitle(true);
    } else if (playStatus == PlayStatus::Preview || playStatus == PlayStatus::MaterialPreview) {
        mIsPreview = true;
        mComposeSceneLogic->SetSubtitle(false);
    }
    mCtrlStatus = 1;
    mComposeSceneLogic->SetOutputStatus(1);
    mPlayStatus = playStatus;
    mComposeSceneLogic->SetPlayRange(startIndex, playCount, names);
    if (!mIsPreview) {
        mVoiceChannel->SetStatus(SoundChannel::Status::Play);
        mMusicChannel->SetStatus(SoundChannel::Status::Play);
    }
    StartAll();
    Helper::SendEvent(EventType::Logic, LEC::StartPlaying, &mCurrSelectedIndex, playStatus);
}

void MovieControllerLogic::StartRecord() {
    if (!mComposeSceneLogic) {
        TV_LOG_ERROR("mComposeSceneLogic" " is null ");
        return;
    }
    // Checked before ForceStop, so a missing microphone does not interrupt a playback that is
    // running.
    if (!HasRecordDevice()) {
        TV_LOG_NOTICE("no record device");
        movieprompt::ShowStudioPrompt(kNoMicrophonePrompt);
        return;
    }
    ForceStop();
    mCtrlStatus = 2;
    mComposeSceneLogic->SetOutputStatus(1);
    mVoiceChannel->SetStatus(SoundChannel::Status::Record);
    mMusicChannel->SetStatus(SoundChannel::Status::Record);
    mIsPreview = false;
    // With nothing selected (-1) the recording begins at the first entry; otherwise it runs from
    // the selected one to the end.
    mComposeSceneLogic->SetPlayRange(mCurrSelectedIndex == -1 ? 0 : mCurrSelectedIndex, -1, nullptr);
    mComposeSceneLogic->SetSubtitle(true);
    StartAll();
    if (mCurrSelectedIndex < 0) TV_LOG_ERROR(TV_NV(mCurrSelectedIndex));
    // A device can be present and still refuse to start. The mode is already 2 by now, so it is
    // ended at once and no start event is sent.
    if (EndRefusedRecord()) {
        ForceStop();
        return;
    }
    Helper::SendEvent(EventType::Logic, LEC::StartRecording, &mCurrSelectedIndex);
}

// Clears the mark as it reads it, so one refusal shows one prompt. The caller has to end the
// recording itself: StartRecord at once, the tick through Stop.
bool MovieControllerLogic::EndRefusedRecord() {
    if (!mVoiceChannel->mRecordRefused) return false;
    mVoiceChannel->mRecordRefused = false;
    TV_LOG_NOTICE("the record device refused to start");
    movieprompt::ShowStudioPrompt(kNoMicrophonePrompt);
    return true;
}

// Takes effect at the end of the next tick or, if called within one, of that tick. Code that needs
// the mode gone right away has to use ForceStop.
void MovieControllerLogic::Stop() {
    mStopStatus = StopStatus::Request;
    mStopFlag = true;
}

void MovieControllerLogic::ForceStop() {
    if (mCtrlStatus == 0) return;
    Stop();
    // Stop has just set Request; it is overwritten before OnStopFlag passes the status on to the
    // listeners.
    mStopStatus = StopStatus::Forced;
    OnStopFlag();
}

// Single exit of all modes. The scene and the channels stop before the event goes out, and the
// mode returns to 0 last, because the switch and EndOutput still need it. A call while idle just
// clears the flag.
void MovieControllerLogic::OnStopFlag() {
    if (mCtrlStatus != 0 && mComposeSceneLogic) {
        mComposeSceneLogic->Stop();
        // A preview never started the channels, so they are left alone.
        if (!mIsPreview) {
            mVoiceChannel->End();
            mMusicChannel->End();
        }
        switch (mCtrlStatus) {
            case 1: Helper::SendEvent(EventType::Logic, LEC::StopPlaying, 0, mPlayStatus, mStopStatus); break;
            case 2: Helper::SendEvent(EventType::Logic, LEC::StopRecording); break;
            case 3: EndOutput(); break;
            default: break;
        }
        // Brings the scene back to the preview window, which matters most after an export, when it
        // was drawing into the export target.
        mComposeSceneLogic->SetOutputStatus(1);
        mCtrlStatus = 0;
    }
    mStopFlag = false;
}

// ---- requests of this controller ----

void MovieControllerLogic::OnUIPlayAnimation() {
    if (!mComposeSceneLogic || !mComposeSceneLogic->HasAnimation()) return;
    StartPlay(mCurrSelectedIndex == -1 ? 0 : mCurrSelectedIndex, -1, PlayStatus::Normal, nullptr);
}

void MovieControllerLogic::OnUIStartRecord() {
    if (!mComposeSceneLogic || !mComposeSceneLogic->HasAnimation()) return;
    StartRecord();
    Helper::SendEvent(EventType::Logic, LEC::UserAction);
}

void MovieControllerLogic::OnUIGetAnimationLength(const int32_t* index, int32_t* length) {
    if (!index) {
        TV_LOG_ERROR("index" " is null ");
        return;
    }
    if (!length) {
        TV_LOG_ERROR("length" " is null ");
        return;
    }
    // Without a scene the caller's value stays as it was, so it should be initialised beforehand.
    if (mComposeSceneLogic) *length = mComposeSceneLogic->GetAnimationLength(*index);
}

void MovieControllerLogic::OnUISetMusicOffset(const int32_t* offset) {
    if (!offset) {
        TV_LOG_ERROR("offset" " is null ");
        return;
    }
    mMusicChannel->mStartTime = *offset;
}

void MovieControllerLogic::OnUISelectMusic(const std::string* path) {
    if (!path) {
        TV_LOG_ERROR("path" " is null ");
        return;
    }
    // A file that cannot be loaded leads to a prompt, yet the selection is reported as a user
    // action either way.
    if (!mMusicChannel->Load(*path, true)) {
        movieprompt::ShowStudioPrompt(kUnreadableMusicPrompt);
    }
    Helper::SendEvent(EventType::Logic, LEC::UserAction);
}

void MovieControllerLogic::OnUIClearMusic() {
    Helper::SendEvent(EventType::Logic, LEC::UserAction);
    // Clearing means swapping in an empty channel. The track data is sent from the new one, so it
    // has to follow the swap.
    NewMusicChannel();
    mMusicChannel->SendTrackUiData(0, -1);
}

void MovieControllerLogic::OnUIClearVoice() {
    Helper::SendEvent(EventType::Logic, LEC::UserAction);
    NewVoiceChannel();
    int32_t total = 0;
    // The new channel has lost its record length, so it is raised to the movie's total before its
    // track data goes out. Without a scene the total stays 0 and the channel keeps its own length.
    if (mComposeSceneLogic) mComposeSceneLogic->GetStartTime(&total);
    if (mVoiceChannel->mRecordTotalTime < total) mVoiceChannel->SetRecordLength(total);
    mVoiceChannel->SendTrackUiData(0, -1);
}

}  // namespace tavlin

#include "library/client/movie/MovieControllerLogic.h"

#include <utility>

#include "library/client/audio/MusicChannel.h"
#include "library/client/audio/SoundEngine.h"
#include "library/client/audio/VoiceChannel.h"
#include "library/client/export/EncodecParam.h"
#include "library/client/export/EncodecParams.h"
#include "library/client/export/MovieTransfer.h"
#include "library/client/movie/ComposeSceneLogic.h"
#include "library/client/movie/MovieScripter.h"
#include "library/client/movie/UnsavedScriptKeeper.h"
#include "library/client/net/ItemInfo.h"
#include "library/client/net/ItemInfoMap.h"
#include "library/client/net/ItemInfos.h"
#include "library/client/net/NetworkEvent.h"
#include "library/client/net/PresenceResponses.h"
#include "library/client/scene/AnimationSequence.h"
#include "library/client/scene/Role.h"
#include "library/client/scene/Scene.h"
#include "library/client/ui/ResourceFormat.h"
#include "library/common/ClientOptions.h"
#include "library/common/EventDispatcher.h"
#include "library/common/EventType.h"
#include "library/common/Helper.h"
#include "library/common/LEC.h"
#include "library/common/Logger.h"
#include "library/common/TrackUiData.h"
#include "library/common/UEC.h"
#include "library/common/UsingType.h"
#include "library/common/UserInfo.h"
#include "platform/gdi/Image.h"
#include "platform/snd/System.h"
#include "platform/sys/Process.h"
#include "platform/sys/Time.h"

namespace tavlin {

namespace {

constexpr int32_t kUnreadableMusicPrompt = 171;
constexpr int32_t kSceneLoadingPrompt = 222;
constexpr int32_t kSequenceFullPrompt = 223;
constexpr int32_t kNoMicrophonePrompt = 980;
constexpr int32_t kScriptUnreadablePrompt = 221;
constexpr uint32_t kNoAnimationRefusal = 138;
constexpr uint32_t kLoadingRefusal = 159;
constexpr uint32_t kTooShortRefusal = 189;
constexpr uint32_t kNoExpressionRefusal = 317;
constexpr uint32_t kPromptMilliseconds = 1000;

void ShowStudioPrompt(const std::string& text, bool modal = false) {
    Helper::ShowPromptBox(text, Helper::GetTavlinWndHandle(), modal, kPromptMilliseconds);
}

// False only when the sound system knows there is nothing to record from.
bool HasRecordDevice() {
    SoundEngine* engine = Helper::GetSoundEngine();
    snd::System* system = engine ? engine->GetFmodSystem() : nullptr;
    int32_t count = 1;
    if (system && system->getRecordNumDrivers(&count) != snd::OK) count = 1;
    return count > 0;
}

}  // namespace

// ---- steps ----

void MovieControllerLogic::AddAnimationPerform::Perform() {
    if (!mLogic.AddAnimation(NewSeqId(), mItemInfo, mIndex)) Abort();
}

void MovieControllerLogic::DelAnimationPerform::Perform() {
    if (!mLogic.DelAnimation(NewSeqId(), mIndex)) Abort();
}

void MovieControllerLogic::LoadAnimationPerform::Perform() {
    if (!mLogic.LoadAnimtionItem(NewSeqId(), mItemInfo)) Abort();
}

void MovieControllerLogic::PlayAnimationPerform::Perform() {
    mLogic.StartPlay(mStartIndex, mPlayCount, mPlayStatus, mAnimationNames.empty() ? nullptr : &mAnimationNames);
    Finish();
}

// ---- life ----

MovieControllerLogic::MovieControllerLogic(TimeSource now)
    : mPreviewSeqId(gClientConst.INVALID_SEQ_ID),
      mScriptSeqId(gClientConst.INVALID_SEQ_ID),
      mBgSeqId(gClientConst.INVALID_SEQ_ID),
      mNow(now ? std::move(now) : TimeSource(sys::TimeGetTime)) {
    mTaskId = Helper::ScheduleFrameTask(this, 0, 1);
    NewVoiceChannel();
    NewMusicChannel();
    if (EventDispatcher* dispatcher = Helper::GetEventDispatcher()) {
        dispatcher->Register(EventType::UserInterface, this);
        dispatcher->Register(EventType::Logic, this);
    }
}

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
        if (mComposeSceneLogic && mComposeSceneLogic->mMovieTransfer == mMovieTransfer.get()) {
            mComposeSceneLogic->mMovieTransfer = nullptr;
        }
        mMovieTransfer.reset();
    }
}

void MovieControllerLogic::NewVoiceChannel() {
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
        TV_CASE(UEC::StopAnimation, Stop());
        TV_CASE(UEC::SelectMusic, OnUISelectMusic(PointerParam<std::string>(p1)));
        TV_CASE(UEC::ClearAnimaiton, ClearAnimation());
        TV_CASE(UEC::ClearMusic, OnUIClearMusic());
        TV_CASE(UEC::ClearVoice, OnUIClearVoice());
        TV_CASE(UEC::ClearAnimationTrack, OnUIClearAnimationTrack());
        TV_CASE(UEC::SaveSnapShot, OnUISaveSnapShot(PointerParam<std::string>(p1), PointerParam<bool>(p3)));
        TV_CASE(UEC::SaveScript, OnUISaveScript(PointerParam<std::string>(p1), PointerParam<bool>(p3)));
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
        TV_CASE(LEC::ComposeLogicStop, {
            mStopFlag = true;
            mStopStatus = StopStatus::End;
        });
        default: break;
    }
}


// ---- the tick ----

int32_t MovieControllerLogic::Execute(int32_t, uint32_t, uint32_t, int32_t) {
    if (mLastTickTime == 0) {
        mLastTickTime = mNow();
        return 0;
    }
    const uint32_t now = mNow();
    const auto delta = static_cast<int32_t>(now - mLastTickTime);
    mCurrTime += delta;
    mLastTickTime = now;
    if (!mComposeSceneLogic) return 0;
    MovieControlInfo info;
    info.currIndex = mComposeSceneLogic->GetCurrentIndex();
    info.currTime = mCurrTime;
    info.totalTime = mTotalTime;
    info.isPreview = mIsPreview;
    if (mCtrlStatus == 0) {
        mComposeSceneLogic->Update(delta, true);
    } else if (!mStopFlag) {
        switch (mCtrlStatus) {
            case 1:
                mComposeSceneLogic->Update(delta, true);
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
                Helper::SendEvent(EventType::Logic, LEC::Recording, &info);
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
    if (mStopFlag) {
        TV_LOG_DEBUG(TV_NV(mStopFlag));
        OnStopFlag();
    }
    return 0;
}

void MovieControllerLogic::OutputFrames() {
    const uint32_t start = mNow();
    const int32_t fps = OutputFps();
    do {
        const auto step = static_cast<int32_t>(ExportStepSpan(1000, fps, mOutputStep));
        ++mOutputStep;
        mOutputTime += step;
        mComposeSceneLogic->Update(step, false);
        // The scene ended within this frame: it is neither drawn nor given sound.
        if (mStopFlag) return;
        mComposeSceneLogic->Render(6);
        mVoiceChannel->Update(step);
        mMusicChannel->Update(step);
        if (mMovieTransfer) mMovieTransfer->ComposeAndWriteAudioFrame();
    } while (!(mNow() - start > static_cast<uint32_t>(gClientConst.OUTPUT_MAX_FRAME_TIME)) && !mStopFlag);
    mComposeSceneLogic->Render(1);
}

// ---- states ----

void MovieControllerLogic::StartAll() {
    const int32_t start = mComposeSceneLogic->GetStartTime(&mTotalTime);
    mComposeSceneLogic->PlayAnimation();
    mComposeSceneLogic->UpdateAnimationText();
    if (!mIsPreview) {
        if (mVoiceChannel->mRecordTotalTime < mTotalTime) mVoiceChannel->SetRecordLength(mTotalTime);
        if (mVoiceChannel->HasContent() && !mVoiceChannel->Start(start)) TV_LOG_ERROR("mVoiceChannel start error");
        if (mMusicChannel->HasContent() && !mMusicChannel->Start(start)) TV_LOG_ERROR("mMusicChannel->Start error");
    }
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
    if (!HasRecordDevice()) {
        TV_LOG_NOTICE("no record device");
        ShowStudioPrompt(Helper::LoadResourceString(kNoMicrophonePrompt));
        return;
    }
    ForceStop();
    mCtrlStatus = 2;
    mComposeSceneLogic->SetOutputStatus(1);
    mVoiceChannel->SetStatus(SoundChannel::Status::Record);
    mMusicChannel->SetStatus(SoundChannel::Status::Record);
    mIsPreview = false;
    mComposeSceneLogic->SetPlayRange(mCurrSelectedIndex == -1 ? 0 : mCurrSelectedIndex, -1, nullptr);
    mComposeSceneLogic->SetSubtitle(true);
    StartAll();
    if (mCurrSelectedIndex < 0) TV_LOG_ERROR(TV_NV(mCurrSelectedIndex));
    Helper::SendEvent(EventType::Logic, LEC::StartRecording, &mCurrSelectedIndex);
}

void MovieControllerLogic::Stop() {
    mStopStatus = StopStatus::Request;
    mStopFlag = true;
}

void MovieControllerLogic::ForceStop() {
    if (mCtrlStatus == 0) return;
    Stop();
    mStopStatus = StopStatus::Forced;
    OnStopFlag();
}

void MovieControllerLogic::OnStopFlag() {
    if (mCtrlStatus != 0 && mComposeSceneLogic) {
        mComposeSceneLogic->Stop();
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
    if (!mMusicChannel->Load(*path, true)) {
        Helper::ShowPromptBoxById(kUnreadableMusicPrompt, Helper::GetTavlinWndHandle(), false, kPromptMilliseconds);
    }
    Helper::SendEvent(EventType::Logic, LEC::UserAction);
}

void MovieControllerLogic::OnUIClearMusic() {
    Helper::SendEvent(EventType::Logic, LEC::UserAction);
    NewMusicChannel();
    mMusicChannel->SendTrackUiData(0, -1);
}

void MovieControllerLogic::OnUIClearVoice() {
    Helper::SendEvent(EventType::Logic, LEC::UserAction);
    NewVoiceChannel();
    int32_t total = 0;
    if (mComposeSceneLogic) mComposeSceneLogic->GetStartTime(&total);
    if (mVoiceChannel->mRecordTotalTime < total) mVoiceChannel->SetRecordLength(total);
    mVoiceChannel->SendTrackUiData(0, -1);
}

// ---- timeline edits ----

void MovieControllerLogic::OnUIAddAnimationItem(const ItemInfo* item) {
    if (!item) {
        TV_LOG_ERROR("itemInfo" " is null ");
        return;
    }
    if (IsSceneLoading()) {
        Helper::ShowPromptBoxById(kSceneLoadingPrompt, Helper::GetTavlinWndHandle(), false, kPromptMilliseconds);
        return;
    }
    PerformerChain chain;
    if (GetUsingType() == UsingType::Expression && SequenceSize() > 0) chain.Append(new DelAnimationPerform(*this, 0));
    chain.Append(new AddAnimationPerform(*this, item, -1));
    if (GetUsingType() == UsingType::Expression) {
        chain.Append(new PlayAnimationPerform(*this, 0, 1, PlayStatus::Normal, {}));
    }
    chain.Start();
}

void MovieControllerLogic::OnUIPreviewAnimationItem(const ItemInfo* item) {
    if (!item) {
        TV_LOG_ERROR("itemInfo" " is null ");
        return;
    }
    PerformerChain chain;
    chain.Append(new LoadAnimationPerform(*this, item));
    chain.Append(new PlayAnimationPerform(*this, 0, 1, PlayStatus::MaterialPreview, {item->GetResName()}));
    chain.Start();
}

bool MovieControllerLogic::AddAnimation(int32_t seqId, const ItemInfo* item, int32_t index) {
    if (!item) {
        TV_LOG_ERROR("itemInfo" " is null ");
        return false;
    }
    if (IsSceneLoading()) {
        Helper::ShowPromptBoxById(kSceneLoadingPrompt, Helper::GetTavlinWndHandle(), false, kPromptMilliseconds);
        return false;
    }
    const int32_t most = gClientConst.MAX_ANIMATION_SEQUENCE_LENGTH;
    if (SequenceSize() >= static_cast<size_t>(most)) {
        ShowStudioPrompt(FormatResourceString(kSequenceFullPrompt, {most}));
        return false;
    }
    std::string role;
    if (!GetRoleName(role)) return false;
    if (index == -1) index = mCurrSelectedIndex + 1;
    // The scene may answer within the call and the chain run on: nothing of the step is used after it.
    const ItemInfo added = *item;
    mComposeSceneLogic->AddSequence(index, added, role, seqId);
    std::pair<int32_t, ItemInfo*> inf(index, const_cast<ItemInfo*>(&added));
    Helper::SendEvent(EventType::Logic, LEC::AnimationAdded, &inf);
    SendAnimationTrack();
    Helper::SendEvent(EventType::Logic, LEC::UserAction);
    KeepUnsavedScript();
    return true;
}

bool MovieControllerLogic::DelAnimation(int32_t seqId, int32_t index) {
    std::string role;
    if (!GetRoleName(role)) return false;
    mComposeSceneLogic->RemoveSequenceAt(index, role, seqId);
    if (SequenceSize() == 0) mCurrSelectedIndex = -1;
    Helper::SendEvent(EventType::Logic, LEC::AnimationDeleted, index);
    SendAnimationTrack();
    KeepUnsavedScript();
    return true;
}

bool MovieControllerLogic::LoadAnimtionItem(int32_t seqId, const ItemInfo* item) {
    std::string role;
    if (!item || !GetRoleName(role)) return false;
    mPreviewSeqId = seqId;
    const ItemInfo loaded = *item;
    mComposeSceneLogic->AddAnimation(loaded, role, seqId);
    return true;
}

void MovieControllerLogic::OnUIItemEditCtrlSelected(int32_t index) {
    mCurrSelectedIndex = index;
    TV_LOG_DEBUG(TV_NV(mCurrSelectedIndex));
}

void MovieControllerLogic::OnUIItemEditCtrlItemAdded(const std::pair<int32_t, ItemInfo*>* info) {
    if (!info) {
        TV_LOG_ERROR("info" " is null ");
        return;
    }
    AddAnimation(Helper::NewSeqId(), info->second, info->first);
}

void MovieControllerLogic::OnUIItemEditCtrlDeleted(int32_t index) { DelAnimation(Helper::NewSeqId(), index); }

void MovieControllerLogic::OnUIItemEditCtrlPositionChanged(const std::pair<int32_t, int32_t>* inf) {
    if (!inf) {
        TV_LOG_ERROR("inf" " is null ");
        return;
    }
    if (!mComposeSceneLogic) return;
    mComposeSceneLogic->MoveSequence(inf->first, inf->second);
    KeepUnsavedScript();
    SendAnimationTrack();
}

void MovieControllerLogic::OnUIItemEditCtrlSubtitleChanged(const std::pair<int32_t, std::string>* inf) {
    if (!inf) {
        TV_LOG_ERROR("inf" " is null ");
        return;
    }
    if (!mComposeSceneLogic) return;
    mComposeSceneLogic->SceneLogic::SetSubtitle(inf->first, inf->second);
    KeepUnsavedScript();
    Helper::SendEvent(EventType::Logic, LEC::UserAction);
}

void MovieControllerLogic::OnUIExpressionSubtitleChange(const std::string* text) {
    if (!text) {
        TV_LOG_ERROR("text" " is null ");
        return;
    }
    if (mComposeSceneLogic) mComposeSceneLogic->SceneLogic::SetSubtitle(0, *text);
}

void MovieControllerLogic::ClearAnimation() {
    std::string role;
    if (!GetRoleName(role)) return;
    if (AnimationSequence* sequence = mComposeSceneLogic->GetScene()->GetSequence()) sequence->Clear();
    Helper::SendEvent(EventType::Logic, LEC::RebuildScene);
    Helper::SendEvent(EventType::Logic, LEC::ClearCategoryCache);
    mComposeSceneLogic->ResetRoleAnimation();
    mCurrSelectedIndex = -1;
    NewMusicChannel();
    NewVoiceChannel();
    Helper::SendEvent(EventType::Logic, LEC::AnimationCleared);
    SendAnimationTrack();
    KeepUnsavedScript();
    Helper::SendEvent(EventType::Logic, LEC::RevertUserAction);
}

void MovieControllerLogic::OnUIClearAnimationTrack() {
    if (!mComposeSceneLogic) return;
    mComposeSceneLogic->ClearAnimations();
    mComposeSceneLogic->ResetRoleAnimation();
    mCurrSelectedIndex = -1;
    Helper::SendEvent(EventType::Logic, LEC::AnimationCleared);
    SendAnimationTrack();
}

void MovieControllerLogic::SendAnimationTrack() {
    if (!mComposeSceneLogic) return;
    std::vector<PlayAnimationQueueInf> queue;
    int32_t total = 0;
    if (mComposeSceneLogic->GetPlayAnimtionQueueInf(&queue, &total)) {
        std::vector<int32_t> lengths;
        lengths.reserve(queue.size());
        for (const PlayAnimationQueueInf& entry : queue) lengths.push_back(entry.length + entry.blendTime);
        TrackUiData<int32_t> data;
        data.data = &lengths;
        data.length = total;
        Helper::SendEvent(EventType::Logic, LEC::UpdateAnimationTrack, &data);
        // Without a queue the voice keeps its length.
        if (mVoiceChannel->mRecordTotalTime < total) mVoiceChannel->SetRecordLength(total);
    }
    mMusicChannel->SendTrackUiData(0, -1);
    mVoiceChannel->SendTrackUiData(0, -1);
}

int32_t MovieControllerLogic::KeepUnsavedScript() {
    const int32_t type = GetUsingType();
    if (type != UsingType::Movie) return type;
    if (UnsavedScriptKeeper* keeper = UnsavedScriptKeeper::GetInstance()) keeper->ReplaceFromScene(mComposeSceneLogic);
    return 0;
}

// ---- files ----

void MovieControllerLogic::OnUISaveScript(const std::string* path, bool* ret) {
    if (!path) {
        TV_LOG_ERROR("filepath" " is null ");
        return;
    }
    MovieScripter scripter;
    if (scripter.SaveSceneToFile(*path + ".tvs", mComposeSceneLogic) && ret) *ret = true;
}

void MovieControllerLogic::OnUISaveSnapShot(const std::string* path, bool* ret) {
    if (!path) {
        TV_LOG_ERROR("filename" " is null ");
        return;
    }
    const bool saved = SaveMoiveSnapShot(*path + ".jpg");
    if (ret) *ret = saved;
}

bool MovieControllerLogic::SaveMoiveSnapShot(const std::string& fileName) {
    gdi::BitmapPtr bitmap = mComposeSceneLogic ? mComposeSceneLogic->GetMoiveRandomSnapShot() : nullptr;
    if (!bitmap) {
        TV_LOG_ERROR("GetMoiveRandomSnapShot fail");
        return false;
    }
    gdi::Image image;
    image.Attach(std::move(bitmap), false);
    if (!image.Save(fileName, gdi::ImageFormat::Jpeg)) {
        TV_LOG_ERROR("imgSrc.Save(fileName.c_str(), Gdiplus::ImageFormatJPEG) " << TV_NV(fileName));
        return false;
    }
    return true;
}

void MovieControllerLogic::OnUICanSave(bool expression, uint32_t* errId, bool* ret) {
    if (!ret) {
        TV_LOG_ERROR("ret" " is null ");
        return;
    }
    if (!errId) {
        TV_LOG_ERROR("errId" " is null ");
        return;
    }
    *ret = expression ? CanSaveExpression(*errId) : CanSaveAnimation(*errId);
}

bool MovieControllerLogic::CanSaveAnimation(uint32_t& errId) {
    if (!mComposeSceneLogic || !mComposeSceneLogic->HasAnimation()) {
        errId = kNoAnimationRefusal;
        return false;
    }
    if (IsSceneLoading()) {
        errId = kLoadingRefusal;
        return false;
    }
    int32_t total = 0;
    mComposeSceneLogic->GetStartTime(&total);
    if (total > 999) return true;
    errId = kTooShortRefusal;
    return false;
}

bool MovieControllerLogic::CanSaveExpression(uint32_t& errId) {
    if (!mComposeSceneLogic || !mComposeSceneLogic->HasAnimation()) {
        errId = kNoExpressionRefusal;
        return false;
    }
    if (IsSceneLoading()) {
        errId = kLoadingRefusal;
        return false;
    }
    return true;
}

// ---- export ----

void MovieControllerLogic::OnUISaveAnimation(const std::string* fileName, RenderFormat::Enum formats) {
    if (!fileName) {
        TV_LOG_ERROR("fileName" " is null ");
        return;
    }
    if (!mComposeSceneLogic) {
        TV_LOG_ERROR("mComposeSceneLogic" " is null ");
        return;
    }
    mOutputFileName = *fileName;
    int32_t total = 0;
    mComposeSceneLogic->GetStartTime(&total);
    if (!mComposeSceneLogic->HasAnimation() || IsSceneLoading() || total < 1000) TV_LOG_ERROR("cant export");
    mRenderFormat = formats;
    mComposeSceneLogic->ShowLogo(true, formats == RenderFormat::Gif);
    StartOutput();
}

void MovieControllerLogic::StartOutput() {
    // A running play or recording ends first: the tracks change their status for the export.
    ForceStop();
    mCtrlStatus = 3;
    mMovieTransfer = mTransferFactory ? mTransferFactory() : std::make_unique<MovieTransfer>();
    int32_t width = 0, height = 0;
    if (GetUsingType() == UsingType::Expression) {
        const win::RECT& strip = gClientConst.GIF_ANIMATION_SUBTITLE_RECT;
        width = gClientConst.EXPRESSION_PREVIEW_WND_WIDTH;
        height = gClientConst.EXPRESSION_PREVIEW_WND_HEIGHT + (strip.bottom - strip.top);
    } else {
        width = mComposeSceneLogic->GetOutputSize().cx;
        height = mComposeSceneLogic->GetOutputSize().cy;
    }
    const int32_t fps = OutputFps();
    const VideoFormat video{width, height, ExportPixelFormat(), fps};
    const AudioFormat audio{gClientConst.BASE_SOUND_CHANNEL, gClientConst.BASE_SOUND_FREQUENCY,
                            gClientConst.BASE_SOUND_BIT};
    mMovieTransfer->Create(&video, &audio, mRenderFormat, mOutputFileName);
    mComposeSceneLogic->mMovieTransfer = mMovieTransfer.get();
    if (mRenderFormat & RenderFormat::Gif) {
        mComposeSceneLogic->SetOutputStatus(4);
        std::string subtitle;
        Helper::SendEvent(EventType::Logic, LEC::GetExpressionSubtitle, &subtitle);
        mComposeSceneLogic->SceneLogic::SetSubtitle(0, subtitle);
    } else {
        mComposeSceneLogic->SetOutputStatus(3);
    }
    for (SoundChannel* channel : {static_cast<SoundChannel*>(mVoiceChannel.get()),
                                  static_cast<SoundChannel*>(mMusicChannel.get())}) {
        channel->mMovieTransfer = mMovieTransfer.get();
        channel->mOutputFps = fps;
        channel->SetStatus(SoundChannel::Status::Output);
    }
    mIsPreview = false;
    mComposeSceneLogic->SetSubtitle(true);
    mComposeSceneLogic->SetPlayRange(0, -1, nullptr);
    mMovieTransfer->Start();
    mOutputTime = 0;
    mOutputStep = 0;
    mOutputCanceled = false;
    mFailedFormats = mMovieTransfer->GetFailedFormats() & mRenderFormat;
    StartAll();
    Helper::SendEvent(EventType::Logic, LEC::StartOutputing, mRenderFormat, &mOutputFileName, &mTotalTime);
    // No format can be written: the export ends at once and says so.
    if (mFailedFormats == mRenderFormat) {
        TV_LOG_ERROR("no format can be written " << FormatNameValue("flag", static_cast<int32_t>(mRenderFormat)));
        Stop();
        OnStopFlag();
    }
}

void MovieControllerLogic::OnUICancelOutput() {
    if (mOutputCanceled) return;
    mOutputCanceled = true;
    Stop();
}

void MovieControllerLogic::EndOutput() {
    if (mMovieTransfer) {
        mMovieTransfer->End();
        mMovieTransfer->Close();
        mFailedFormats |= mMovieTransfer->GetFailedFormats() & mRenderFormat;
        mComposeSceneLogic->mMovieTransfer = nullptr;
        mMovieTransfer.reset();
    }
    for (SoundChannel* channel : {static_cast<SoundChannel*>(mVoiceChannel.get()),
                                  static_cast<SoundChannel*>(mMusicChannel.get())}) {
        channel->mMovieTransfer = nullptr;
        channel->mOutputFps = 0;
    }
    const auto written = static_cast<RenderFormat::Enum>(mRenderFormat & ~mFailedFormats);
    Helper::SendEvent(EventType::Logic, LEC::StopOutputing, written, &mOutputFileName, &mOutputCanceled);
    mComposeSceneLogic->ShowLogo(false, false);
    mComposeSceneLogic->ReleaseOutputWrappers();
}

// ---- scripts ----

void MovieControllerLogic::OnUIPreviewScriptItem(const ScriptItemInfo* item) {
    if (!item) {
        TV_LOG_ERROR("item" " is null ");
        return;
    }
    // The script's page of the site, through the member's signed-in redirect.
    const std::string url = Helper::MakeRedirectUrl("/media/show/" + std::to_string(item->mediaId));
    if (!url.empty()) sys::ShellOpen(url);
}

void MovieControllerLogic::OnScriptDownloadDone(const std::string* fileName) {
    if (!fileName) {
        TV_LOG_ERROR("filename" " is null ");
        return;
    }
    mMovieScripter = std::make_unique<MovieScripter>();
    if (mMovieScripter->LoadFile(*fileName)) {
        mMovieScripter->RequestItemInfos();
        return;
    }
    OnScriptDownloadFailed();
}

void MovieControllerLogic::OnScriptDownloadFailed() {
    Helper::ShowPromptBoxById(kScriptUnreadablePrompt, Helper::GetTavlinWndHandle(), true, kPromptMilliseconds);
    bool loaded = false;
    Helper::SendEvent(EventType::Logic, LEC::EndLoadingScript, &loaded);
}

void MovieControllerLogic::OnScriptGetItemInfoEnd(MovieScripter* scripter) {
    if (!scripter || scripter != mMovieScripter.get() || !mComposeSceneLogic) return;
    ForceStop();
    mComposeSceneLogic->SetOutputStatus(0);
    mCurrSelectedIndex = -1;
    NewMusicChannel();
    NewVoiceChannel();
    Helper::SendEvent(EventType::Logic, LEC::AnimationCleared);
    SendAnimationTrack();
    mComposeSceneLogic->ClearScene();
    {
        std::vector<ItemInfo> roleItems;
        scripter->GetRoleItemInfos(roleItems);
        ItemInfos items;
        items.PushAll(roleItems);
        mScriptSeqId = Helper::NewSeqId();
        mComposeSceneLogic->BuildSelfScene(items, mScriptSeqId);
    }
    std::vector<ItemInfo> animations;
    scripter->GetAnimationItemInfos(animations);
    ItemInfoMap* map = Helper::GetItemInfoMap();
    for (const ItemInfo& item : animations) {
        if (map) (*map)[item.templateId] = item;
    }
    std::string role;
    GetRoleName(role);
    for (size_t i = 0; i < animations.size(); ++i) {
        // The load of the last animation ends a script without a background; earlier ones are not waited for.
        mScriptSeqId = Helper::NewSeqId();
        mComposeSceneLogic->AddSequence(static_cast<int32_t>(i), animations[i], role, mScriptSeqId);
        ItemInfo* stored = nullptr;
        if (map) {
            auto found = map->find(animations[i].templateId);
            if (found != map->end()) stored = &found->second;
        }
        std::pair<int32_t, ItemInfo*> inf(static_cast<int32_t>(i), stored);
        Helper::SendEvent(EventType::Logic, LEC::AnimationAdded, &inf);
    }
    std::vector<std::string> texts;
    scripter->GetTexts(texts);
    if (texts.size() > animations.size()) texts.resize(animations.size());
    for (size_t i = 0; i < texts.size(); ++i) {
        mComposeSceneLogic->SceneLogic::SetSubtitle(static_cast<int32_t>(i), texts[i]);
        std::pair<int32_t, std::string> inf(static_cast<int32_t>(i), texts[i]);
        Helper::SendEvent(EventType::Logic, LEC::AnimationSubtitleChanged, &inf);
    }
    Helper::SendEvent(EventType::Logic, LEC::UserAction);
    if (scripter->AnimationsCut()) {
        ShowStudioPrompt(FormatResourceString(kSequenceFullPrompt, {gClientConst.MAX_ANIMATION_SEQUENCE_LENGTH}));
    }
}

void MovieControllerLogic::OnSpriteLoaded(const int32_t* seqId) {
    if (!seqId) {
        TV_LOG_ERROR("seqId" " is null ");
        return;
    }
    const int32_t id = *seqId;
    if (id == gClientConst.INVALID_SEQ_ID) {
        TV_LOG_NOTICE(FormatNameValue("gClientConst.INVALID_SEQ_ID", gClientConst.INVALID_SEQ_ID));
        return;
    }
    if (id == mPreviewSeqId) return;
    SendAnimationTrack();
    if (id == mScriptSeqId && mMovieScripter) {
        std::vector<ItemInfo> backgrounds;
        mMovieScripter->GetBgItemInfos(backgrounds);
        ItemInfoMap* map = Helper::GetItemInfoMap();
        if (map) {
            for (const ItemInfo& item : backgrounds) (*map)[item.templateId] = item;
        }
        if (backgrounds.empty()) {
            EndLoadingScript();
            return;
        }
        mBgSeqId = Helper::NewSeqId();
        const ItemInfo* stored = map ? map->Find(backgrounds.front().templateId) : nullptr;
        mComposeSceneLogic->UseBg(stored ? *stored : backgrounds.front(), mBgSeqId);
    } else if (id == mBgSeqId && mMovieScripter) {
        EndLoadingScript();
    }
}

void MovieControllerLogic::EndLoadingScript() {
    mComposeSceneLogic->SetOutputStatus(1);
    mMovieScripter.reset();
    KeepUnsavedScript();
    bool loaded = true;
    Helper::SendEvent(EventType::Logic, LEC::EndLoadingScript, &loaded);
}

}  // namespace tavlin

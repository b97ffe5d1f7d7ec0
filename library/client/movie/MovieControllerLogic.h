#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "library/client/export/MovieControlInfo.h"
#include "library/client/export/RenderFormat.h"
#include "library/client/scene/Performer.h"
#include "library/client/scene/SpriteLoader.h"
#include "library/common/IEventHandler.h"
#include "library/common/Task.h"

namespace tavlin {

class ComposeSceneLogic;
class ItemInfo;
class MovieScripter;
class MovieTransfer;
class MusicChannel;
class VoiceChannel;
struct ScriptItemInfo;

// The controller of the movie and expression editors: turns the editor's requests into work on
// the compose scene, the music and voice tracks, script files and the export pipeline, and runs
// the movie clock once a frame as idle, playing, recording or outputting. Main thread only.
//
// Playing and recording move the clock by the measured time of each tick; an export moves it by
// exact frame times of the export's rate (step k ends at round((k + 1) * 1000 / fps) ms) and hands
// the tracks the sample frames of the same span, so picture and sound last equally long.
// LEC::StopOutputing carries the formats that were written whole; the flow compares them with
// the ones it asked for.
//
// Sources: MovieControllerLogic.cpp the controller, its events, tick and states;
// MovieControllerSteps.cpp the chained steps and timeline edits; MovieControllerSaving.cpp saving,
// script loading and the export.
class MovieControllerLogic : public IEventHandler, public ITask {
public:
    using TimeSource = std::function<uint32_t()>;
    using TransferFactory = std::function<std::unique_ptr<MovieTransfer>()>;

    // now gives the millisecond clock of the ticks (sys::TimeGetTime when empty).
    explicit MovieControllerLogic(TimeSource now = {});
    ~MovieControllerLogic() override;
    MovieControllerLogic(const MovieControllerLogic&) = delete;
    MovieControllerLogic& operator=(const MovieControllerLogic&) = delete;

    void Handle(Event* event) override;
    int32_t Execute(int32_t id, uint32_t time, uint32_t frames, int32_t userParam) override;

    // ---- states ----
    void StartPlay(int32_t startIndex, int32_t playCount, PlayStatus::Enum playStatus,
                   const std::vector<std::string>* names);
    void StartRecord();
    // True, with the member told, when the record device refused the recording's start.
    bool EndRefusedRecord();
    void StartAll();
    void Stop();
    void ForceStop();
    void OnStopFlag();
    int32_t GetUsingType();

    // ---- timeline edits ----
    bool AddAnimation(int32_t seqId, const ItemInfo* item, int32_t index);
    bool DelAnimation(int32_t seqId, int32_t index);
    bool LoadAnimtionItem(int32_t seqId, const ItemInfo* item);
    void SendAnimationTrack();
    int32_t KeepUnsavedScript();
    void ClearAnimation();

    // ---- files and export ----
    bool SaveMoiveSnapShot(const std::string& fileName);
    bool CanSaveAnimation(uint32_t& errId);
    bool CanSaveExpression(uint32_t& errId);
    void StartOutput();

    // Where exports get their pipeline; a MovieTransfer over the process's encoders when unset.
    void SetTransferFactory(TransferFactory factory) { mTransferFactory = std::move(factory); }

    // The export's input frame rate for the current formats.
    int32_t OutputFps() const;

    int32_t mCurrSelectedIndex = -1;
    int32_t mOutputTime = 0;
    bool mIsPreview = false;
    int32_t mCurrTime = 0;
    int32_t mTotalTime = 0;
    uint32_t mLastTickTime = 0;
    bool mStopFlag = false;
    int32_t mTaskId = 0;
    bool mOutputCanceled = false;
    std::string mOutputFileName;
    int32_t mCtrlStatus = 0;
    RenderFormat::Enum mRenderFormat = RenderFormat::Mpg;
    ComposeSceneLogic* mComposeSceneLogic = nullptr;
    std::unique_ptr<VoiceChannel> mVoiceChannel;
    std::unique_ptr<MusicChannel> mMusicChannel;
    std::unique_ptr<MovieTransfer> mMovieTransfer;
    std::unique_ptr<MovieScripter> mMovieScripter;
    PlayStatus::Enum mPlayStatus = PlayStatus::Normal;
    int32_t mPreviewSeqId = 0;
    int32_t mScriptSeqId = 0;
    int32_t mBgSeqId = 0;
    StopStatus::Enum mStopStatus = StopStatus::End;
    // Export frames made so far, and the formats whose encoders failed.
    uint32_t mOutputStep = 0;
    int32_t mFailedFormats = 0;

    // ---- the chained steps of an edit ----
    class AddAnimationPerform : public SpriteLoader, public Performer {
    public:
        AddAnimationPerform(MovieControllerLogic& logic, const ItemInfo* item, int32_t index)
            : mLogic(logic), mItemInfo(item), mIndex(index) {}
        void Perform() override;
        void OnLoaded() override { Finish(); }
        void OnLoadFailed() override { Abort(); }

    private:
        MovieControllerLogic& mLogic;
        const ItemInfo* mItemInfo;
        int32_t mIndex;
    };

    // A failed load aborts the step and the rest of its chain.
    class DelAnimationPerform : public SpriteLoader, public Performer {
    public:
        DelAnimationPerform(MovieControllerLogic& logic, int32_t index) : mLogic(logic), mIndex(index) {}
        void Perform() override;
        void OnLoaded() override { Finish(); }
        void OnLoadFailed() override { Abort(); }

    private:
        MovieControllerLogic& mLogic;
        int32_t mIndex;
    };

    class LoadAnimationPerform : public SpriteLoader, public Performer {
    public:
        LoadAnimationPerform(MovieControllerLogic& logic, const ItemInfo* item) : mLogic(logic), mItemInfo(item) {}
        void Perform() override;
        void OnLoaded() override { Finish(); }
        void OnLoadFailed() override { Abort(); }

    private:
        MovieControllerLogic& mLogic;
        const ItemInfo* mItemInfo;
    };

    class PlayAnimationPerform : public Performer {
    public:
        PlayAnimationPerform(MovieControllerLogic& logic, int32_t startIndex, int32_t playCount,
                             PlayStatus::Enum playStatus, std::vector<std::string> names)
            : mLogic(logic), mStartIndex(startIndex), mPlayCount(playCount), mPlayStatus(playStatus),
              mAnimationNames(std::move(names)) {}
        void Perform() override;

    private:
        MovieControllerLogic& mLogic;
        int32_t mStartIndex;
        int32_t mPlayCount;
        PlayStatus::Enum mPlayStatus;
        std::vector<std::string> mAnimationNames;
    };

private:
    void HandleUserInterface(Event* event);
    void HandleLogic(Event* event);
    void OutputFrames();
    void EndOutput();
    void NewVoiceChannel();
    void NewMusicChannel();
    // The name of the scene's first role; false (logged "role is null") without one.
    bool GetRoleName(std::string& name) const;
    bool IsSceneLoading() const;
    size_t SequenceSize() const;

    void OnUISetMusicOffset(const int32_t* offset);
    void OnUIItemEditCtrlSelected(int32_t index);
    void OnUIItemEditCtrlItemAdded(const std::pair<int32_t, ItemInfo*>* info);
    void OnUIItemEditCtrlDeleted(int32_t index);
    void OnUIItemEditCtrlPositionChanged(const std::pair<int32_t, int32_t>* inf);
    void OnUIItemEditCtrlSubtitleChanged(const std::pair<int32_t, std::string>* inf);
    void OnUIExpressionSubtitleChange(const std::string* text);
    void OnUIAddAnimationItem(const ItemInfo* item);
    void OnUIPreviewAnimationItem(const ItemInfo* item);
    void OnUIGetAnimationLength(const int32_t* index, int32_t* length);
    void OnUIPlayAnimation();
    void OnUIStartRecord();
    void OnUISelectMusic(const std::string* path);
    void OnUIClearMusic();
    void OnUIClearVoice();
    void OnUIClearAnimationTrack();
    void OnUISaveScript(const std::string* path, bool* ret);
    void OnUISaveSnapShot(const std::string* path, bool* ret);
    void OnUICanSave(bool expression, uint32_t* errId, bool* ret);
    void OnUISaveAnimation(const std::string* fileName, RenderFormat::Enum formats);
    void OnUICancelOutput();
    void OnUIPreviewScriptItem(const ScriptItemInfo* item);
    void OnSpriteLoaded(const int32_t* seqId);
    void OnScriptDownloadDone(const std::string* fileName);
    void OnScriptDownloadFailed();
    void OnScriptGetItemInfoEnd(MovieScripter* scripter);
    void EndLoadingScript();

    TimeSource mNow;
    TransferFactory mTransferFactory;
};

}  // namespace tavlin

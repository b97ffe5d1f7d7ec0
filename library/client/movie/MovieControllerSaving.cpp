/*
 * Serves the editor's save requests, drives an export from the save click to its closing report,
 * and rebuilds the scene from a downloaded script. An export goes from the refusal checks to
 * StartOutput, which lends one MovieTransfer to the scene and both tracks; EndOutput takes the
 * result, clears those pointers and reports the formats written. A script load spans several
 * events: the file is read, its item infos arrive, the scene is rebuilt, and OnSpriteLoaded then
 * waits for the last animation and after it the background. The ids mScriptSeqId and mBgSeqId say
 * which load is awaited, and mMovieScripter holds the script's data until EndLoadingScript drops
 * it.
 */
#include "library/client/movie/MovieControllerLogic.h"

#include "library/client/audio/MusicChannel.h"
#include "library/client/audio/VoiceChannel.h"
#include "library/client/export/EncodecParams.h"
#include "library/client/export/MovieTransfer.h"
#include "library/client/movie/ComposeSceneLogic.h"
#include "library/client/movie/MovieControllerPrompts.h"
#include "library/client/movie/MovieScripter.h"
#include "library/client/net/ItemInfo.h"
#include "library/client/net/ItemInfoMap.h"
#include "library/client/net/ItemInfos.h"
#include "library/client/net/PresenceResponses.h"
#include "library/client/scene/AnimationSequence.h"
#include "library/client/scene/Role.h"
#include "library/client/scene/Scene.h"
#include "library/client/ui/ResourceFormat.h"
#include "library/common/ClientOptions.h"
#include "library/common/EventType.h"
#include "library/common/ExportFolder.h"
#include "library/common/Helper.h"
#include "library/common/LEC.h"
#include "library/common/Logger.h"
#include "library/common/UsingType.h"
#include "platform/gdi/Image.h"
#include "platform/sys/Process.h"

namespace tavlin {

namespace {

constexpr int32_t kScriptUnreadablePrompt = 221;
// The refusals are string resource ids: the CanSave methods hand them out through errId, and
// OnUISaveAnimation loads its prompt text by the same number.
constexpr uint32_t kNoAnimationRefusal = 138;
constexpr uint32_t kLoadingRefusal = 159;
constexpr uint32_t kTooShortRefusal = 189;
constexpr uint32_t kNoExpressionRefusal = 317;

}  // namespace

// ---- files ----

void MovieControllerLogic::OnUISaveScript(const std::string* path, bool* ret) {
    if (!path) {
        TV_LOG_ERROR("filepath" " is null ");
        return;
    }
    MovieScripter scripter;
    // Only success is written to ret, so a caller must set it to false beforehand to notice a
    // failed save. OnUISaveSnapShot differs and writes both outcomes.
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
    // A missing scene and a scene that yields no picture end in the same null bitmap, so the check
    // below covers both.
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

// Picks the rule by the kind of export. With a null pointer nothing is written, so the caller's
// value in ret stays as it was.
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

// The checks run in order and the first that fails sets errId; on success errId is left untouched.
// A movie that is both loading and too short is therefore reported as loading.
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
    // 999 is refused and 1000 passes, the same bound as the one logged in OnUISaveAnimation.
    if (total > 999) return true;
    errId = kTooShortRefusal;
    return false;
}

// Has no lower bound on the length, unlike CanSaveAnimation: an animation with a total of 400 is
// refused as a movie but accepted as an expression.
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
    int32_t total = 0;
    mComposeSceneLogic->GetStartTime(&total);
    // Only logs. The refusal and its prompt come from the check below, whose rule depends on the
    // format.
    if (!mComposeSceneLogic->HasAnimation() || IsSceneLoading() || total < 1000) TV_LOG_ERROR("cant export");
    // The rule of the save button holds at the click too: the scene may have changed since.
    uint32_t refusal = 0;
    // The comparison is for equality, so only Gif alone gets the expression's rule. A mask that
    // joins Gif with another format must also meet the movie's minimum length.
    const bool allowed =
        formats == RenderFormat::Gif ? CanSaveExpression(refusal) : CanSaveAnimation(refusal);
    if (!allowed) {
        movieprompt::ShowStudioPrompt(Helper::LoadResourceString(static_cast<int32_t>(refusal)), true);
        return;
    }
    mOutputFileName = *fileName;
    // A writer killed in this export leaves its temporaries there: the next start looks.
    ExportFolder::Remember(mOutputFileName);
    mRenderFormat = formats;
    mComposeSceneLogic->ShowLogo(true, formats == RenderFormat::Gif);
    StartOutput();
}

void MovieControllerLogic::StartOutput() {
    // A running play or recording ends first: the tracks change their status for the export.
    ForceStop();
    // A stop asked for before this export is not this export's.
    mStopFlag = false;
    // The value 3 marks an export under way; OnUICancelOutput ignores a cancel in any other
    // status.
    mCtrlStatus = 3;
    mMovieTransfer = mTransferFactory ? mTransferFactory() : std::make_unique<MovieTransfer>();
    int32_t width = 0, height = 0;
    // An expression's subtitle lies in a strip added below the preview, so the picture is taller
    // than the preview window: a preview height of 200 and a strip from 10 to 50 give 240.
    if (GetUsingType() == UsingType::Expression) {
        const win::RECT& strip = gClientConst.GIF_ANIMATION_SUBTITLE_RECT;
        width = gClientConst.EXPRESSION_PREVIEW_WND_WIDTH;
        height = gClientConst.EXPRESSION_PREVIEW_WND_HEIGHT + (strip.bottom - strip.top);
    } else {
        width = mComposeSceneLogic->GetOutputSize().cx;
        height = mComposeSceneLogic->GetOutputSize().cy;
    }
    // One rate serves the video format and, further down, both tracks. At 30 frames a second the
    // first three steps end at 33, 67 and 100 ms; a track with another rate would cut its sound at
    // other times.
    const int32_t fps = OutputFps();
    const VideoFormat video{width, height, ExportPixelFormat(), fps};
    const AudioFormat audio{gClientConst.BASE_SOUND_CHANNEL, gClientConst.BASE_SOUND_FREQUENCY,
                            gClientConst.BASE_SOUND_BIT};
    mMovieTransfer->Create(&video, &audio, mRenderFormat, mOutputFileName);
    // The scene and the tracks only borrow the pipeline; mMovieTransfer owns it. EndOutput has to
    // clear each of these pointers when it destroys the object.
    mComposeSceneLogic->mMovieTransfer = mMovieTransfer.get();
    if (mRenderFormat & RenderFormat::Gif) {
        mComposeSceneLogic->SetOutputStatus(4);
        // The text is fetched through an event that gets the address of this local, and it is used
        // right after the call. It stays empty when no receiver fills it in.
        std::string subtitle;
        Helper::SendEvent(EventType::Logic, LEC::GetExpressionSubtitle, &subtitle);
        mComposeSceneLogic->SceneLogic::SetSubtitle(0, subtitle);
    } else {
        mComposeSceneLogic->SetOutputStatus(3);
    }
    // Both tracks must exist here. Each gets the pipeline and the rate before its status changes,
    // so SetStatus already finds them in place.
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
    // Read after Start, so formats that failed while starting are counted. The mask keeps only
    // those asked for: with 6 asked and 3 reported as failed, 2 remains, which differs from 6, and
    // the export goes on with the rest.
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
    // A cancel belongs to the export under way; one that comes after it ended stops nothing.
    if (mCtrlStatus != 3 || mOutputCanceled) return;
    // Set before Stop, because EndOutput reads it to decide whether the files are finished. It
    // also makes a repeated cancel return above.
    mOutputCanceled = true;
    Stop();
}

void MovieControllerLogic::EndOutput() {
    if (mMovieTransfer) {
        // A cancelled export is not finished: its files are dropped and the member's old ones stay.
        if (!mOutputCanceled) mMovieTransfer->End();
        // Close runs after a cancel too. The failures are read after it, to include those from
        // finishing, and before the reset, which destroys the object that knows them.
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
    // Removes the failed formats from the ones asked for: 6 asked with 2 failed leaves 4.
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
    // Replaces the scripter of an earlier load that has not ended; an answer that still comes for
    // that one no longer matches in OnScriptGetItemInfoEnd.
    mMovieScripter = std::make_unique<MovieScripter>();
    if (mMovieScripter->LoadFile(*fileName)) {
        mMovieScripter->RequestItemInfos();
        return;
    }
    OnScriptDownloadFailed();
}

// Also the way out for a file that was downloaded but could not be read. The scene is left as it
// is, and the event carries false where EndLoadingScript sends true.
void MovieControllerLogic::OnScriptDownloadFailed() {
    movieprompt::ShowStudioPrompt(kScriptUnreadablePrompt, true);
    bool loaded = false;
    Helper::SendEvent(EventType::Logic, LEC::EndLoadingScript, &loaded);
}

void MovieControllerLogic::OnScriptGetItemInfoEnd(MovieScripter* scripter) {
    // Only the scripter of the current load may rebuild the scene. This must precede the clearing
    // below, or a late answer would wipe the member's scene.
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
        // The id is stored before the call, so OnSpriteLoaded can match it even if the scene
        // answers at once. For a script without animations it stays the awaited id, and the role's
        // own load moves the script on.
        mScriptSeqId = Helper::NewSeqId();
        mComposeSceneLogic->BuildSelfScene(items, mScriptSeqId);
    }
    std::vector<ItemInfo> animations;
    scripter->GetAnimationItemInfos(animations);
    ItemInfoMap* map = Helper::GetItemInfoMap();
    // Stored under the template id first, so that the events below can point to entries that
    // outlive this method. An animation used twice shares one entry.
    for (const ItemInfo& item : animations) {
        if (map) (*map)[item.templateId] = item;
    }
    std::string role;
    GetRoleName(role);
    for (size_t i = 0; i < animations.size(); ++i) {
        // The load of the last animation ends a script without a background; earlier ones are not waited for.
        mScriptSeqId = Helper::NewSeqId();
        mComposeSceneLogic->AddSequence(static_cast<int32_t>(i), animations[i], role, mScriptSeqId);
        // Stays null when there is no map, so receivers of AnimationAdded can get a pair without
        // an item.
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
    // A text's position is the index of its sequence, so surplus texts have no target: five texts
    // for three animations are cut to three. With fewer texts the last animations get none here.
    if (texts.size() > animations.size()) texts.resize(animations.size());
    for (size_t i = 0; i < texts.size(); ++i) {
        mComposeSceneLogic->SceneLogic::SetSubtitle(static_cast<int32_t>(i), texts[i]);
        std::pair<int32_t, std::string> inf(static_cast<int32_t>(i), texts[i]);
        Helper::SendEvent(EventType::Logic, LEC::AnimationSubtitleChanged, &inf);
    }
    Helper::SendEvent(EventType::Logic, LEC::UserAction);
    if (scripter->AnimationsCut()) {
        movieprompt::ShowStudioPrompt(FormatResourceString(movieprompt::kSequenceFull, {gClientConst.MAX_ANIMATION_SEQUENCE_LENGTH}));
    }
}

// Moves a script load from one stage to the next by comparing ids. Loads of ordinary edits match
// neither stage and only refresh the track.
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
    // A preview load, whose id LoadAnimtionItem stored, adds nothing to the timeline, so the track
    // needs no update.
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
        // Only the first background is shown, although all are stored in the map. Without a map
        // the local copy is used.
        const ItemInfo* stored = map ? map->Find(backgrounds.front().templateId) : nullptr;
        mComposeSceneLogic->UseBg(stored ? *stored : backgrounds.front(), mBgSeqId);
    } else if (id == mBgSeqId && mMovieScripter) {
        EndLoadingScript();
    }
}

// Dropping the scripter closes the load: a further report with the same id fails the
// mMovieScripter checks in OnSpriteLoaded. The finished scene is then kept as the unsaved script
// before the editor is told.
void MovieControllerLogic::EndLoadingScript() {
    mComposeSceneLogic->SetOutputStatus(1);
    mMovieScripter.reset();
    KeepUnsavedScript();
    bool loaded = true;
    Helper::SendEvent(EventType::Logic, LEC::EndLoadingScript, &loaded);
}

}  // namespace tavlin

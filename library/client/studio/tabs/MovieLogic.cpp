/*
 * Runs the movie and expression tabs by reacting to events around one composed scene. Enter
 * registers for events and builds the scene; when its sprite has loaded, a kept movie or a pending
 * web script is started. A script passes from OnAddScriptItem to a request event, comes back
 * through OnNetUseScript to the downloader, and OnEndLoadingScript lets the next one in. The
 * change and upload flags are set by some events and read by others through reply pointers.
 * ExpressionLogic reuses all this with other categories and another subtitle look.
 */
#include "library/client/studio/tabs/MovieLogic.h"

#include "library/client/movie/ComposeSceneLogic.h"
#include "library/client/movie/MovieControllerLogic.h"
#include "library/client/movie/UnsavedScriptKeeper.h"
#include "library/client/net/NetworkEvent.h"
#include "library/client/net/PresenceResponses.h"
#include "library/client/scene/Role.h"
#include "library/client/scene/SceneSprite.h"
#include "library/client/scene/TextSprite.h"
#include "library/client/session/MainWnd.h"
#include "library/client/studio/exportflow/ExportLogic.h"
#include "library/client/studio/logic/CategoryLogic.h"
#include "library/client/studio/logic/DownloadScript.h"
#include "library/client/studio/logic/ThumbnailLogic.h"
#include "library/client/studio/tabs/DesktopFigureCopy.h"
#include "library/client/studio/window/ConfirmBox.h"
#include "library/common/ClientOptions.h"
#include "library/common/Event.h"
#include "library/common/EventDispatcher.h"
#include "library/common/EventType.h"
#include "library/common/Helper.h"
#include "library/common/LEC.h"
#include "library/common/NEC.h"
#include "library/common/PerformanceMonitor.h"
#include "library/common/UEC.h"
#include "library/common/UsingType.h"

namespace tavlin {

namespace {

constexpr int32_t kScriptLoadingPrompt = 224;
constexpr int32_t kUseScriptCaption = 324;
constexpr uint32_t kPromptMilliseconds = 1000;

}  // namespace

MovieLogic::MovieLogic()
    : mCategoryLogic(std::make_unique<CategoryLogic>()),
      mComposeSceneLogic(std::make_unique<ComposeSceneLogic>()),
      mMovieController(std::make_unique<MovieControllerLogic>()),
      mThumbnailLogic(std::make_unique<ThumbnailLogic>()),
      mExportLogic(std::make_unique<ExportLogic>()),
      mDownloadScript(std::make_unique<DownloadScript>()),
      mSceneSeqId(gClientConst.INVALID_SEQ_ID),
      mSubtitleBgImage(gClientConst.SUBTITLE_BACKGROUND_IMG) {
    // A borrowed pointer: the scene stays owned by this object, so the controller must not outlive
    // it.
    mMovieController->mComposeSceneLogic = mComposeSceneLogic.get();
}

MovieLogic::~MovieLogic() {
    // Takes this handler out of the dispatcher before any member is destroyed. The call is
    // qualified because virtual dispatch does not go below this class in a destructor.
    MovieLogic::Detach();
    mCategoryLogic.reset();
    // The controller lets go of the scene's export pipeline: it goes before the scene.
    mMovieController.reset();
    mComposeSceneLogic.reset();
    mThumbnailLogic.reset();
    mExportLogic.reset();
    mDownloadScript.reset();
    UnsavedScriptKeeper* keeper = UnsavedScriptKeeper::GetInstance();
    if (!keeper->mKeep) keeper->Remove();
}

// Some events are questions: the sender passes a pointer and the answer is written through it, as
// for CanUpload and IsUserAction.
void MovieLogic::Handle(Event* event) {
    const int32_t code = event->GetCode();
    const UserData& p1 = event->GetUserData();
    switch (event->GetType()) {
        case EventType::Logic:
            switch (code) {
                // With 7 stored by the latest BuildScene, a late load carrying 6 is ignored, so a
                // replaced scene does not start a script.
                TV_CASE(LEC::SpriteLoaded, {
                    // Before a scene was built the id is that of no request.
                    const int32_t* seqId = p1.Get<int32_t>();
                    if (seqId && *seqId != gClientConst.INVALID_SEQ_ID && *seqId == mSceneSeqId)
                        CheckPendingScript();
                });
                TV_CASE(LEC::StopOutputing, mUserAction = false);
                // A missing or zero result leaves the movie uploadable; after a nonzero one
                // CanUpload answers false until the next UserAction.
                TV_CASE(LEC::StopUploading, {
                    const int32_t* done = PointerParam<int32_t>(p1);
                    if (done && *done != 0) mUploaded = true;
                });
                TV_CASE(LEC::EndLoadingScript, OnEndLoadingScript(PointerParam<bool>(p1)));
                // The kept copy goes together with the flag. If it stayed, CheckPendingScript
                // would load it again, since a cleared flag is what permits that.
                TV_CASE(LEC::RevertUserAction, {
                    UnsavedScriptKeeper::GetInstance()->Remove();
                    mUserAction = false;
                });
                TV_CASE(LEC::UserAction, {
                    mUserAction = true;
                    mUploaded = false;
                });
                TV_CASE(LEC::RebuildScene, RebuildScene());
                TV_CASE(LEC::WebScriptLoad, CheckPendingScript());
                default:
                    break;
            }
            break;
        case EventType::UserInterface:
            switch (code) {
                TV_CASE(UEC::AddScriptItem, OnAddScriptItem(PointerParam<ScriptItemInfo>(p1)));
                TV_CASE(UEC::NeedConfirChangeUsingTab, AnswerUserAction(event));
                TV_CASE(UEC::IsUserAction, AnswerUserAction(event));
                TV_CASE(UEC::CanUpload, {
                    if (bool* reply = PointerParam<bool>(p1)) *reply = !mUploaded;
                });
                default:
                    break;
            }
            break;
        case EventType::Network:
            if (code == NEC::UseScript) {
                TV_LOG_EVENT_BEGIN(NEC::UseScript);
                OnNetUseScript(PointerParam<std::string>(p1), PointerParam<int32_t>(event->GetPayload3()));
                TV_LOG_EVENT_END(NEC::UseScript);
            }
            break;
        default:
            break;
    }
}

// Registration comes before the build, so that the SpriteLoaded event of this scene can already
// reach Handle.
void MovieLogic::Enter() {
    if (EventDispatcher* dispatcher = Helper::GetEventDispatcher()) {
        dispatcher->Register(EventType::Logic, this);
        dispatcher->Register(EventType::UserInterface, this);
        dispatcher->Register(EventType::Network, this);
    }
    mCategoryLogic->Register();
    BuildScene();
    mComposeSceneLogic->SetOutputStatus(0);
}

void MovieLogic::Activate() {
    mCategoryLogic->RequestMovieCategories();
    Helper::SendEvent(EventType::Logic, LEC::DefaultSelectCategoryType, CategoryType::Animation);
    SetSubtitleLook(false);
}

// The destructor calls this too, so it can run a second time after an explicit call.
void MovieLogic::Detach() {
    if (EventDispatcher* dispatcher = Helper::GetEventDispatcher()) dispatcher->UnregisterAll(this);
    if (mCategoryLogic) mCategoryLogic->Unregister();
}

// The output status goes to 0 before the scene is replaced and to 1 afterwards, even if BuildScene
// returned false; Enter leaves it at 0. The subtitle look comes last because it has to act on the
// new scene's subtitle.
void MovieLogic::RebuildScene() {
    mComposeSceneLogic->SetOutputStatus(0);
    BuildScene();
    mComposeSceneLogic->SetOutputStatus(1);
    SetSubtitleLook(false);
}

void MovieLogic::SetSubtitleLook(bool expression) {
    SubtittleSprite* subtitle = mComposeSceneLogic->GetSubtitleSprite();
    if (!subtitle) return;
    subtitle->SetBgTexture(mSubtitleBgImage);
    subtitle->SetStrategy(expression);
}

bool MovieLogic::BuildScene() {
    PerformanceScope scope("MovieLogic", __LINE__, "tavlin::MovieLogic::BuildScene");
    // The figure is copied first, so a failure returns before a new id is taken and the stored id
    // still belongs to the last scene built.
    std::unique_ptr<Role> copy = CopyDesktopRole();
    if (!copy) return false;
    // Stored before the build starts, so that a load reported during the build already matches in
    // Handle.
    mSceneSeqId = Helper::NewSeqId();
    mComposeSceneLogic->BuildScene(*copy, mSceneSeqId);
    if (SceneSprite* sprite = mComposeSceneLogic->GetSprite()) sprite->SetName("Movie");
    return true;
}

void MovieLogic::OnAddScriptItem(const ScriptItemInfo* item) {
    if (!item) {
        TV_LOG_ERROR("scriptItem is null ");
        return;
    }
    // One script is let in at a time: the flag closes below and opens again in OnEndLoadingScript,
    // whether the load succeeded or not.
    if (!mCanAddScript) {
        Helper::ShowPromptBoxById(kScriptLoadingPrompt, Helper::GetTavlinWndHandle(), true,
                                  kPromptMilliseconds);
        return;
    }
    Helper::SendEvent(EventType::Logic, LEC::StartLoadingScript);
    // Closed before the request is sent. A refusal handled inside that call opens the flag again,
    // and closing it afterwards would then shut out later scripts.
    mCanAddScript = false;
    // The request event carries a non-const pointer, so it gets a local copy instead of the
    // caller's const item.
    ScriptItemInfo request = *item;
    Helper::SendEvent(EventType::Logic, LEC::UseScriptReq, &request);
}

void MovieLogic::OnNetUseScript(const std::string* file, const int32_t* result) {
    if (!result) {
        TV_LOG_ERROR("result is null ");
        return;
    }
    if (*result != 0) {
        // A refused request brings no download, so the end of loading is announced here with
        // false; the event returns to Handle and lets another script be added.
        bool loaded = false;
        Helper::SendEvent(EventType::Logic, LEC::EndLoadingScript, &loaded);
        ConfirmBox::ShowNotEnoughPoints(kUseScriptCaption);
        return;
    }
    if (!file) {
        TV_LOG_ERROR("file is null ");
        return;
    }
    mDownloadScript->Download(*file);
}

void MovieLogic::CheckPendingScript() {
    // Returns before the pending id is cleared at the end, so on another tab the id survives until
    // the movie tab takes it.
    if (mMovieController->GetUsingType() != UsingType::Movie) return;
    UnsavedScriptKeeper* keeper = UnsavedScriptKeeper::GetInstance();
    // A kept movie goes before a web script, but not over changes already made on screen. With a
    // kept movie and pending id 42, the movie is loaded and 42 is cleared.
    if (!mUserAction && keeper->Exists()) {
        std::string path;
        keeper->GetPath(path);
        // The kept movie is already a file, so it skips the server request and the downloader and
        // joins in where a finished download is announced.
        Helper::SendEvent(EventType::Logic, LEC::StartLoadingScript);
        Helper::SendEvent(EventType::Logic, LEC::ScriptDownloadDone, &path);
    } else if (MainWnd::GetPendingMediaId() != 0) {
        ScriptItemInfo item;
        item.mediaId = MainWnd::GetPendingMediaId();
        // Takes the same way as an item picked in the tab, so the mCanAddScript check applies to
        // it as well.
        Helper::SendEvent(EventType::UserInterface, UEC::AddScriptItem, &item);
    }
    MainWnd::SetPendingMediaId(0);
}

// A null or false flag leaves the subtitle background alone; the cache is cleared and the next
// script let in either way.
void MovieLogic::OnEndLoadingScript(const bool* loaded) {
    if (loaded && *loaded) {
        if (SubtittleSprite* subtitle = mComposeSceneLogic->GetSubtitleSprite()) {
            subtitle->SetBgTexture(mSubtitleBgImage);
        }
    }
    Helper::SendEvent(EventType::Logic, LEC::ClearCategoryCache);
    mCanAddScript = true;
}

void MovieLogic::AnswerUserAction(Event* event) {
    if (bool* reply = PointerParam<bool>(event->GetUserData())) {
        *reply = mUserAction;
    } else {
        TV_LOG_ERROR("ret is null ");
    }
}

// ---- the expression tab ----

ExpressionLogic::ExpressionLogic() {
    // The base constructor has already stored the movie background. Overwriting the member is
    // enough, because the code that dresses the subtitle reads it from here.
    mSubtitleBgImage = gClientConst.EXPRESSION_SUBTITLE_BACKGROUND_IMG;
}

// Replaces the base version instead of extending it, since that one would request the movie
// categories and select Animation.
void ExpressionLogic::Activate() {
    if (SubtittleSprite* subtitle = mComposeSceneLogic->GetSubtitleSprite())
        subtitle->SetBgTexture(mSubtitleBgImage);
    mCategoryLogic->RequestExpressionCategories();
    Helper::SendEvent(EventType::Logic, LEC::DefaultSelectCategoryType, CategoryType::Expression);
    if (SubtittleSprite* subtitle = mComposeSceneLogic->GetSubtitleSprite()) subtitle->SetStrategy(true);
}

// The base version ends with the movie look, so the expression strategy has to be set again after
// it.
void ExpressionLogic::RebuildScene() {
    MovieLogic::RebuildScene();
    if (SubtittleSprite* subtitle = mComposeSceneLogic->GetSubtitleSprite()) subtitle->SetStrategy(true);
}

}  // namespace tavlin

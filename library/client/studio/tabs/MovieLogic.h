#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "library/client/scene/WndSceneLogic.h"
#include "library/common/IEventHandler.h"

namespace tavlin {

class CategoryLogic;
class ComposeSceneLogic;
class DownloadScript;
class ExportLogic;
class MovieControllerLogic;
class ThumbnailLogic;
struct ScriptItemInfo;

// The logic of the studio's movie-making tab: owns the tab's categories, the compose scene with a
// copy of the member's desktop figure, the movie controller, the export, the thumbnails and the
// script download. Turns a script template (from the material list or the web site) into a server
// request and a download, offers the kept unsaved movie again once the figure has loaded, and
// remembers whether the movie was changed (asked before leaving the tab) and uploaded. Without a
// desktop figure no scene is built (logged). Main thread only.
class MovieLogic : public IEventHandler, public TabLogicBase {
public:
    MovieLogic();
    // Unregisters; the kept unsaved movie goes unless the keeper's keep flag is set.
    ~MovieLogic() override;
    MovieLogic(const MovieLogic&) = delete;
    MovieLogic& operator=(const MovieLogic&) = delete;

    void Handle(Event* event) override;
    virtual void RebuildScene();
    // Channels 2, 5 and 1, the category logic, the scene; nothing drawn until the preview asks.
    void Enter() override;
    void Activate() override;
    void Detach() override;

    // The scene from the desktop figure without its animations, named "Movie"; false (logged,
    // nothing built) without the desktop figure.
    bool BuildScene();
    void OnAddScriptItem(const ScriptItemInfo* item);
    void OnNetUseScript(const std::string* file, const int32_t* result);
    // The kept movie (no change made) or else the pending web script, on the movie tab only.
    void CheckPendingScript();

    bool IsUserAction() const { return mUserAction; }
    bool IsUploaded() const { return mUploaded; }
    bool CanAddScript() const { return mCanAddScript; }
    int32_t GetSceneSeqId() const { return mSceneSeqId; }
    const std::string& GetSubtitleBgImage() const { return mSubtitleBgImage; }
    ComposeSceneLogic* GetSceneLogic() const { return mComposeSceneLogic.get(); }
    MovieControllerLogic* GetController() const { return mMovieController.get(); }
    ExportLogic* GetExportLogic() const { return mExportLogic.get(); }
    CategoryLogic* GetCategoryLogic() const { return mCategoryLogic.get(); }
    DownloadScript* GetDownloadScript() const { return mDownloadScript.get(); }

protected:
    // The subtitle's background picture and the movie (false) or expression (true) look.
    void SetSubtitleLook(bool expression);

    std::unique_ptr<CategoryLogic> mCategoryLogic;
    std::unique_ptr<ComposeSceneLogic> mComposeSceneLogic;
    std::unique_ptr<MovieControllerLogic> mMovieController;
    std::unique_ptr<ThumbnailLogic> mThumbnailLogic;
    std::unique_ptr<ExportLogic> mExportLogic;
    std::unique_ptr<DownloadScript> mDownloadScript;
    int32_t mSceneSeqId = 0;
    bool mCanAddScript = true;
    bool mUserAction = false;
    bool mUploaded = false;
    std::string mSubtitleBgImage;

private:
    void OnEndLoadingScript(const bool* loaded);
    void AnswerUserAction(Event* event);
};

// The expression tab: the movie tab's logic with the expression categories, subtitle background
// and subtitle look.
class ExpressionLogic : public MovieLogic {
public:
    ExpressionLogic();
    void RebuildScene() override;
    void Activate() override;
};

}  // namespace tavlin

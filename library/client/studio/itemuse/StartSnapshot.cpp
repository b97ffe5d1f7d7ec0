/*
 * Draws a hidden copy of the member's figure into a bitmap and sends out two pictures of it.
 * FirstUserLoaded leads to Make, which builds the copy under a fresh id; the load's answer then
 * runs Upload and lets the copy go, or only lets it go when the load failed. Callbacks reach this
 * object through a weak pointer to mSelf, whose content the destructor sets to null, so a late
 * answer finds nothing to call.
 */
#include "library/client/studio/itemuse/StartSnapshot.h"

#include "library/client/movie/ComposeSceneLogic.h"
#include "library/client/render/BitmapWrapper.h"
#include "library/client/scene/Role.h"
#include "library/client/scene/SceneLogic.h"
#include "library/client/scene/SceneSprite.h"
#include "library/client/scene/SpriteLoader.h"
#include "library/client/scene/StaticViewer.h"
#include "library/client/studio/itemuse/SelfFigure.h"
#include "library/client/studio/itemuse/UseItemLogic.h"
#include "library/common/ClientOptions.h"
#include "library/common/Event.h"
#include "library/common/EventDispatcher.h"
#include "library/common/EventType.h"
#include "library/common/Helper.h"
#include "library/common/LEC.h"
#include "library/common/LayoutKeys.h"
#include "library/common/Logger.h"
#include "library/common/NextFrameDelete.h"

namespace tavlin {

namespace {

// Drops the scene of a snapshot maker that still lives when this is deleted.
struct LaterDrop {
    // Weak, so a pending deletion does not keep the shared pointer alive after the snapshot maker
    // has gone.
    std::weak_ptr<StartSnapshot*> self;
    ~LaterDrop();
};

}  // namespace

StartSnapshot::StartSnapshot() : mSelf(std::make_shared<StartSnapshot*>(this)) {
    if (EventDispatcher* dispatcher = Helper::GetEventDispatcher()) dispatcher->Register(EventType::Logic, this);
}

StartSnapshot::~StartSnapshot() {
    *mSelf = nullptr;
    if (EventDispatcher* dispatcher = Helper::GetEventDispatcher()) dispatcher->UnregisterAll(this);
    Drop();
}

void StartSnapshot::Handle(Event* event) {
    if (event->GetType() != EventType::Logic || event->GetCode() != LEC::FirstUserLoaded) return;
    TV_LOG_EVENT_BEGIN(LEC::FirstUserLoaded);
    Make();
    TV_LOG_EVENT_END(LEC::FirstUserLoaded);
}

void StartSnapshot::Make() {
    Role* worn = SelfFigure::Get().GetRole();
    if (!worn) {
        TV_LOG_ERROR("the own figure is missing");
        return;
    }
    // An earlier copy is replaced only after the worn figure was found; without a figure the
    // current one is left alone.
    Drop();
    mScene = std::make_unique<SceneLogic>();
    const int32_t seqId = Helper::NewSeqId();
    std::weak_ptr<StartSnapshot*> self = mSelf;
    auto loaded = [self] {
        // Two checks: lock fails once the maker is gone, and the inner pointer is null while its
        // destructor runs with another holder of the shared pointer still around.
        const std::shared_ptr<StartSnapshot*> alive = self.lock();
        if (!alive || !*alive) return;
        (*alive)->Upload();
        (*alive)->Drop(true);
    };
    auto failed = [self] {
        const std::shared_ptr<StartSnapshot*> alive = self.lock();
        if (alive && *alive) (*alive)->Drop(true);
    };
    // Created before BuildScene is given the same id, so the answer has its receiver even if the
    // load ends within that call.
    new SpriteLoad(seqId, loaded, failed);
    mScene->BuildScene(*worn, seqId);
    // Drawn only here, never by the frame loop.
    if (SceneSprite* sprite = mScene->GetSprite()) sprite->mHidden = true;
}

bool StartSnapshot::Upload() {
    SceneSprite* sprite = mScene ? mScene->GetSprite() : nullptr;
    // Without a role sprite there is no figure to draw, and no picture is sent.
    if (!sprite || !sprite->GetFirstRoleSprite()) return false;
    mTarget = std::make_unique<BitmapWrapper>(gClientConst.PREVIEW_WND_WIDTH, gClientConst.PREVIEW_WND_HEIGTH);
    mTarget->SetClearColor(ComposeSceneLogic::PreviewColor());
    StaticViewer whole;
    HeadSnapShotViewer head;
    const win::RECT& clip = gLayout.CAST_CLIP_IMAGE_RECT;
    head.mHeadArea = {clip.left, clip.top, clip.right, clip.bottom};
    // Both pictures come from the one target: each is drawn when it is asked for.
    auto draw = [this, sprite](ViewerBase& viewer) -> gdi::Image* {
        // The view size follows the target's render rectangle, so the viewer fills the bitmap
        // whatever its size.
        const d3d::RECT view = mTarget->GetRenderRect();
        viewer.mViewSize = {static_cast<float>(view.right - view.left), static_cast<float>(view.bottom - view.top)};
        sprite->LendRenderContext(mTarget.get(), &viewer);
        sprite->mHidden = false;
        sprite->Update(0);
        sprite->Render();
        sprite->mHidden = true;
        // The context is taken back after each picture because the viewers are locals of Upload
        // and would leave the sprite with a dangling pointer.
        sprite->LendRenderContext(nullptr, nullptr);
        return mTarget->GetImage();
    };
    // The second picture is a callback that refers to Upload's locals, so it may be called only
    // while Send runs, and only once the large picture has been used.
    Send(draw(whole), [&] { return draw(head); });
    return true;
}

void StartSnapshot::Send(gdi::Image* big, const std::function<gdi::Image*()>& small) {
    UseItemLogic::UploadPictures(big, small);
}

// The work sits in the destructor because deletion is the only thing DeleteOnNextFrame does with
// the object.
LaterDrop::~LaterDrop() {
    if (const std::shared_ptr<StartSnapshot*> alive = self.lock(); alive && *alive) (*alive)->Drop();
}

void StartSnapshot::Drop(bool later) {
    if (later) {
        // Called from within the scene's own load answer: the scene goes on the next frame, unless
        // this object has gone with it first.
        DeleteOnNextFrame(new LaterDrop{mSelf});
        return;
    }
    mTarget.reset();
    if (mScene) {
        if (SceneSprite* sprite = mScene->GetSprite()) sprite->LendRenderContext(nullptr, nullptr);
    }
    mScene.reset();
}

}  // namespace tavlin

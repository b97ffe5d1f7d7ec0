// The output side of the compose scene: render targets and cameras by output status, one-off
// renders and snapshots, the export logos and the device reset.
#include <cstdint>

#include "library/client/movie/ComposeSceneLogic.h"
#include "library/client/net/NetworkEvent.h"
#include "library/client/render/BitmapWrapper.h"
#include "library/client/render/OutputMovieWrapper.h"
#include "library/client/render/WindowWrapper.h"
#include "library/client/scene/SceneSprite.h"
#include "library/client/scene/Sprite2d.h"
#include "library/client/scene/StaticViewer.h"
#include "library/client/scene/TextSprite.h"
#include "library/client/scene/ViewerBase.h"
#include "library/client/scene/Viewers.h"
#include "library/common/Assert.h"
#include "library/common/ClientOptions.h"
#include "library/common/Event.h"
#include "library/common/EventType.h"
#include "library/common/Helper.h"
#include "library/common/LayoutKeys.h"
#include "library/common/LEC.h"
#include "library/common/Logger.h"
#include "library/common/Random.h"
#include "library/common/RedirectUrl.h"
#include "platform/ui/Wnd.h"
#include "platform/win/Window.h"

namespace tavlin {

namespace {

constexpr int32_t kPreviewSkin = 97;
constexpr int32_t kExpressionSkin = 143;
constexpr const char* kSceneName = "ComposeSence";
constexpr int32_t kMiniLogoBottom = 14;  // the GIF's text logo stands above this line

// A skin colour (red in the low byte) as ARGB with the given alpha.
D3DCOLOR SkinColor(int32_t element, uint32_t alpha = 0xFF) {
    const uint32_t colour = Helper::GetSkinBackgroundColor(element);
    // Red and blue trade places and green stays put: 0x00332211 with alpha 0xFF becomes
    // 0xFF112233. The shifts bind tighter than the masks and the ORs, so the expression needs no
    // more brackets than it has.
    return alpha << 24 | (colour & 0xFF) << 16 | (colour & 0xFF00) | (colour >> 16 & 0xFF);
}

// The viewer kind of each output status (none for 0).
int32_t ViewerKind(int32_t status, bool expression) {
    // The result is also the slot in mViewers, so statuses of the same kind share one camera: 1
    // and 2 outside the expression editor, 1 and 4 inside it. SetOutputStatus must therefore set
    // the camera up again at each switch. -1 means no camera, for 0 and for unknown values.
    switch (status) {
        case 1: return expression ? ViewerType::Gif : ViewerType::Static;
        case 2: return ViewerType::Static;
        case 3: return ViewerType::Animation;
        case 4: return ViewerType::Gif;
        case 5: return ViewerType::HeadSnapShot;
        default: return -1;
    }
}

}  // namespace

// The payload is a pointer to a window pointer; both must be set and the window must already have
// a handle, or the previous preview window stays in use. Clearing the logged flag lets a later
// loss of the window be reported once more.
void ComposeSceneLogic::OnUIPreviewWndCreated(Event* event) {
    ui::Wnd* const* window = event->GetUserData().Get<ui::Wnd*>();
    if (!window || !*window || !(*window)->GetSafeHwnd()) {
        TV_LOG_ERROR("wnd is null ");
        return;
    }
    mPreviewWnd = (*window)->GetSafeHwnd();
    mMissingWindowLogged = false;
    SetOutputStatus(1);
}

// The answer is written into the local through its pointer. If nobody handles the event, the zero
// value is returned.
UsingType::Enum ComposeSceneLogic::GetUsingType() const {
    UsingType::Enum type = static_cast<UsingType::Enum>(0);
    Helper::SendEvent(EventType::Logic, LEC::GetUsingType, &type);
    return type;
}

// Measures the preview window again at each call, so the sizes follow it. Without a window the old
// sizes stay, and the error is logged once instead of at every status switch.
void ComposeSceneLogic::InitOutputSize() {
    if (!mPreviewWnd) {
        if (!mMissingWindowLogged) TV_LOG_ERROR("mShowWnd is null, dead");
        mMissingWindowLogged = true;
        return;
    }
    win::RECT client{};
    win::GetClientRect(mPreviewWnd, &client);
    mOutputSize = {client.right, client.bottom};
    mOutputRect = {0, 0, client.right, client.bottom};
    const win::RECT& strip = gClientConst.GIF_ANIMATION_SUBTITLE_RECT;
    // A client rectangle starts at 0,0, so right and bottom are width and height. The GIF is
    // taller by the subtitle strip: a client height of 200 with a strip from 10 to 40 gives 230.
    mGifOutputSize = {client.right, client.bottom + strip.bottom - strip.top};
}

// Targets are created on first use from the sizes InitOutputSize measured, so that call has to
// come first; SetOutputStatus keeps this order. The returned pointer stays owned here.
RenderWrapper* ComposeSceneLogic::GetRenderWrapper(int32_t status) {
    switch (status) {
        case 1:
            if (!mWindowWrapper) {
                if (GetUsingType() == UsingType::Expression) {
                    // The expression target has the GIF's full height, strip included, while both
                    // rectangles cover just the window's client area.
                    mWindowWrapper = std::make_unique<WindowWrapper>(mGifOutputSize, &mOutputRect);
                    mWindowWrapper->mSrcRect = mOutputRect;
                    mWindowWrapper->mDestRect = mOutputRect;
                    mWindowWrapper->SetClearColor(SkinColor(kExpressionSkin));
                } else {
                    mWindowWrapper = std::make_unique<WindowWrapper>(mOutputSize, nullptr);
                    mWindowWrapper->SetClearColor(SkinColor(kPreviewSkin));
                }
            }
            mWindowWrapper->SetWnd(mPreviewWnd);
            return mWindowWrapper.get();
        case 2:
        case 5:
            if (!mBitmapWrapper) {
                mBitmapWrapper = std::make_unique<BitmapWrapper>(mOutputSize.cx, mOutputSize.cy);
                mBitmapWrapper->SetClearColor(SkinColor(kPreviewSkin));
            }
            // Both snapshot statuses draw into this one bitmap, so a new snapshot replaces the
            // picture of the one before.
            return mBitmapWrapper.get();
        case 3: {
            const SIZE* size = mMovieWrapper ? mMovieWrapper->GetSize() : nullptr;
            if (!size || size->cx != mOutputSize.cx || size->cy != mOutputSize.cy) {
                // The scene sprite may still hold the target about to be replaced. The loan is
                // taken back first, or the sprite would keep a pointer to a deleted object; its
                // camera stays lent.
                if (mSceneSprite && mMovieWrapper && mSceneSprite->GetRenderWrapper() == mMovieWrapper.get()) {
                    mSceneSprite->LendRenderContext(nullptr, mSceneSprite->GetViewer());
                }
                mMovieWrapper = std::make_unique<OutputMovieWrapper>(mOutputSize.cx, mOutputSize.cy, &mOutputRect);
                mMovieWrapper->SetClearColor(SkinColor(kPreviewSkin));
            }
            // Handed over on every call, not just at creation, because a target of unchanged size
            // is reused while the controller may have set another transfer.
            mMovieWrapper->SetMovieTransfer(mMovieTransfer);
            return mMovieWrapper.get();
        }
        case 4: {
            const SIZE* size = mGifWrapper ? mGifWrapper->GetSize() : nullptr;
            if (!size || size->cx != mGifOutputSize.cx || size->cy != mGifOutputSize.cy) {
                if (mSceneSprite && mGifWrapper && mSceneSprite->GetRenderWrapper() == mGifWrapper.get()) {
                    mSceneSprite->LendRenderContext(nullptr, mSceneSprite->GetViewer());
                }
                mGifWrapper = std::make_unique<OutputMovieWrapper>(mGifOutputSize.cx, mGifOutputSize.cy);
                // Alpha 0 here, unlike the opaque clear colours of the other targets.
                mGifWrapper->SetClearColor(SkinColor(kExpressionSkin, 0));
            }
            mGifWrapper->SetMovieTransfer(mMovieTransfer);
            return mGifWrapper.get();
        }
        default:
            return nullptr;
    }
}

ViewerBase* ComposeSceneLogic::GetViewer(int32_t status) {
    // The usage is asked for with status 1 alone, the one status whose camera depends on it.
    const int32_t kind = ViewerKind(status, status == 1 && GetUsingType() == UsingType::Expression);
    if (kind < 0) return nullptr;
    std::unique_ptr<ViewerBase>& viewer = mViewers[static_cast<size_t>(kind)];
    if (!viewer) viewer.reset(CreateSceneViewer(kind));
    return viewer.get();
}

// Measures, picks target and camera, sets the camera up for the target's size and lends both to
// the scene sprite. The sizes must be fresh before the target is chosen, since the movie and GIF
// targets are rebuilt when they differ. mOutputStatus changes only once the loan is made, so
// without a scene sprite it keeps its old value.
void ComposeSceneLogic::SetOutputStatus(int32_t status) {
    RenderWrapper* target = nullptr;
    ViewerBase* viewer = nullptr;
    if (status != 0) {
        InitOutputSize();
        // Nothing can be measured without the preview window: the scene is drawn nowhere.
        if (mPreviewWnd) {
            target = GetRenderWrapper(status);
            viewer = GetViewer(status);
        }
        // Falling back to 0 records that the scene draws nowhere; GetSnapShot relies on this to
        // notice that its request was not met.
        if (!target) status = 0;
    }
    if (target && viewer) {
        const RECT view = target->GetRenderRect();
        viewer->mViewSize = {static_cast<float>(view.right - view.left), static_cast<float>(view.bottom - view.top)};
        // An expression's figure stands below the text logo and above the subtitle strip.
        if (auto* gif = dynamic_cast<GifViewer*>(viewer)) gif->mFigureArea = {0, kMiniLogoBottom, mOutputSize.cx, mOutputSize.cy};
        // The small snapshot is cut from the clip square: the head stands in its middle.
        if (auto* head = dynamic_cast<HeadSnapShotViewer*>(viewer)) {
            const win::RECT& clip = gLayout.CAST_CLIP_IMAGE_RECT;
            head->mHeadArea = {clip.left, clip.top, clip.right, clip.bottom};
        }
        // Size and areas are written before Reset so that it can work with them. The projection
        // comes last because it is built from the distance and ratio as Reset leaves them.
        viewer->Reset();
        viewer->BuildProjection(viewer->mViewSize, viewer->mDistance, viewer->mViewRaito, viewer->mProjection);
    }
    if (!mSceneSprite) {
        TV_LOG_ERROR("sceneSprite is null ");
        return;
    }
    mSceneSprite->LendRenderContext(target, target ? viewer : nullptr);
    mOutputStatus = status;
}

// Switches the output for a single draw and then restores the former status. During an export,
// Render(6) draws into the movie or GIF target, and Render(1) refreshes the preview and goes back
// to 3 or 4.
void ComposeSceneLogic::Render(int32_t status) {
    if (!mSceneSprite) {
        TV_LOG_ERROR("sceneSprite is null ");
        return;
    }
    const int32_t kept = mOutputStatus;
    if (status != 6) SetOutputStatus(status);
    // The scene sprite is shown just for this draw and hidden again right after it.
    mSceneSprite->mHidden = false;
    mSceneSprite->Render();
    mSceneSprite->mHidden = true;
    SetOutputStatus(kept);
}

uint32_t ComposeSceneLogic::PreviewColor() { return SkinColor(kPreviewSkin); }

// Draws the current moment into the bitmap target: an Update of 0 ms renders without moving time
// forward. Status and hidden flag are restored afterwards, so the preview continues as before.
gdi::Image* ComposeSceneLogic::GetSnapShot(int32_t status) {
    if (!mSceneSprite) {
        TV_LOG_ERROR("sceneSprite is null ");
        return nullptr;
    }
    const int32_t kept = mOutputStatus;
    const bool hidden = mSceneSprite->mHidden;
    SetOutputStatus(status);
    Update(0, true);
    // Without a preview window the status has dropped to 0, and the bitmap may still hold an older
    // picture. Comparing the statuses returns null instead of that stale image.
    gdi::Image* ret = mBitmapWrapper && mOutputStatus == status ? mBitmapWrapper->GetImage() : nullptr;
    TV_ASSERT(ret);
    SetOutputStatus(kept);
    if (mSceneSprite) mSceneSprite->mHidden = hidden;
    return ret;
}

gdi::BitmapPtr ComposeSceneLogic::GetMoiveRandomSnapShot() {
    SetOutputStatus(2);
    std::vector<PlayAnimationQueueInf> list;
    int32_t total = 0;
    GetPlayAnimtionQueueInf(&list, &total);
    if (list.empty()) {
        TV_LOG_ERROR("no animation to take a picture of");
        SetOutputStatus(1);
        return nullptr;
    }
    // Range, start and subtitle text are set before the jump in time, so the picture comes from a
    // sequence started at its first entry.
    SetPlayRange(0, -1, nullptr);
    PlayAnimation();
    UpdateAnimationText();
    Random* random = Helper::GetRandom();
    const int32_t length = list.front().length;
    // The offset is drawn from the first entry's length. Without a random generator, or with a
    // length of 0, the picture shows the very start.
    Update(random && length > 0 ? random->Next(length) : 0, true);
    if (!mBitmapWrapper) {
        TV_LOG_ERROR("mBitmapWrapper is null ");
        return nullptr;
    }
    // The picture is taken before the output goes back to the preview and the sequence stops. The
    // caller gets a bitmap of its own, unlike GetSnapShot, whose image stays with the target.
    gdi::BitmapPtr picture = mBitmapWrapper->CreateHBitmap();
    SetOutputStatus(1);
    Stop();
    return picture;
}

// ---- logos ----

void ComposeSceneLogic::DeleteLogos(bool watermark, bool miniLogo) {
    // The tree deletes them with a scene sprite that goes first: only live ones are deleted here.
    for (auto [wanted, logo] : {std::pair<bool, Sprite**>{watermark, reinterpret_cast<Sprite**>(&mWatermark)},
                                std::pair<bool, Sprite**>{miniLogo, reinterpret_cast<Sprite**>(&mMiniLogo)}}) {
        if (!wanted || !*logo) continue;
        if (mLogoWatch.IsAttachedTo(*logo)) {
            (*logo)->Detach();
            // The parent must forget the logo before it is deleted, or it would keep a dangling
            // child.
            if (Sprite* parent = (*logo)->GetParent()) parent->RemoveChild(*logo);
            delete *logo;
        }
        *logo = nullptr;
    }
}

// At most one kind of logo remains: the new one is created first, then the other kind is removed.
// An earlier logo of the same kind goes before that, since its member pointer is about to be
// overwritten.
void ComposeSceneLogic::ShowLogo(bool show, bool small) {
    if (!show) {
        DeleteLogos(true, true);
        return;
    }
    if (!mSceneSprite) {
        TV_LOG_ERROR("sceneSprite is null ");
        return;
    }
    if (small) {
        DeleteLogos(false, true);
        auto* logo = new TextSprite(mSceneSprite);
        logo->Attach();
        logo->SetName(std::string(kSceneName) + "_miniLogo");
        logo->mFontName = "MS Sans Serif";
        logo->mFontHeight = 9;
        logo->mFontWidth = 0;
        logo->mTextAreaSize = {mGifOutputSize.cx, mGifOutputSize.cy};
        const int32_t width = gClientConst.EXPRESSION_PREVIEW_WND_WIDTH;
        // Right-aligned, 48 units wide: a preview width of 200 gives 152 to 200 across and 2 to 14
        // down.
        logo->mTextRect = {width - 48, 2, width, kMiniLogoBottom};
        logo->mColor = 0xFF000000;
        logo->SetText(Helper::WebDomain(gClientConst.WebHost));
        logo->mNormalSample = true;
        // DeleteLogos takes a logo without this listener for one already deleted and merely drops
        // the pointer, so leaving this out would leak the sprite.
        logo->AttachListener(&mLogoWatch);
        mMiniLogo = logo;
        DeleteLogos(true, false);
    } else {
        DeleteLogos(true, false);
        auto* logo = new TextureSprite(mSceneSprite);
        logo->Attach();
        logo->SetName(std::string(kSceneName) + "_watermark");
        logo->LoadTexture(gClientConst.WATERMARK_IMG);
        logo->mRect = {148, 7, 230, 27};
        logo->mNormalSample = false;
        logo->AttachListener(&mLogoWatch);
        mWatermark = logo;
        DeleteLogos(false, true);
    }
}

void ComposeSceneLogic::ReleaseOutputWrappers() {
    if (mSceneSprite) {
        RenderWrapper* current = mSceneSprite->GetRenderWrapper();
        // The export targets may still be lent to the scene sprite, so the loan ends before they
        // are destroyed. The null test matters, because a missing target would otherwise equal a
        // missing loan.
        if (current && (current == mMovieWrapper.get() || current == mGifWrapper.get())) {
            mSceneSprite->LendRenderContext(nullptr, nullptr);
        }
    }
    mMovieWrapper.reset();
    mGifWrapper.reset();
}

// ---- device reset ----

bool ComposeSceneLogic::AfterReset() {
    if (mSceneSprite) {
        // The sprites are rebuilt first and the figure is attached to them afterwards. Without a
        // scene there is nothing to restore, and the reset still counts as successful.
        mSceneSprite->BuildSprites();
        AttachRoleSprite();
    }
    return true;
}

}  // namespace tavlin

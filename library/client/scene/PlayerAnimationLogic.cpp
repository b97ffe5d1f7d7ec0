/*
 * Turns the fields of a play request into a film of 3D, picture and sound clips, and keeps a
 * speech bubble over the figure. StartController reads the fields as they stand and does not look
 * at mForced, so CanPlay has to be asked before they are overwritten. Results come back as
 * dispatcher events through Handle: the end of the film lifts the forced lock, and the end of the
 * bubble gives it back. The film is owned here, while the bubble is borrowed from BehaveBubbles.
 */
#include "library/client/scene/PlayerAnimationLogic.h"

#include <cmath>

#include "library/client/net/ItemInfoMap.h"
#include "library/client/scene/AnimationClips.h"
#include "library/client/scene/BehaveBubbles.h"
#include "library/client/scene/DesktopFigureLookup.h"
#include "library/client/scene/FilmControllers.h"
#include "library/client/scene/ItemKinds.h"
#include "library/client/scene/SceneLogic.h"
#include "library/common/ClientOptions.h"
#include "library/common/ConfigInstance.h"
#include "library/common/Event.h"
#include "library/common/EventDispatcher.h"
#include "library/common/Helper.h"
#include "library/common/LEC.h"
#include "library/common/Logger.h"
#include "library/common/UEC.h"

namespace tavlin {

namespace {

constexpr int32_t kBottomMiddle = 2;
constexpr int32_t kNameTagHeight = 20;  // a name tag's badge

// Read anew for each bubble, so a changed setting applies from the next one; 10000 also serves
// when there is no configuration.
int32_t ReadHoldingTime() {
    const IniConfig* store = gSysCfg;
    return store ? store->GetInt("ConstOption", "BehaveWndHoldingTime", 10000) : 10000;
}

}  // namespace

PlayerAnimationLogic::PlayerAnimationLogic() {
    Reset();
    if (EventDispatcher* dispatcher = Helper::GetEventDispatcher()) {
        dispatcher->Register(EventType::Logic, this);
        dispatcher->Register(EventType::UserInterface, this);
    }
}

// The film is stopped before it is destroyed, and unregistering keeps the dispatcher from calling
// a dead object.
PlayerAnimationLogic::~PlayerAnimationLogic() {
    RecycleBehaveWnd();
    if (mController) mController->Stop();
    mController.reset();
    if (EventDispatcher* dispatcher = Helper::GetEventDispatcher()) dispatcher->UnregisterAll(this);
}

// Within this class the lock is lifted by Reset or by Handle, when the film of this very request
// ends.
bool PlayerAnimationLogic::CanPlay(bool forced) const {
    if (!mForced || forced) return true;
    TV_LOG_DEBUG("Force PlayingAnimation " << FormatNameValue("playerAniLogic->GetAnmationId()", mAnimationId));
    return false;
}

// Works because mLastAnimationId still names the previous animation while a film is being built;
// StartController updates it afterwards and Reset leaves it alone.
int32_t PlayerAnimationLogic::GetBlendTime() const {
    return mAnimationId == mLastAnimationId && mNoBlendOnRepeat ? 0 : gClientConst.BLEND_DURATION;
}

std::unique_ptr<FilmController> PlayerAnimationLogic::BuildController() const {
    const ItemInfo* item = ItemInfoMap::FindRegistered(mAnimationId);
    if (!item) return nullptr;
    if (item->GetItemType() == ItemKind::kAnimationItem) return BuildIdleFilm();
    if (item->GetItemType() == ItemKind::kType8Item) return BuildPropFilm();
    return nullptr;
}

// Uses just the animation and the sound; the mass, effect and final ids of the request have no
// part in an idle film.
std::unique_ptr<FilmController> PlayerAnimationLogic::BuildIdleFilm() const {
    auto film = std::make_unique<IdleAnimFilmController>(mUserId);
    film->AddClip(std::make_unique<Animation3dClip>(0, film.get(), mUserId, mAnimationId, GetBlendTime(), false));
    if (mSoundId != 0) film->AddClip(std::make_unique<SoundClip>(0, film.get(), mSoundId));
    return film;
}

std::unique_ptr<FilmController> PlayerAnimationLogic::BuildPropFilm() const {
    auto film = std::make_unique<InterpropFilmController>(mUserId);
    const int32_t mainId = film->NextClipId();
    // The film is told which clip is the main one by id, so the id is drawn first and then given
    // to the clip itself.
    film->SetMainClipId(mainId);
    film->AddClip(std::make_unique<Animation3dClip>(mainId, film.get(), mUserId, mAnimationId, GetBlendTime(), true));
    // An id of 0 means the request has no such clip. The number before the picture id tells the
    // two pictures apart: 0 for the mass, 1 for the effect.
    if (mMassId != 0)
        film->AddClip(std::make_unique<Animation2dClip>(film->NextClipId(), film.get(), mUserId, 0, mMassId));
    if (mEffectId != 0)
        film->AddClip(std::make_unique<Animation2dClip>(film->NextClipId(), film.get(), mUserId, 1, mEffectId));
    if (mSoundId != 0) film->AddClip(std::make_unique<SoundClip>(film->NextClipId(), film.get(), mSoundId));
    // The final animation is wrapped in a repeating clip that takes ownership of it. The two have
    // different ids, and SetFinalClip gets the inner one. GetBlendTime looks at mAnimationId, so
    // the blend here follows the main animation, not the final one.
    if (mFinalAnimationId != 0) {
        const int32_t finalId = film->NextClipId();
        auto final = std::make_unique<Animation3dClip>(finalId, film.get(), mUserId, mFinalAnimationId, GetBlendTime(),
                                                       false);
        film->SetFinalClip(std::make_unique<RepeatedFilmClip>(film->NextClipId(), film.get(), std::move(final), 0),
                           finalId);
    }
    return film;
}

void PlayerAnimationLogic::StartController() {
    mController = BuildController();
    // The film gets the request id so that its end event can be matched in Handle. Without a film,
    // the behaviour text is still shown.
    if (mController) mController->Start(mRequestId);
    PlayBehaveText();
    // Must stay after BuildController: set earlier, it would make any animation look like a repeat
    // to GetBlendTime.
    mLastAnimationId = mAnimationId;
}

void PlayerAnimationLogic::Stop() {
    TV_LOG_FUNC();
    if (mController) mController->Stop();
    RecycleBehaveWnd();
    Reset();
}

// Keeps mUserId, mLastAnimationId and the bubble, which may outlast the request. Clearing
// mRequestId means a late end event of the old film no longer matches the request that follows.
void PlayerAnimationLogic::Reset() {
    mNoBlendOnRepeat = false;
    mAnimationId = 0;
    mForced = false;
    mEffectId = 0;
    mMassId = 0;
    mSoundId = 0;
    mRequestId = 0;
    mFinalAnimationId = 0;
    mBehaveText.clear();
    if (mController) mController->Stop();
    mController.reset();
}

void PlayerAnimationLogic::RecycleBehaveWnd() {
    if (!mBehaveWnd) return;
    if (BehaveBubbles* bubbles = BehaveBubbles::Get()) bubbles->Recycle(mBehaveWnd);
    if (mObserved) mObserved->DetachObserver(this);
    mBehaveWnd = nullptr;
}

void PlayerAnimationLogic::PlayBehaveText() {
    const ItemInfo* item = ItemInfoMap::FindRegistered(mAnimationId);
    // Comes before the check for empty text, so a prop without words still takes down the bubble
    // of the previous request.
    if (mBehaveWnd && item && item->GetItemType() == ItemKind::kType8Item) RecycleBehaveWnd();
    if (mBehaveText.empty()) return;
    BehaveBubbles* bubbles = BehaveBubbles::Get();
    if (!bubbles) {
        TV_LOG_ERROR("no speech bubbles " << TV_NV(mUserId));
        return;
    }
    mBehaveWnd = bubbles->Take(2, 0, 0);
    if (!mBehaveWnd) {
        TV_LOG_ERROR("no bubble for the behaviour text " << TV_NV(mUserId));
        return;
    }
    // The window comes from a pool, so it is filled and redrawn before it is shown.
    bubbles->SetText(mBehaveWnd, mBehaveText);
    bubbles->SetDrift(mBehaveWnd, 0);
    bubbles->SetHoldingTime(mBehaveWnd, ReadHoldingTime());
    bubbles->Redraw(mBehaveWnd);
    bubbles->Show(mBehaveWnd, true);
    SceneLogic* sLogic = DesktopFigureLookup::GetSceneLogic(mUserId);
    if (!sLogic || !sLogic->GetSprite()) {
        TV_LOG_ERROR("sLogic is null ");
        return;
    }
    // From here on the sprite's callbacks place, show and hide the bubble.
    sLogic->GetSprite()->AttachObserver(this);
}

// Ignores the points passed in and asks the sprite for its pop point. A point of (400.6, 250.2)
// gives the anchor (401, 250), and the offset then lifts the bubble by 20.
void PlayerAnimationLogic::OnSceneSpriteMove(const dx::D3DXVECTOR2&, const dx::D3DXVECTOR2&) {
    BehaveBubbles* bubbles = BehaveBubbles::Get();
    if (!mBehaveWnd || !mObserved || !bubbles) return;
    dx::D3DXVECTOR2 pop;
    mObserved->GetPopPoint(pop);
    const win::POINT point{static_cast<int32_t>(std::lround(pop.x)), static_cast<int32_t>(std::lround(pop.y))};
    // Over the figure's own head, clear of its name tag: beside the head it would cover the neighbour's tag.
    bubbles->MoveAnchored(mBehaveWnd, point, kBottomMiddle, win::POINT{0, -kNameTagHeight});
}

void PlayerAnimationLogic::OnSceneSpriteShow(bool shown) {
    if (BehaveBubbles* bubbles = BehaveBubbles::Get(); bubbles && mBehaveWnd) bubbles->Show(mBehaveWnd, shown);
}

void PlayerAnimationLogic::Handle(Event* event) {
    if (event->GetType() == EventType::UserInterface && event->GetCode() == UEC::MovementStateFinish) {
        BubbleFrameWnd* window = nullptr;
        // Bubbles of other figures finish with the same event, so the window is compared with the
        // one held here; the pointer is not followed.
        if (event->GetUserData().Get(window) && window && window == mBehaveWnd) RecycleBehaveWnd();
    } else if (event->GetType() == EventType::Logic && event->GetCode() == LEC::FilmEnded) {
        // Both ids must match: the end of another figure's film, or of a request already replaced,
        // must not unlock the current one.
        int32_t requestId = 0;
        int32_t userId = 0;
        if (event->GetUserData().Get(requestId) && event->GetPayload2().Get(userId) && requestId == mRequestId &&
            userId == mUserId)
            mForced = false;
    }
}

}  // namespace tavlin

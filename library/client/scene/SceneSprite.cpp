/*
 * Runs one scene's sprite tree through two separate calls: an update moves the children's time on
 * and settles the figures' poses, and a render shows the result. Rendering first describes the
 * coming picture as a byte string, its look, then leaves the target alone, shows a kept frame, or
 * draws a new one and keeps it. The look and its hashed index are members that these steps hand on
 * to each other, so their order within a frame matters. Head movement goes out apart from drawing,
 * as an event for the bubbles and as calls to the observers.
 */
#include "library/client/scene/SceneSprite.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <functional>
#include <optional>

#include "library/client/render/FrameCache.h"
#include "library/client/render/RenderItem.h"
#include "library/client/render/RenderWrapper.h"
#include "library/client/scene/BgSprite.h"
#include "library/client/scene/ParticleSprite.h"
#include "library/client/scene/PicAnimSprite.h"
#include "library/client/scene/Role.h"
#include "library/client/scene/RoleSprite.h"
#include "library/client/scene/RoleSpriteBoneFireGenetor.h"
#include "library/client/scene/Scene.h"
#include "library/client/scene/SceneOverlays.h"
#include "library/client/scene/SpriteManager.h"
#include "library/client/scene/TextSprite.h"
#include "library/client/scene/ViewerBase.h"
#include "library/client/scene/ViewerMethod.h"
#include "library/common/ClientClock.h"
#include "library/common/EventType.h"
#include "library/common/Helper.h"
#include "library/common/Logger.h"
#include "library/common/PerformanceMonitor.h"
#include "library/common/Task.h"
#include "library/common/UEC.h"
#include "platform/win/Window.h"

namespace tavlin {

namespace {

// The viewer's posed (world) points to clip space.
dx::D3DXMATRIX PosedToClip(const ViewerBase& viewer) { return viewer.mViewMat * viewer.mProjection; }

// Counts from 1, which leaves 0 free as the owner of the shared frames that KeepFrame stores.
uint64_t NextSceneSerial() {
    static uint64_t serial = 0;
    return ++serial;
}

}  // namespace

// The fixed children are only created here; BuildSprites attaches them later. The scene is
// borrowed: nothing in this class deletes it.
SceneSprite::SceneSprite(Scene* scene, Sprite* parent)
    : Sprite(parent),
      mSubtitle(nullptr),
      mBg(new BgSprite(this)),
      mScene(scene),
      mEffect(nullptr),
      mMass(nullptr),
      mParticle(nullptr),
      mSerial(NextSceneSerial()) {
    mSubtitle = new SubtittleSprite(this);
    mEffect = new PicAnimSprite(this);
    mMass = new PicAnimSprite(this);
    mParticle = new ParticleSprite(this);
    // Each system follows its own bone, but left and right share a name, so a name stands for a
    // pair of systems.
    for (const auto& [bone, name] : {std::pair{"Bip01_L_Hand", "HandDance"}, std::pair{"Bip01_R_Hand", "HandDance"},
                                     std::pair{"Bip01_L_Foot", "FootDance"}, std::pair{"Bip01_R_Foot", "FootDance"}}) {
        auto* system = new DanceParticleSystem(std::make_unique<RoleSpriteBoneFireGenetor>(bone));
        system->SetName(name);
        mParticle->AddSystem(system);
    }
}

SceneSprite::~SceneSprite() {
    // The serial is never given out again, so the frames under it could not be found after this.
    // Shared frames have owner 0 and stay for other scenes.
    if (FrameCache* cache = FrameCache::GetInstance()) cache->Forget(mSerial);
    // The overlays observe this scene, so they go while the observer list is still whole.
    mNameTag.reset();
    mPetNotice.reset();
    // Observers may outlive the scene; clearing their back pointer keeps them from reaching a
    // deleted sprite.
    for (ISceneSpriteObserver* observer : mObservers) observer->mObserved = nullptr;
    mObservers.clear();
    // A top sprite deleted while attached leaves the manager's lists.
    if (mAttached && !mParent && mSpriteManager) mSpriteManager->RemoveChildSprite(nullptr, this);
    // Children that were never attached are not in the tree yet.
    for (Sprite* child : {static_cast<Sprite*>(mBg), static_cast<Sprite*>(mSubtitle), static_cast<Sprite*>(mEffect),
                          static_cast<Sprite*>(mMass), static_cast<Sprite*>(mParticle)}) {
        if (child && std::find(mChildren.begin(), mChildren.end(), child) == mChildren.end()) delete child;
    }
    // A lent target or viewer has its flag cleared and is left to its owner. After Detach both
    // pointers are null, and deleting null does nothing.
    if (mOwnsWrapper) delete mRenderWrapper;
    if (mOwnsViewer) delete mViewer;
}

void SceneSprite::Attach() {
    Sprite::Attach();
    BuildSprites();
    mRenderHelper = std::make_unique<RenderHelper>();
}

void SceneSprite::Detach() {
    mBg = nullptr;
    mSubtitle = nullptr;
    mRoleSprites.clear();  // the tree deletes them
    mRenderHelper.reset();
    // A lent target is only forgotten here. The pointer is nulled in both cases, so that the
    // destructor does not delete an owned one a second time.
    if (mOwnsWrapper) delete mRenderWrapper;
    mRenderWrapper = nullptr;
    if (mOwnsViewer) delete mViewer;
    mViewer = nullptr;
    Sprite::Detach();
}

// Passing the target already held does not delete it but does take it over: a lent one becomes
// owned from then on.
void SceneSprite::SetRenderWrapper(RenderWrapper* wrapper) {
    if (wrapper != mRenderWrapper && mOwnsWrapper) delete mRenderWrapper;
    mRenderWrapper = wrapper;
    mOwnsWrapper = true;
}

void SceneSprite::SetViewer(ViewerBase* viewer) {
    if (viewer != mViewer && mOwnsViewer) delete mViewer;
    mViewer = viewer;
    mOwnsViewer = true;
}

// Passing an owned target or viewer back in keeps it alive and hands the duty to delete it to the
// caller. Each of the two is compared on its own, so one may be swapped while the other stays.
void SceneSprite::LendRenderContext(RenderWrapper* wrapper, ViewerBase* viewer) {
    if (wrapper != mRenderWrapper && mOwnsWrapper) delete mRenderWrapper;
    if (viewer != mViewer && mOwnsViewer) delete mViewer;
    mRenderWrapper = wrapper;
    mViewer = viewer;
    mOwnsWrapper = false;
    mOwnsViewer = false;
}

void SceneSprite::DropRoleSprites() {
    for (RoleSprite* role : mRoleSprites) {
        // The sprite leaves the tree before it is deleted, so that the child list never holds a
        // dead pointer.
        RemoveChild(role);
        delete role;
    }
    mRoleSprites.clear();
}

void SceneSprite::BuildSprites() {
    // Makes a repeated call replace the figures instead of adding a second set.
    DropRoleSprites();
    if (mScene) {
        for (Role* role : mScene->GetRoles()) {
            auto* sprite = new RoleSprite(role, this, mFigureResources);
            sprite->Attach();
            sprite->SetName(mName + "_" + role->mName);
            sprite->Rebuild();
            mRoleSprites.push_back(sprite);
        }
    }
    if (mBg) {
        mBg->Attach();
        mBg->SetBg(mScene);
    }
    if (mSubtitle) mSubtitle->Attach();
    mEffect->Attach();
    mMass->Attach();
    mParticle->Attach();
    NameChildren();
}

void SceneSprite::NameChildren() {
    if (mBg) mBg->SetName(mName + "_bg");
    if (mSubtitle) mSubtitle->SetName(mName + "_text");
    mEffect->SetName(mName + "_Effect");
    mMass->SetName(mName + "_Mass");
}

void SceneSprite::SetName(const std::string& name) {
    Sprite::SetName(name);
    for (RoleSprite* role : mRoleSprites) role->SetName(name + role->GetRole()->mName);
    NameChildren();
}

// Compares the role's own name, not the sprite's, which carries the scene's name in front. The
// first match wins, and an unknown name gives null.
RoleSprite* SceneSprite::GetRoleSprite(const std::string& roleName) const {
    auto found = std::find_if(mRoleSprites.begin(), mRoleSprites.end(),
                              [&](const RoleSprite* role) { return role->GetRole()->mName == roleName; });
    return found == mRoleSprites.end() ? nullptr : *found;
}

// Role sprites hold skinned meshes in device memory; the owner builds them again after the reset.
bool SceneSprite::BeforeReset() {
    DropRoleSprites();
    return true;
}

RenderItem* SceneSprite::CreateRenderItem() { return DirectRenderItem::Create(); }

void SceneSprite::UpdateChildren(uint32_t elapsed) {
    // Counted before any return, since a new count is what makes FramesUntilChange drop its stored
    // answer.
    ++mUpdates;
    const ClientClock* clock = Helper::GetClock();
    const uint32_t tick = clock ? clock->GetPeriod() : 0;
    const uint32_t period = tick * mFramePeriods;
    if (period == 0 || !mRenderWrapper || !mRenderWrapper->KeepsFrames()) {
        // Time owed from stepped updates is dropped here, so that a later return to stepping does
        // not begin with a jump.
        mUnspentTime = 0;
        Sprite::UpdateChildren(elapsed);
        return;
    }
    // The offset is taken off once and then cleared. With a tick of 40 ms, two periods and offset
    // 1, the first 40 ms leave 0 and give no step, and the next 40 ms give one of 80; without the
    // offset the first tick would already have stepped.
    mUnspentTime += int64_t{elapsed} - int64_t{mFrameOffset} * tick;
    mFrameOffset = 0;
    // Rounds to the nearest whole period, so the children may run ahead. With a period of 80 ms,
    // 50 ms gives one step of 80 and leaves -30; the next 40 ms bring that to 10, which gives no
    // step and is carried on.
    const int64_t periods = (mUnspentTime + period / 2) / period;
    // Children never go back in time: a negative balance gives a step of 0 and stays in
    // mUnspentTime until later updates pay it off.
    const int64_t step = std::max<int64_t>(periods, 0) * period;
    mUnspentTime -= step;
    Sprite::UpdateChildren(static_cast<uint32_t>(step));
    if (!mViewer) return;
    const dx::D3DXMATRIX viewProjection = PosedToClip(*mViewer);
    const win::SIZE size = GetRenderSize();
    // Runs after the children's update, because it is the new pose that is weighed against the
    // held one. It needs the camera, hence the return above without a viewer.
    for (RoleSprite* role : mRoleSprites) role->HoldPose(viewProjection, size, kHeldPosePixels);
}

// Returning 0 is the cautious answer, given whenever stillness cannot be worked out: no clock, no
// camera, no figure, a pending offset, steps longer than one tick, or a last frame that could not
// tell its look.
uint32_t SceneSprite::FramesUntilChange() {
    if (mHidden) return ITask::kNoWork;
    const ClientClock* clock = Helper::GetClock();
    const uint32_t tick = clock ? clock->GetPeriod() : 0;
    if (tick == 0 || !mRenderWrapper || !mRenderWrapper->KeepsFrames() || !mViewer || mFramePeriods != 1 ||
        mFrameOffset != 0 || mFrameLook.empty() || mRoleSprites.empty()) {
        return 0;
    }
    // The update task and the render task both ask before one sleep: the answer stands until the
    // next update or tick.
    if (mChangeAnswer.updates == mUpdates && mChangeAnswer.frames == clock->GetFrames()) return mChangeAnswer.ticks;
    const dx::D3DXMATRIX viewProjection = PosedToClip(*mViewer);
    const win::SIZE size = GetRenderSize();
    // Starts at the cap and narrows to the figure that moves first: figures due in 9 and 4 ticks
    // give 4. The lowest count so far is handed to each next figure.
    uint32_t ticks = kMostStillTicks;
    for (RoleSprite* role : mRoleSprites)
        ticks = std::min(ticks, role->TicksUntilPoseMoves(tick, ticks, viewProjection, size, kHeldPosePixels));
    mChangeAnswer = {mUpdates, clock->GetFrames(), ticks};
    return ticks;
}

// A target without a window may still draw; only a window that exists and is not visible stops it.
bool SceneSprite::CanRender() {
    if (!Sprite::CanRender() || !mRenderWrapper || !mRenderWrapper->TestCooperativeLevel()) return false;
    win::HWND window = GetHwnd();
    return !window || win::IsWindowVisible(window);
}

win::HWND SceneSprite::GetHwnd() { return mRenderWrapper ? mRenderWrapper->GetHwnd() : nullptr; }

bool SceneSprite::AppendLook(std::string&) { return true; }

// The look grows in layers: camera, picture, tree, then the target's own part. Any layer that
// cannot tell clears the drawn look, so the next frame cannot match an outdated one and is not
// skipped.
bool SceneSprite::LooksAsDrawn() {
    std::string& look = mLook;  // its buffer is kept from frame to frame
    look.clear();
    mFrameLook.clear();
    if (mViewer) {
        AppendLookBytes(look, mViewer->mViewMat);
        AppendLookBytes(look, mViewer->mProjection);
    }
    if (!mRenderWrapper || !mRenderWrapper->AppendPictureLook(look)) {
        mDrawnLook.clear();
        return false;
    }
    // A tree told by content shares its frames with every scene of that look; else they are its own.
    const size_t picture = look.size();
    // The letters S and O keep a shared look from ever equalling an own one with the same bytes
    // behind it.
    look += 'S';
    mSharedFrames = AppendSharedTreeLook(look);
    if (!mSharedFrames) {
        // A sprite may have appended part of its shared look before another refused, so the text
        // is cut back to the picture part before the own look is built.
        look.resize(picture);
        look += 'O';
        AppendLookBytes(look, mSerial);
        if (!AppendTreeLook(look)) {
            mDrawnLook.clear();
            return false;
        }
    }
    // Taken before the target adds its own part: that part decides only whether drawing can be
    // skipped, not which kept frame fits. If the target cannot tell it, the frame cache still
    // works.
    mFrameLook.assign(look);
    if (!mRenderWrapper->AppendLook(look)) {
        mDrawnLook.clear();
        return false;
    }
    // The counter rises only on an equal look. After a change, 29 equal frames are skipped and the
    // 30th goes on, which starts the count again.
    if (look == mDrawnLook && ++mStillFrames < kStillFrames) return true;
    // Swapping instead of copying lets the two strings trade buffers; the old text is cleared at
    // the start of the next call.
    mDrawnLook.swap(look);
    mStillFrames = 0;
    return false;
}

bool SceneSprite::PresentCachedFrame() {
    FrameCache* cache = FrameCache::GetInstance();
    if (mFrameLook.empty() || !cache) return false;
    TV_PROFILE();
    uint64_t looks = 0;
    // Folds the figures' look numbers into one in which order counts: 2 then 5 gives 2000011, 5
    // then 2 gives 5000017. Overflow merely wraps, as the type is unsigned.
    for (const RoleSprite* role : mRoleSprites) looks = looks * 1000003 + role->GetLook();
    if (looks != mRoleLooks) {
        cache->Forget(mSerial);  // an own look that went never comes back
        mRoleLooks = looks;
    }
    const size_t hash = std::hash<std::string>()(mFrameLook);
    // The key is the raw bytes of the hash. KeepFrame stores under this same member, so it relies
    // on this method having run earlier in the frame.
    mFrameIndex.assign(reinterpret_cast<const char*>(&hash), sizeof hash);
    const std::shared_ptr<FrameItem> frame = cache->Get(mFrameIndex);
    // The whole look is compared: a key shared by two looks never shows the other's frame.
    if (!frame || !frame->GetImage() || frame->GetKey() != mFrameLook) return false;
    // The target is not null here, since a look is only kept when there is one. If presenting
    // fails, the caller draws the frame instead.
    return mRenderWrapper->PresentFrame(*frame->GetImage());
}

void SceneSprite::KeepFrame() {
    FrameCache* cache = FrameCache::GetInstance();
    if (mFrameLook.empty() || !cache) return;
    TV_PROFILE();
    std::unique_ptr<CImage> image = mRenderWrapper->CopyFrame();
    // Without a copy nothing is stored, and the same look is simply drawn again next time.
    if (!image) return;
    auto frame = std::make_shared<FrameItem>();
    frame->SetImage(std::move(image));
    frame->SetKey(mFrameLook);
    // A frame told by content serves any scene of that look, this one again after a new look number
    // too: it is nobody's to let go, and leaves the cache by disuse.
    frame->SetOwner(mSharedFrames ? 0 : mSerial);
    cache->Put(mFrameIndex, std::move(frame));
}

// Every way out after BeforeRender also calls AfterRender when there are figures to view; a new
// early return has to keep that pairing.
void SceneSprite::Render() {
    TV_PROFILE_NAMED("tavlin::SceneSprite::Render");
    const bool viewed = mViewer && !mRoleSprites.empty();
    // Comes before the look is built, so that the look holds the camera as the viewer leaves it
    // for this frame.
    if (viewed) mViewer->BeforeRender(this);
    if (LooksAsDrawn()) {
        if (viewed) mViewer->AfterRender(this);
        return;
    }
    // A frame that would show nowhere is not drawn.
    if (mRenderWrapper && mRenderWrapper->OutOfSight()) {
        if (viewed) mViewer->AfterRender(this);
        return;
    }
    if (PresentCachedFrame()) {
        ++mCachedFrames;
        if (viewed) mViewer->AfterRender(this);
        return;
    }
    ++mDrawnFrames;
    SortChildren();
    // Detach drops the helper, so a render without a new Attach makes its own.
    if (!mRenderHelper) mRenderHelper = std::make_unique<RenderHelper>();
    *mRenderHelper = RenderHelper{mRenderWrapper, mViewer, true};
    SetRenderContext(mRenderHelper.get());
    MultiSampleRender(mRenderItem);
    MultiSampleToNormalSample(mRenderItem);
    NormalSampleRender(mRenderItem);
    Present(mRenderItem);
    // Has to follow Present, as it copies the picture that was just presented.
    KeepFrame();
    if (viewed) mViewer->AfterRender(this);
    if (mRenderItem) mRenderItem->OneFrameEnd();
}

// Only stores the position; the bubbles hear of it with the next head move that is big enough to
// send.
void SceneSprite::SetPosition(float x, float y) { mPosition = {x, y}; }

template <class Tell>
void SceneSprite::TellObservers(Tell tell) {
    // Walks a copy, since an observer may change the list while it is told. One added during the
    // round is first told in the next.
    const std::list<ISceneSpriteObserver*> observers = mObservers;
    for (ISceneSpriteObserver* observer : observers) {
        // One detached by an earlier observer is not told.
        if (std::find(mObservers.begin(), mObservers.end(), observer) != mObservers.end()) tell(*observer);
    }
}

void SceneSprite::SetHeadPoint(const dx::D3DXVECTOR2& point) {
    // Taken before the new point is stored. The observers get this unrounded difference, while the
    // event carries the rounded way of the pop point.
    dx::D3DXVECTOR2 move = point - mHeadPoint;
    mHeadPoint = point;
    // The bubbles go the head's way sideways, which a walk takes from the head point; in whole
    // pixels, so that the small steps of a walk add up. A loading figure's pop point is not taken
    // from its head point: while it loads, and as it ends, they go the pop point's way up and down too.
    const bool loading = IsRoleLoading();
    // PopPoint reads mHeadPoint, so the new point must already be stored.
    const dx::D3DXVECTOR2 head = PopPoint(true);
    // The difference is taken between rounded points, not rounded itself: from 10, steps of 0.4
    // reach 10.4 and 10.8, which give moves of 0 and then 1, where rounding each step would give 0
    // for good.
    const float headX = std::round(head.x), headY = std::round(head.y);
    dx::D3DXVECTOR2 headMove{headX - mToldHead.x, loading || mToldLoading ? headY - mToldHead.y : move.y};
    mToldHead = {headX, headY};
    mToldLoading = loading;
    mHeadTold = true;
    if (std::fabs(headMove.x) >= FLT_EPSILON || std::fabs(headMove.y) >= FLT_EPSILON) {
        // The event gets the address of a local variable, which is gone once this method returns.
        Helper::SendEvent(EventType::UserInterface, UEC::SceneSpriteViewCenterChange, UserData(this),
                          UserData(&headMove), UserData(&mPosition));
    }
    // Observers are told on every call, even when nothing moved and no event was sent.
    TellObservers([&](ISceneSpriteObserver& observer) { observer.OnSceneSpriteMove(mHeadPoint, move); });
}

void SceneSprite::SetRoleBound(const dx::D3DXVECTOR2& minimum, const dx::D3DXVECTOR2& maximum) {
    mRoleBoundMin = minimum;
    mRoleBoundMax = maximum;
}

d3d::RECT SceneSprite::GetRoleBound() const {
    // The casts cut toward zero, so 12.9 becomes 12 and -3.7 becomes -3.
    return {static_cast<int32_t>(mRoleBoundMin.x), static_cast<int32_t>(mRoleBoundMin.y),
            static_cast<int32_t>(mRoleBoundMax.x), static_cast<int32_t>(mRoleBoundMax.y)};
}

// Only the first figure counts; others that are still loading do not change the answer.
bool SceneSprite::IsRoleLoading() {
    RoleSprite* role = GetFirstRoleSprite();
    return role && role->IsLoading();
}

void SceneSprite::GetPopPoint(dx::D3DXVECTOR2& point) {
    point = PopPoint(false);
    // Asking has an effect: while the figure loads, the answer may become the point from which the
    // next head move is measured.
    KeepLoadingPopTold(point);
}

void SceneSprite::GetHeadPopPoint(dx::D3DXVECTOR2& point) {
    point = PopPoint(true);
    KeepLoadingPopTold(point);
}

// The head's model-space x is its way from the look-at line, one pixel a unit on the figure's plane.
dx::D3DXVECTOR2 SceneSprite::PopPoint(bool overHead) {
    // A loading figure has no bound yet: over the middle of its window's top.
    if (IsRoleLoading()) return {mPosition.x + static_cast<float>(GetRenderSize().cx / 2), mPosition.y};
    const float half = static_cast<float>(GetRenderSize().cy / 2);
    // Half the window's height plus the head's y, less the figure's height. In a window 400 high,
    // with head y 20 and a bound from 60 to 260, that is 200 + 20 - 200 = 20.
    dx::D3DXVECTOR2 point{mHeadPoint.x, half + mHeadPoint.y - (mRoleBoundMax.y - mRoleBoundMin.y)};
    RoleSprite* role = GetFirstRoleSprite();
    if (!overHead || !role) return point;
    const std::optional<dx::D3DXVECTOR3> head = ViewerMethod::FindHeadBone(role);
    // Without a usable head bone the point stays at the head point's x, with no sideways shift.
    if (!head || !std::isfinite(head->x)) return point;
    // A motion from outside may take the head anywhere: it stays within the figure's picture.
    const float most = static_cast<float>(GetRenderSize().cx);
    point.x += std::clamp(head->x, -most, most);
    return point;
}

void SceneSprite::KeepLoadingPopTold(const dx::D3DXVECTOR2& point) {
    // Whoever asks while the figure loads places by the point: the next head point moves them on from
    // there. Those placed over a figure that loads anew are moved there by that head point first.
    if (!IsRoleLoading() || (!mToldLoading && mHeadTold)) return;
    mToldHead = {std::round(point.x), std::round(point.y)};
    mToldLoading = true;
}

// A scene without a target has size 0 by 0, so callers need no check of their own.
win::SIZE SceneSprite::GetRenderSize() { return mRenderWrapper ? *mRenderWrapper->GetSize() : win::SIZE{}; }

bool SceneSprite::IsWndVisible() {
    win::HWND window = GetHwnd();
    return window && win::IsWindowVisible(window);
}

void SceneSprite::Show(bool show) {
    // Set even without a window, because FramesUntilChange reads it. Observers are told only when
    // there is a window, but then also if its visibility did not change.
    mHidden = !show;
    win::HWND window = GetHwnd();
    if (!window) return;
    const bool visible = win::IsWindowVisible(window);
    if (show && !visible) win::ShowWindow(window, win::SW_SHOWNOACTIVATE);
    if (!show && visible) win::ShowWindow(window, win::SW_HIDE);
    TellObservers([&](ISceneSpriteObserver& observer) { observer.OnSceneSpriteShow(show); });
}

void SceneSprite::SetTopMost() {
    win::HWND window = GetHwnd();
    if (!window) {
        TV_LOG_ERROR("hwnd is null ");
        return;
    }
    // The zeros for place and size are ignored because of the no-move and no-size flags; only the
    // z-order changes, and the window does not take the focus.
    win::SetWindowPos(window, win::HWND_TOPMOST, 0, 0, 0, 0, win::SWP_NOSIZE | win::SWP_NOMOVE | win::SWP_NOACTIVATE);
}

void SceneSprite::ShowSceneName(const std::string& name, bool iconOnly, bool iconAndText) {
    // The old tag goes first, so two never show at once. If no new one can be made, the scene is
    // left without a tag.
    mNameTag.reset();
    if (name.empty()) return;
    SceneOverlayFactory* factory = GetSceneOverlayFactory();
    if (!factory) {
        TV_LOG_DEBUG("no name tags " << TV_NV(name) << " ");
        return;
    }
    mNameTag = factory->MakeNameTag(*this, name, iconOnly, iconAndText);
}

void SceneSprite::ShowPetNotice() {
    if (!mPetNotice) {
        SceneOverlayFactory* factory = GetSceneOverlayFactory();
        if (!factory) {
            TV_LOG_DEBUG("no pet notices ");
            return;
        }
        mPetNotice = factory->MakePetNotice(*this);
        // A failed attempt leaves the pointer null, so the next call tries again.
        if (!mPetNotice) return;
    }
    if (!mPetNotice->IsShown()) mPetNotice->Start();
}

void SceneSprite::HidePetNotice() {
    if (!mPetNotice) return;
    mPetNotice->Hide();
    // The window is destroyed as well as hidden, so the next ShowPetNotice makes a new one.
    mPetNotice.reset();
}

void SceneSprite::RefreshViewer() {
    if (mViewer) mViewer->Reset();
}

void SceneSprite::AttachObserver(ISceneSpriteObserver* observer) {
    // Attaching twice changes nothing, so an observer is told once per change.
    if (std::find(mObservers.begin(), mObservers.end(), observer) != mObservers.end()) return;
    observer->mObserved = this;
    mObservers.push_back(observer);
}

void SceneSprite::DetachObserver(ISceneSpriteObserver* observer) {
    observer->mObserved = nullptr;
    // Removing one that is not in the list does nothing. During a round of telling, this removal
    // is what TellObservers checks for before each call.
    mObservers.remove(observer);
}

}  // namespace tavlin

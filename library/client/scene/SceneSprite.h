#pragma once

#include <algorithm>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "library/client/render/DxReset.h"
#include "library/client/scene/ISceneSpriteObserver.h"
#include "library/client/scene/Sprite.h"
#include "platform/d3d/Types.h"
#include "platform/dx/Vector.h"

namespace tavlin {

class BgSprite;
class FigureResources;
class RoleSprite;
class PicAnimSprite;
class ParticleSprite;
class PetNotice;
class RenderWrapper;
class SceneOverlay;
class Scene;
class SceneSprite;
class SubtittleSprite;
class ViewerBase;
struct RenderHelper;

// The root sprite of one scene: owns the scene's render target and viewer, holds the background,
// subtitle and two picture-animation children and draws its tree in the four passes each frame.
// The owner assigns the target and the viewer before attaching it.
class SceneSprite : public Sprite, public DxResetBase, public ObservedSceneSprite {
public:
    explicit SceneSprite(Scene* scene = nullptr, Sprite* parent = nullptr);
    ~SceneSprite() override;

    void Attach() override;
    void Detach() override;
    void SetName(const std::string& name) override;
    RenderItem* CreateRenderItem() override;
    void DoMultiSampleRender() override {}
    void DoPresent() override {}
    bool CanRender() override;
    // In a target whose frames can be kept, the children's time goes on in whole steps of the frame
    // periods' tick periods, so that a looping animation comes back to the looks it had and its frames
    // are found again. There a figure keeps the pose it was last let through with while its new pose
    // moves no point of it by kHeldPosePixels on the screen (RoleSprite::HoldPose): such a frame looks
    // as the one drawn and is not drawn again.
    void UpdateChildren(uint32_t elapsed) override;
    // The tick periods a step of the children's time takes in such a target (1, the default: every
    // tick); a figure that moves on every other tick is drawn at half the tick rate. The children
    // start `offset` tick periods behind, which puts their steps on other ticks than those of scenes
    // with another offset.
    void SetFramePeriods(uint32_t periods, uint32_t offset = 0) {
        mFramePeriods = std::max<uint32_t>(periods, 1);
        mFrameOffset = offset % mFramePeriods;
    }
    uint32_t GetFramePeriods() const { return mFramePeriods; }
    // Ticks until the scene may look otherwise (ITask::FramesUntilWork; 0 for the next): in a target
    // whose frames can be kept, a scene whose last frame told its look and whose figures only pose holds
    // until a figure's pose would move a pixel (RoleSprite::TicksUntilPoseMoves), at most
    // kMostStillTicks; any other scene changes every tick, a hidden one never.
    uint32_t FramesUntilChange();
    virtual win::HWND GetHwnd();

    bool AfterReset() override { return true; }
    bool BeforeReset() override;

    // Makes one role sprite per role, attaches and names the fixed children and loads the scene's
    // background.
    void BuildSprites();
    RoleSprite* GetRoleSprite(const std::string& roleName) const;
    RoleSprite* GetFirstRoleSprite() const { return mRoleSprites.empty() ? nullptr : mRoleSprites.front(); }
    const std::list<RoleSprite*>& GetRoleSprites() const { return mRoleSprites; }
    // Where the role sprites load from; null for the process's resource manager (tests set theirs).
    void SetFigureResources(FigureResources* resources) { mFigureResources = resources; }
    // One frame of the tree. A frame that would look as the last one drawn into a target that keeps
    // its picture is not drawn; it is drawn again after kStillFrames such frames all the same. In a
    // target whose frames can be kept, a drawn frame goes into the frame cache under its whole look,
    // and a frame whose look is found there is shown from it instead of drawn. A tree whose sprites
    // tell their looks by content shares its frames with the scenes that look alike. A frame the
    // target would show nowhere (RenderWrapper::OutOfSight) is not drawn.
    void Render();
    // The frames the scene has drawn, and those it showed from the frame cache.
    uint32_t GetDrawnFrames() const { return mDrawnFrames; }
    uint32_t GetCachedFrames() const { return mCachedFrames; }
    // Nothing in the scene's own look; the tree's looks come from its sprites.
    bool AppendLook(std::string& look) override;
    bool AppendSharedLook(std::string& look) override { return AppendLook(look); }
    void SetPosition(float x, float y);
    float GetPositionX() const { return mPosition.x; }
    float GetPositionY() const { return mPosition.y; }
    void SetHeadPoint(const dx::D3DXVECTOR2& point);
    void SetRoleBound(const dx::D3DXVECTOR2& minimum, const dx::D3DXVECTOR2& maximum);
    // Over the figure's head; over the middle of its window's top while the figure loads.
    void GetPopPoint(dx::D3DXVECTOR2& point) override;
    void GetHeadPopPoint(dx::D3DXVECTOR2& point) override;
    win::SIZE GetRenderSize();
    bool IsWndVisible();
    void Show(bool show);
    void SetTopMost();
    // The name tag over the figure, made afresh; an empty name only takes the old one away.
    void ShowSceneName(const std::string& name, bool iconOnly, bool iconAndText);
    // One notice window, made on first use; a hidden one starts again, a shown one stays as it is.
    void ShowPetNotice();
    void HidePetNotice();
    void RefreshViewer();
    void AttachObserver(ISceneSpriteObserver* observer);
    void DetachObserver(ISceneSpriteObserver* observer) override;

    // Owned from assignment until Detach; a target or viewer held before is deleted.
    void SetRenderWrapper(RenderWrapper* wrapper);
    // Draws into a target with a camera its owner keeps (either may be null): the sprite never
    // deletes them; an owned pair held before is deleted.
    void LendRenderContext(RenderWrapper* wrapper, ViewerBase* viewer);
    RenderWrapper* GetRenderWrapper() const { return mRenderWrapper; }
    void SetViewer(ViewerBase* viewer);
    ViewerBase* GetViewer() const { return mViewer; }
    Scene* GetScene() const { return mScene; }
    SubtittleSprite* GetSubtitle() const { return mSubtitle; }
    BgSprite* GetBg() const { return mBg; }
    PicAnimSprite* GetEffect() const { return mEffect; }
    PicAnimSprite* GetMass() const { return mMass; }
    ParticleSprite* GetParticle() const { return mParticle; }
    const dx::D3DXVECTOR2& GetHeadPoint() const { return mHeadPoint; }
    // The figure's screen bound as the desktop viewer stored it (left, top, right, bottom).
    d3d::RECT GetRoleBound() const;

    static constexpr uint32_t kStillFrames = 30;
    static constexpr float kHeldPosePixels = 1.0f;
    static constexpr uint32_t kMostStillTicks = 15;

private:
    bool IsRoleLoading();
    // The pop point, or the head pop point, without telling anybody.
    dx::D3DXVECTOR2 PopPoint(bool overHead);
    void KeepLoadingPopTold(const dx::D3DXVECTOR2& point);
    void DropRoleSprites();
    // Whether this frame would show what the last one drawn shows; keeps the frame's look otherwise,
    // and its key in the frame cache.
    bool LooksAsDrawn();
    // Shows the frame from the frame cache; false when it is not there.
    bool PresentCachedFrame();
    // Puts the frame just presented into the frame cache.
    void KeepFrame();

    // The observers as they are now, so that one may detach while being told.
    template <class Tell>
    void TellObservers(Tell tell);
    void NameChildren();

    RenderWrapper* mRenderWrapper = nullptr;
    ViewerBase* mViewer = nullptr;
    bool mOwnsWrapper = true;
    bool mOwnsViewer = true;
    std::list<RoleSprite*> mRoleSprites;
    FigureResources* mFigureResources = nullptr;
    SubtittleSprite* mSubtitle;
    BgSprite* mBg;
    Scene* mScene;
    PicAnimSprite* mEffect;
    PicAnimSprite* mMass;
    ParticleSprite* mParticle;
    std::list<ISceneSpriteObserver*> mObservers;
    dx::D3DXVECTOR2 mPosition{0, 0};
    dx::D3DXVECTOR2 mHeadPoint{0, 0};
    dx::D3DXVECTOR2 mToldHead{0, 0};  // the head pop point last told to the bubbles, whole pixels
    bool mToldLoading = false;         // whether the figure was loading then
    bool mHeadTold = false;            // whether a head point was ever told
    dx::D3DXVECTOR2 mRoleBoundMin{0, 0};
    dx::D3DXVECTOR2 mRoleBoundMax{0, 0};
    std::unique_ptr<RenderHelper> mRenderHelper;
    const uint64_t mSerial;  // no other scene of the process has it: its frames are its own
    std::string mFrameLook;  // what the frame's pixels depend on; empty when the scene cannot tell
    std::string mFrameIndex; // the frame cache's key for it
    uint64_t mRoleLooks = 0; // of the frames kept; the own frames of other looks are let go
    bool mSharedFrames = false;  // the frame look is told by content, not by this scene
    uint64_t mUpdates = 0;
    struct {
        uint64_t updates = UINT64_MAX;
        uint32_t frames = 0;
        uint32_t ticks = 0;
    } mChangeAnswer;  // FramesUntilChange's last answer, at that update and clock frame
    std::string mDrawnLook;
    std::string mLook;  // the frame's, being built
    uint32_t mStillFrames = 0;
    uint32_t mDrawnFrames = 0;
    uint32_t mCachedFrames = 0;
    int64_t mUnspentTime = 0;  // milliseconds the children are behind (or ahead, below 0)
    uint32_t mFramePeriods = 1;
    uint32_t mFrameOffset = 0;  // tick periods the children are still to fall behind
    std::unique_ptr<SceneOverlay> mNameTag;
    std::unique_ptr<PetNotice> mPetNotice;
};

}  // namespace tavlin

#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "library/client/resource/RoleModelOwner.h"
#include "library/client/resource/SpriteEvent.h"
#include "library/client/scene/PoseHold.h"
#include "library/client/scene/Sprite.h"

namespace XP {
class Bone;
}

namespace tavlin {

class AnimationPlayerImpl;
class CfgItem;
class CheckBoundPred;
class FigureResources;
class ItemInfo;
class ItemInfos;
class Role;
class RoleSpriteModel;
class WearLogic;
struct AnimationPlayRequest;
struct WearChange;

// The sprite of one figure: keeps the role's worn items and the figure's model in step through the
// wear logic, plays its animations and draws its meshes. Every change ends in a notice: the
// model's 34 or 35, or at once 34 (nothing to load) or 32 (the animation is there already).
class RoleSprite : public Sprite, public RoleModelOwner {
public:
    // resources: null for the process's resource manager (tests pass their own).
    RoleSprite(Role* role, Sprite* parent, FigureResources* resources = nullptr);
    ~RoleSprite() override;

    std::string GetStateText() override;
    void DoMultiSampleRender() override;
    void DoBeforeRender() override;
    void DoUpdate(uint32_t elapsed) override;
    RenderStrategy* GetRenderStrategy() override;
    // The models, the posed bones, place and turn; none while loading.
    bool AppendLook(std::string& look) override;
    bool AppendSharedLook(std::string& look) override;

    // RoleModelOwner
    int32_t GetBodyType() const override;
    const dx::D3DXMATRIX* GetWorldMatrix() const override;
    void RenderMeshes(const std::vector<Model3d*>& meshes) override;
    // The model's notices may change the look; the mouse's and the animation player's (whose poses
    // the look holds) do not.
    bool NotifyListener(int32_t code, void* argument) override {
        if (code >= SpriteEvent::Loaded) NewLook();
        // Each play of a motion holds poses from its own start, whatever came before it: its frames
        // are then those of every other play, and come from the frame cache.
        if (code == SpriteEvent::AnimStart) mPoseHold.Forget();
        return Sprite::NotifyListener(code, argument);
    }

    // Recreates the model (with its loading picture) from the role.
    void Rebuild();
    void PutonAspect(const ItemInfo& item, const std::vector<ItemInfo>* suitParts);
    void TakeoffAspect(const ItemInfo& item);
    void ToggleAspect(const ItemInfo& item, const std::vector<ItemInfo>* suitParts);
    void WearAspects(const ItemInfos& items);
    void ChangePart(const ItemInfo& item);
    void AddAnimation(const ItemInfo& item);
    void DelAnimation(const ItemInfo& item);
    void DelAnimation(const std::string& resName);
    void DelAnimation(int32_t templateId);
    void PlayAnimation(AnimationPlayRequest request);
    bool IsAnimationPlaying() const;
    bool IsLoading() const;
    void SetFaceTexture(const std::string& path);
    void ChangeFace(const ItemInfo& face);
    // The face texture's matrix (a texture transform onto a photo) on every mesh.
    void ApplyFaceTransform(const dx::D3DXMATRIX* transform);
    // The role's face path; without one, the model's face texture under "res/texture/".
    void GetFaceTexturePath(std::string& path) const;
    // Props: an interactive item joins the model, or leaves it.
    void LoadInteract(const ItemInfo& item);
    void RemoveInteract(const ItemInfo& item);
    // Every skeleton back to its file pose.
    void ResetAnimation();
    // In ticks; 0 when the model has no such animation.
    uint32_t GetAnimationLength(const std::string& name) const;
    void GetAnimationNames(std::vector<std::string>& names) const;
    // The worn record's item is still loading; false when the role has none of the id.
    bool IsItemLoading(int32_t templateId) const;
    bool IsSameItem(const std::string& a, const std::string& b) const;
    CfgItem* GetCfgItem(const std::string& resName) const;

    // The first bone of the name in the figure's skeletons, or null.
    XP::Bone* FindBone(const std::string& boneName) const;
    // The bone of the name in the camera of the animation that plays, or null.
    XP::Bone* FindAnimationBone(const std::string& boneName) const;
    // The posed points of the figure's bounding meshes; nothing while it loads.
    void VisitBound(CheckBoundPred& visitor);
    // Yaw, pitch and roll by index 0 to 2; other indices read 0 and write nothing.
    float GetRotation(int index) const;
    // Gives the bones the pose last let through while the new one moves no point of the figure by
    // `pixels` on the screen (PoseHold); true when they took it.
    bool HoldPose(const dx::D3DXMATRIX& viewProjection, win::SIZE viewport, float pixels);
    // The first of the next `most` updates by a whole number of `period`s after which the figure would
    // not keep the held pose (or its animation would do more than pose it); most + 1 when it would
    // keep it throughout. The figure stays as it is.
    uint32_t TicksUntilPoseMoves(uint32_t period, uint32_t most, const dx::D3DXMATRIX& viewProjection,
                                 win::SIZE viewport, float pixels);
    void SetRotation(int index, float value);

    Role* GetRole() const { return mRole; }
    // A number no other look of a role sprite of the process had, as long as the look holds.
    uint64_t GetLook() const { return mLook; }
    RoleSpriteModel* GetModel() const { return mModel.get(); }

    float mRotation[3] = {0, 0, 0};
    float mPosition[3] = {0, 0, 0};

private:
    void ApplyWearChanges(const WearChange& changes);
    // A look number no role sprite of the process had before.
    void NewLook();
    // The answer to a change that needed no load: 34 at once when the model is idle; else the
    // model's coming 34 answers it.
    void NotifyUnchanged();
    void ReplaceModel(std::unique_ptr<RoleSpriteModel> model);
    static bool IsMeshlessItem(const ItemInfo& item);
    static int32_t GetItemBodyType(const ItemInfo& item);

    Role* mRole;
    std::unique_ptr<FigureResources> mOwnResources;
    FigureResources* mResources;
    std::unique_ptr<WearLogic> mWearLogic;
    std::unique_ptr<RoleSpriteModel> mModel;
    std::unique_ptr<AnimationPlayerImpl> mAnimImpl;
    PoseHold mPoseHold;
    uint64_t mLook = 0;  // a new number at each model notice and face change
};

}  // namespace tavlin

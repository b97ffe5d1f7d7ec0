#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "library/client/resource/IResourceManagerListener.h"
#include "library/client/resource/RoleModelOwner.h"
#include "platform/dx/Matrix.h"

namespace XP {
class Bone;
}

namespace tavlin {

class CfgItem;
class CfgItemManager;
class CheckBoundPred;
class FaceItem;
class FigureResources;
class ItemInfo;
class ItemLoader;
class Model3d;
class RoleModelSet;

// The 3D model of one figure. Its owner adds and removes items; for each item a configuration item
// is made and its configuration requested; this model hears of every resource of the figure, hands
// each to the items that wait for it and, when nothing loads any more, binds meshes and animations
// to the skeletons, binds the cameras, puts on the face and tells the owner (34 RoleLoaded, or 36
// LoadFailed with the first name that failed). A figure drawn before that (IsLoading false while
// something still loads) is bound and wears its face from then on. Item names given here are plain
// item names; the resource name puts the owner's body type in front. Main thread only.
class RoleSpriteModel : public IResourceManagerListener, public AnimationTarget {
public:
    RoleSpriteModel(RoleModelOwner* sprite, FigureResources& resources);
    ~RoleSpriteModel() override;

    void OnResourceLoaded(ResourceNode* node) override;
    // Notification 35 with the argument.
    void Notify(void* argument) override;
    void OnLoadedFailed(const std::string& name) override;
    virtual void Render();
    virtual void Update();
    virtual bool IsLoading() const { return Loading(); }
    // Loading something whose name does not hold the marker.
    bool IsLoadingWithout(const std::string& marker) const;

    // ---- items ----
    void AddBone(const ItemInfo& item);
    void AddMesh(const ItemInfo& item);
    void AddAnimation(const ItemInfo& item);
    void LoadInteract(const ItemInfo& item);
    // The face texture from a local path; an earlier face still on its way is dropped on arrival.
    void SetFace(const std::string& path);
    // The face texture's matrix on every mesh.
    void ApplyFaceTransform(const dx::D3DXMATRIX* transform);
    void DelMesh(const std::string& itemName) { RemoveItem(itemName); }
    void DelAnimation(const std::string& itemName) { RemoveItem(itemName); }
    void DelInteract(const std::string& itemName) { RemoveItem(itemName); }

    // ---- queries ----
    bool IsItemLoading(const std::string& itemName) const;
    bool IsSameItem(const std::string& a, const std::string& b) const;
    CfgItem* GetCfgItem(const std::string& itemName) const;
    // The path of the face-slot texture of the first mesh that has one; unchanged when none.
    void GetTexturePath(std::string& path) const;
    void CalcBound(CheckBoundPred& visitor);
    void GetAnimationNames(std::vector<std::string>& names) const;
    // The bone of the first camera model of the item, or null.
    XP::Bone* FindBone(const std::string& boneName, const std::string& itemName) const;
    void ResolveAnimationNames(const std::string& itemName, std::string& animation, std::string* camera = nullptr) const;
    uint32_t GetAnimationLength(const std::string& itemName) const override;
    bool IsAnimationEnd(uint32_t time, const std::string& itemName) const;
    void ApplyAnimation(uint32_t time, const std::string& itemName, float weight) override;
    void ApplyCameraAnimation(uint32_t time, const std::string& cameraName, float weight);
    // The prop skeleton of the item that owns the animation model, or null.
    Model3d* FindPropBones(const Model3d* animation) const;

    const RoleModelSet& GetModelSet() const { return *mModelSet; }
    std::string GetResName(const std::string& itemName) const;

private:
    template <class Add>
    void AddItem(const ItemInfo& item, Add add);
    void RemoveItem(const std::string& itemName);
    Model3d* AnimationModelOf(const std::string& itemName) const;
    // Every item that waits for the name: the load map's, then the list's.
    template <class Visit>
    void ForEachWaiting(const std::string& name, Visit visit);
    bool Loading() const;
    void OnConfigLoaded(const std::string& name, ResourceNode* node);
    void Fail(const std::string& name);
    // After an arrival or a failure (held: IsLoading before it): finishes the figure when nothing
    // loads any more, else binds it when it has just stopped being held back.
    void AfterArrival(bool held);
    // Binds meshes, animations and cameras and puts on the face, as finishing does.
    void BindDrawn();
    void OnAllDone();
    void MapBone();
    void MapCamera();
    void ApplyFace();

    RoleModelOwner* mSprite;
    FigureResources& mResources;
    std::unique_ptr<FaceItem> mFaceItem;
    std::vector<std::string> mPending;  // configurations and the face texture
    std::string mFailedName;            // the first load that failed since the last finish
    std::unique_ptr<RoleModelSet> mModelSet;
    std::unique_ptr<CfgItemManager> mManager;
    std::unique_ptr<ItemLoader> mLoader;
};

}  // namespace tavlin

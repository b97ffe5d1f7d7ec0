#pragma once

#include <memory>
#include <string>
#include <vector>

#include "library/client/resource/CfgItem.h"

namespace tavlin {

class Model3d;
class TextureNode;

// A skeleton item: every 3D model it receives is a skeleton.
class BoneCfgItem : public CfgItem {
public:
    using CfgItem::CfgItem;

    bool Matches(const std::string& name) const override;
    void ReadContent(const ConfigContent& /*content*/) override {}
    void Unload() override;
    void GetBoneNames(std::vector<std::string>& names) const override { names = mBoneNames; }

protected:
    void DoOnLoaded(ResourceNode* node) override;

private:
    std::vector<std::string> mBoneNames;
};

// Body parts and clothes: meshes (with their render flags) and the textures put on them once the
// item's last resource arrived.
class MeshCfgItem : public CfgItem {
public:
    using CfgItem::CfgItem;

    bool Matches(const std::string& name) const override;
    void ReadContent(const ConfigContent& content) override;
    // Textures stay in the model set.
    void Unload() override;
    void GetMeshNames(std::vector<std::string>& names) const override { names = mMeshNames; }

protected:
    void DoOnLoaded(ResourceNode* node) override;
    void OnAllLoaded() override;

private:
    void OnMeshLoaded(ResourceNode* node);
    void ApplyRenderFlags(const std::string& name, Model3d* model) const;

    std::vector<std::string> mTransparentNames;
    std::vector<std::string> mNoTwoSideNames;
    std::vector<std::string> mMeshNames;
    std::vector<std::string> mTextureNames;  // arrived, not yet applied
};

// An animation with its cameras and the skeletons of its props (3D resources whose name begins with
// "b" or "B").
class AnimCfgItem : public CfgItem {
public:
    using CfgItem::CfgItem;

    bool Matches(const std::string& name) const override;
    void ReadContent(const ConfigContent& content) override;
    void Unload() override;
    void GetBoneNames(std::vector<std::string>& names) const override { names = mPropBoneNames; }
    void GetAnimationNames(std::vector<std::string>& names) const override { names = mAnimationNames; }
    void GetCameraNames(std::vector<std::string>& names) const override { names = mCameraNames; }

    // Particle systems the scene switches on while the animation plays.
    std::vector<std::string> particleSystems;

protected:
    void DoOnLoaded(ResourceNode* node) override;

private:
    std::vector<std::string> mAnimationNames;
    std::vector<std::string> mCameraNames;
    std::vector<std::string> mPropBoneNames;
};

// An interactive prop's own skeleton, hung under a body bone when it arrives.
class InteractBoneCfgItem : public CfgItem {
public:
    using CfgItem::CfgItem;

    bool Matches(const std::string& name) const override { return !mBoneModelName.empty() && name == mBoneModelName; }
    void ReadContent(const ConfigContent& content) override;
    void Unload() override;
    void GetBoneNames(std::vector<std::string>& names) const override;

protected:
    void DoOnLoaded(ResourceNode* node) override;

private:
    // Hangs the prop skeleton under the parent bone of every body skeleton present now.
    void MapBone();
    void UnmapBone();

    std::string mParentBoneName;
    std::string mBoneModelName;
    bool mUnloaded = false;
};

// An interactive prop: a skeleton, mesh and animation part, reached through the load map.
class InteractCfgItem : public CfgItem {
public:
    InteractCfgItem(const std::string& name, const std::string& stamp, RoleModelSet* modelSet);
    ~InteractCfgItem() override;

    bool IsLoading() const override;
    // "Bone" with exactly one "_" and "Animation", "Camera" to the animation part; other "Bone" to
    // the bone part; "Mesh", "Texture" to the mesh part; other words nowhere.
    void AddLoad(const std::string& typeWord, const std::string& name) override;
    bool Matches(const std::string& name) const override;
    void ReadContent(const ConfigContent& content) override;
    void Unload() override;
    void GetBoneNames(std::vector<std::string>& names) const override { mBonePart->GetBoneNames(names); }
    void GetMeshNames(std::vector<std::string>& names) const override { mMeshPart->GetMeshNames(names); }
    void GetAnimationNames(std::vector<std::string>& names) const override { mAnimPart->GetAnimationNames(names); }
    void GetCameraNames(std::vector<std::string>& names) const override { mAnimPart->GetCameraNames(names); }
    void SetManager(CfgItemManager* manager) override;
    bool OnFailed(const std::string& name) override;

    const AnimCfgItem& GetAnimPart() const { return *mAnimPart; }

protected:
    void DoOnLoaded(ResourceNode* node) override;

private:
    std::unique_ptr<InteractBoneCfgItem> mBonePart;
    std::unique_ptr<MeshCfgItem> mMeshPart;
    std::unique_ptr<AnimCfgItem> mAnimPart;
    std::vector<CfgItem*> mParts;  // bone, mesh, animation
};

// The reply side of an interactive prop: its nested configuration fills an animation item of the
// same manager.
class InteractReplyCfgItem : public CfgItem {
public:
    InteractReplyCfgItem(const std::string& name, const std::string& stamp, RoleModelSet* modelSet,
                         CfgItemManager* manager);

    bool Matches(const std::string& name) const override;
    void ReadContent(const ConfigContent& content) override;
    void Unload() override;
    void GetAnimationNames(std::vector<std::string>& names) const override;

protected:
    void DoOnLoaded(ResourceNode* /*node*/) override {}

private:
    CfgItem* ReplyItem() const;

    std::string mReplyName;
    CfgItemManager* mReplyManager;
};

// A figure's face texture.
class FaceItem {
public:
    explicit FaceItem(std::string name) : mName(std::move(name)) {}
    virtual ~FaceItem();

    void SetTexture(std::shared_ptr<TextureNode> texture);
    const std::string& GetName() const { return mName; }
    const std::shared_ptr<TextureNode>& GetTexture() const { return mTexture; }

private:
    std::string mName;
    std::shared_ptr<TextureNode> mTexture;
};

}  // namespace tavlin

#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "library/client/resource/TextureNode.h"
#include "library/common/RefCounter.h"
#include "library/xparser/XContent.h"
#include "platform/dx/Matrix.h"

namespace XP {
class Bone;
class RootBone;
}  // namespace XP

namespace tavlin {

class MeshContainer;
class SkinMeshStrategy;

// Everything one X file holds: the parsed content (bone trees, skin meshes, animation sets), a name
// index over its bones and the tree of mesh nodes through which its meshes are drawn. Counted: the
// loader's node holds the first reference. A model may carry the bone trees of another under one of
// its bones (AttachBones); whichever of the two goes first detaches them, so no tree is given back to
// the bone pool twice. Main thread only.
class Model3d : public RefCounter {
public:
    Model3d();
    ~Model3d() override;

    const std::string& GetName() const { return mName; }
    void SetName(std::string name) { mName = std::move(name); }
    XP::XContent& GetContent() { return mContent; }
    XP::RootBone* GetRootBone() const { return mRootBone.get(); }
    MeshContainer* GetMesh() const { return mMesh.get(); }
    // False while the model's bone trees hang under a bone of another model, which moves them.
    bool UpdatesItself() const { return mUpdateFlag; }
    // The strategy that built the skinned meshes of the present mesh tree, or null.
    const SkinMeshStrategy* GetSkinnedBy() const { return mSkinnedBy; }
    void SetSkinnedBy(const SkinMeshStrategy* strategy) { mSkinnedBy = strategy; }

    // ---- bones ----
    void CreateRootBone();
    void DestroyBoneRoot();
    // The bone of the name in the bone trees, or null.
    XP::Bone* FindBone(const std::string& name) const;
    bool AttachBones(const std::string& boneName, Model3d* other);
    bool DetachBones(const std::string& boneName, Model3d* other);
    // Every bone back to its file pose, combined transforms of that pose from the model's origin.
    void ResetPose();
    void UpdateHierarchy(const dx::D3DXMATRIX* parent);

    // ---- binding ----
    void MapBone(const Model3d* skeleton);
    void MapAnimation(const Model3d* skeleton, const Model3d* reference);

    // ---- meshes ----
    // The parsed skin meshes become drawable leaves (bounding leaves) of a child container of the name.
    void GenContainer(const std::string& name);
    void GenBoundingContainer(const std::string& name);
    void SetTexture(int slot, std::shared_ptr<TextureNode> texture);
    void SetTextureByName(const std::string& textureName, std::shared_ptr<TextureNode> texture);
    void SetTextureMatrix(int slot, const dx::D3DXMATRIX* matrix);
    std::shared_ptr<TextureNode> GetTexture(int slot) const;
    void SetTransparent(bool transparent);
    void SetTwoSided(bool twoSided);
    // The size and write time of the file the model was read from; part of its look.
    void SetSourceStamp(uint64_t size, int64_t writeTime) { mSourceStamp = {size, writeTime}; }
    // What its mesh tree's picture depends on beside the pose (its file and the tree's textures and
    // flags); false when it cannot tell.
    bool AppendSharedLook(std::string& look) const;

    // ---- animations (a set is named by its name) ----
    void SetAnimationTime(uint32_t time, const std::string& setName, float weight);
    bool IsAnimationEnded(uint32_t time, const std::string& setName) const;
    uint32_t GetAnimationLength(const std::string& setName) const;
    void GetAnimationNames(std::vector<std::string>& names) const;

private:
    // A model whose bone trees hang under a bone of this one.
    struct Attachment {
        XP::Bone* bone;
        Model3d* model;
    };

    template <class Leaf>
    void GenLeaves(const std::string& name);
    // Takes the other model's trees off the bone and out of the index; it moves itself again.
    void Unhang(XP::Bone* bone, Model3d* other);
    void DetachAll();

    XP::XContent mContent;
    std::unique_ptr<XP::RootBone> mRootBone;
    std::string mName;
    std::unique_ptr<MeshContainer> mMesh;
    bool mUpdateFlag = true;
    const SkinMeshStrategy* mSkinnedBy = nullptr;
    std::vector<Attachment> mAttached;  // models carried
    Model3d* mCarrier = nullptr;         // the model carrying this one
    std::pair<uint64_t, int64_t> mSourceStamp{0, 0};
};

}  // namespace tavlin

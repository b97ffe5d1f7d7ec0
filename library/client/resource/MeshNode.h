#pragma once

#include <memory>
#include <string>
#include <vector>

#include "library/client/resource/TextureNode.h"
#include "platform/dx/Matrix.h"
#include "platform/dx/mesh/SkinInfo.h"

namespace XP {
class Bone;
}

namespace tavlin {

class CheckBoundPred;
class MeshIterator;
class SkinMeshStrategy;
class SkinningData;

// Render flags of a mesh leaf.
struct MeshRenderFlag {
    enum Enum : int {
        Transparent = 1,  // drawn blended after the opaque leaves, default 0
        TwoSided = 2,     // no back-face culling, default 1
    };
};

// A node of a model's mesh tree: a container forwards each operation to its children, a leaf answers
// from the mesh it wraps. The answers given here are those of a node that has nothing to say (no
// children, no mesh); each kind overrides what it carries. Main thread only.
class MeshNode {
public:
    MeshNode() = default;
    virtual ~MeshNode() = default;
    MeshNode(const MeshNode&) = delete;
    MeshNode& operator=(const MeshNode&) = delete;

    const std::string& GetName() const { return mName; }
    void SetName(std::string name) { mName = std::move(name); }

    // ---- tree ----
    virtual unsigned GetChildCount() const { return 0; }
    virtual MeshNode* GetChild(unsigned) const { return nullptr; }
    virtual void AddChild(std::unique_ptr<MeshNode>) {}
    // The first child of the name, taken out; null when none has it.
    virtual std::unique_ptr<MeshNode> DetachChild(const std::string&) { return nullptr; }
    // Takes the child out; the caller owns it from then on.
    virtual std::unique_ptr<MeshNode> RemoveChild(MeshNode*) { return nullptr; }
    virtual std::unique_ptr<MeshIterator> CreateIterator() = 0;
    virtual std::unique_ptr<MeshNode> Clone() const = 0;

    // ---- binding, textures, flags ----
    virtual void MapBone(XP::Bone*) {}
    virtual void SetTexture(int, std::shared_ptr<TextureNode>) {}
    virtual void SetTextureMatrix(int, const dx::D3DXMATRIX*) {}
    virtual std::shared_ptr<TextureNode> GetTexture(int) const { return nullptr; }
    virtual void SetRenderFlag(int, int) {}
    virtual int GetRenderFlag(int) const { return 0; }
    virtual void Update() {}
    virtual void Refresh() {}

    // ---- drawing ----
    virtual void Render(SkinMeshStrategy* strategy) = 0;
    // Hands the node's bound points to the visitor; true when some were handed.
    virtual bool VisitVertices(CheckBoundPred&) { return false; }
    // Appends what the node's picture depends on beside the pose, the same for every clone drawn
    // alike; false when it cannot tell.
    virtual bool AppendSharedLook(std::string&) const { return false; }

    // ---- what the skinning strategies read of a leaf ----
    // Drops the reference to the data held before and holds the given one (whose count includes the node).
    virtual void SetSkinningData(SkinningData*) {}
    virtual SkinningData* GetSkinningData() const { return nullptr; }
    virtual d3d::ComPtr<dx::ID3DXMesh> GetOrgMesh() const { return {}; }
    virtual d3d::ComPtr<dx::ID3DXSkinInfo> GetSkinInfo() const { return {}; }
    virtual const d3d::DWORD* GetAdjacency() const { return nullptr; }
    virtual dx::D3DXMATRIX* GetBoneOffsetMatrix(unsigned) const { return nullptr; }
    // The combined transform of the bone a skin bone is bound to; null while unbound.
    virtual const dx::D3DXMATRIX* GetBoneSlot(unsigned) const { return nullptr; }
    virtual TextureRef GetMaterialTexture(unsigned) const { return {}; }
    // Read only: a leaf's look is kept until its setters change it.
    virtual const dx::D3DXMATRIX* GetMaterialTextureMatrix(unsigned) const { return nullptr; }
    virtual const dx::D3DXMATERIAL* GetMaterial(unsigned) const { return nullptr; }

private:
    std::string mName;
};

// Walks the leaves of a node depth-first in list order: First, then Next until null.
class MeshIterator {
public:
    virtual ~MeshIterator() = default;
    virtual MeshNode* First() = 0;
    virtual MeshNode* Next() = 0;
};

// The iterator of a leaf: the leaf itself, once.
class MeshLeafIterator : public MeshIterator {
public:
    explicit MeshLeafIterator(MeshNode* leaf) : mLeaf(leaf) {}
    MeshNode* First() override { return mLeaf; }
    MeshNode* Next() override { return nullptr; }

private:
    MeshNode* mLeaf;
};

// The inner node: owns its children and forwards every operation to them.
class MeshContainer : public MeshNode {
public:
    explicit MeshContainer(std::string name = "") { SetName(std::move(name)); }

    unsigned GetChildCount() const override { return static_cast<unsigned>(mChildren.size()); }
    MeshNode* GetChild(unsigned index) const override;
    void AddChild(std::unique_ptr<MeshNode> child) override;
    std::unique_ptr<MeshNode> DetachChild(const std::string& name) override;
    std::unique_ptr<MeshNode> RemoveChild(MeshNode* child) override;
    std::unique_ptr<MeshIterator> CreateIterator() override;
    std::unique_ptr<MeshNode> Clone() const override;

    void MapBone(XP::Bone* bone) override;
    void SetTexture(int slot, std::shared_ptr<TextureNode> texture) override;
    void SetTextureMatrix(int slot, const dx::D3DXMATRIX* matrix) override;
    std::shared_ptr<TextureNode> GetTexture(int slot) const override;
    void SetRenderFlag(int flag, int value) override;
    void Update() override;
    void Refresh() override;
    void Render(SkinMeshStrategy* strategy) override;
    bool VisitVertices(CheckBoundPred& visitor) override;
    bool AppendSharedLook(std::string& look) const override;

private:
    std::vector<std::unique_ptr<MeshNode>> mChildren;
};

// The iterator of a container: the leaves of each child in turn, skipping children without leaves.
class MeshContainerIterator : public MeshIterator {
public:
    explicit MeshContainerIterator(MeshNode* container) : mContainer(container) {}
    MeshNode* First() override;
    MeshNode* Next() override;

private:
    MeshNode* Advance();

    MeshNode* mContainer;
    std::unique_ptr<MeshIterator> mChildIterator;
    unsigned mIndex = 0;
};

}  // namespace tavlin

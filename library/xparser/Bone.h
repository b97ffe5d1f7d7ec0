#pragma once

#include <map>
#include <string>
#include <vector>

#include "library/xparser/MathTypes.h"

namespace XP {

// One node of a bone tree. Matrices are row-vector D3DX matrices: combined = local x parent's combined.
class Bone {
public:
    Bone();
    virtual ~Bone();  // deletes the children
    Bone(const Bone&) = delete;
    Bone& operator=(const Bone&) = delete;

    // Depth-first, pre-order, exact name; an empty name finds nothing.
    virtual Bone* FindBone(const std::string& name);
    void UpdateHierarchy(const D3DXMATRIX& parentMatrix);
    // Identity matrices, blend rotation (0, 0, 0, 0), blend scale (1, 1, 1), blend translation 0; no children.
    void ResetFresh();

    std::vector<Bone*> mChildren;
    std::string mName;
    D3DXMATRIX mCombinedTransform;
    D3DXMATRIX mBindTransform;
    D3DXMATRIX mLocalTransform;
    D3DXQUATERNION mBlendRotation;
    D3DXVECTOR3 mBlendScale;
    D3DXVECTOR3 mBlendTranslation;
};

// The root under which a model gathers its root bones: borrows them, and indexes their names.
class RootBone : public Bone {
public:
    ~RootBone() override;  // leaves the borrowed children alone

    Bone* FindBone(const std::string& name) override;
    void AddChild(Bone* bone);
    // Pre-order; a name already indexed keeps its first bone.
    void Index(Bone* bone);
    // Pre-order; removes each name of the subtree, whichever bone it points to.
    void Unindex(Bone* bone);

private:
    std::map<std::string, Bone*> mIndex;
};

}  // namespace XP

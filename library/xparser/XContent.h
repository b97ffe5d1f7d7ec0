#pragma once

#include <vector>

namespace XP {

class Bone;
class SkinMesh;
class AnimationSet;

// What one X file yields, in file order. The parser only appends; the owner frees.
struct XContent {
    std::vector<Bone*> mRootBones;
    std::vector<SkinMesh*> mSkinMeshes;
    std::vector<AnimationSet*> mAnimationSets;

    // Returns the bone trees to the pool, deletes meshes and sets, and empties the lists.
    void Release();
};

}  // namespace XP

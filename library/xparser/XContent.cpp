/*
 * Empties a content: bones return to the pool they came from, meshes and animation sets are
 * deleted, and the cleared lists keep no dangling pointers.
 */
#include "library/xparser/XContent.h"

#include "library/xparser/AnimationSet.h"
#include "library/xparser/BonePool.h"
#include "library/xparser/SkinMesh.h"

namespace XP {

void XContent::Release() {
    for (Bone* bone : mRootBones) BonePool::Instance().Release(bone);
    for (SkinMesh* mesh : mSkinMeshes) delete mesh;
    for (AnimationSet* set : mAnimationSets) delete set;
    mRootBones.clear();
    mSkinMeshes.clear();
    mAnimationSets.clear();
}

}  // namespace XP

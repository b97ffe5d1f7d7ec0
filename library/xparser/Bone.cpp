/*
 * Keeps a tree of bones, finds them by name and combines their local transforms down the tree. A
 * Bone searches its subtree and deletes its children, whereas a RootBone looks names up in an
 * index and leaves its children alive.
 */
#include "library/xparser/Bone.h"

#include "library/common/PerformanceMonitor.h"

namespace XP {

Bone::Bone() {
    TV_PROFILE_NAMED("XP::Bone::Bone");
    ResetFresh();
}

Bone::~Bone() {
    TV_PROFILE_NAMED("XP::Bone::~Bone");
    for (Bone* child : mChildren) delete child;
}

void Bone::ResetFresh() {
    dx::D3DXMatrixIdentity(&mCombinedTransform);
    dx::D3DXMatrixIdentity(&mBindTransform);
    dx::D3DXMatrixIdentity(&mLocalTransform);
    // A quaternion of zeros converts to the identity matrix, so the blend starts without rotation.
    mBlendRotation = D3DXQUATERNION(0, 0, 0, 0);
    mBlendScale = D3DXVECTOR3(1, 1, 1);
    mBlendTranslation = D3DXVECTOR3(0, 0, 0);
}

Bone* Bone::FindBone(const std::string& name) {
    TV_PROFILE_NAMED("XP::Bone::FindBone");
    if (name.empty()) return nullptr;
    // The bone itself is tested before its children, so the first match in depth-first order wins.
    if (!mName.empty() && mName == name) return this;
    for (Bone* child : mChildren) {
        if (Bone* found = child->FindBone(name)) return found;
    }
    return nullptr;
}

void Bone::UpdateHierarchy(const D3DXMATRIX& parentMatrix) {
    // The combined transform must be ready before the children run, as it is their parent matrix.
    // Without rotation or scale, a local x of 2 under a parent at 5 gives 7.
    dx::D3DXMatrixMultiply(&mCombinedTransform, &mLocalTransform, &parentMatrix);
    for (Bone* child : mChildren) child->UpdateHierarchy(mCombinedTransform);
}

// Emptying the list first leaves the base destructor, which runs afterwards, nothing to delete.
RootBone::~RootBone() { mChildren.clear(); }

Bone* RootBone::FindBone(const std::string& name) {
    if (name.empty()) return nullptr;
    const auto found = mIndex.find(name);
    return found == mIndex.end() ? nullptr : found->second;
}

void RootBone::AddChild(Bone* bone) {
    mChildren.push_back(bone);
    Index(bone);
}

// Walks the subtree as it stands at the call. emplace does not overwrite, so the first bone with a
// name keeps the entry.
void RootBone::Index(Bone* bone) {
    if (!bone->mName.empty()) mIndex.emplace(bone->mName, bone);
    for (Bone* child : bone->mChildren) Index(child);
}

void RootBone::Unindex(Bone* bone) {
    // Entries are erased by name, so bones must still bear the names they were indexed under.
    if (!bone->mName.empty()) mIndex.erase(bone->mName);
    for (Bone* child : bone->mChildren) Unindex(child);
}

}  // namespace XP

/*
 * Holds the parsed content of an X file and moves its bones, skinning matrices and mesh tree
 * together. GenContainer or GenBoundingContainer first turns the parsed skin meshes into leaves,
 * and MapBone ties animation sets and meshes to a skeleton, which may belong to another model.
 * SetAnimationTime then passes times and weights to the sets, and UpdateHierarchy carries the pose
 * from the bone trees to the meshes. A model can hang its bone trees under a bone of another;
 * mAttached on the carrier and mCarrier on the carried model record the two sides of that link and
 * have to change together.
 */
#include "library/client/resource/Model3d.h"

#include <algorithm>

#include "library/client/resource/BoundingMesh.h"
#include "library/client/resource/MeshNode.h"
#include "library/client/resource/Meshex.h"
#include "library/common/LookBytes.h"
#include "library/common/PerformanceMonitor.h"
#include "library/xparser/AnimationSet.h"
#include "library/xparser/Bone.h"
#include "library/xparser/SkinMesh.h"
#include "platform/dx/Math.h"

namespace tavlin {

namespace {

// Children include the trees of models attached below this bone, so those return to their bind
// pose as well.
void ResetLocalTransforms(XP::Bone* bone) {
    bone->mLocalTransform = bone->mBindTransform;
    for (XP::Bone* child : bone->mChildren) ResetLocalTransforms(child);
}

}  // namespace

Model3d::Model3d() : mMesh(std::make_unique<MeshContainer>("root")) {}

Model3d::~Model3d() {
    // Detaching comes first because it walks the root bones and the name index of the models
    // involved. Both have to be alive until the links are gone.
    DetachAll();
    DestroyBoneRoot();
    mContent.Release();
    mMesh.reset();
}

// ---- bones ----

void Model3d::CreateRootBone() {
    TV_PROFILE_NAMED("tavlin::Model3d::CreateRootBone");
    mRootBone = std::make_unique<XP::RootBone>();
    for (XP::Bone* bone : mContent.mRootBones) mRootBone->AddChild(bone);
}

void Model3d::DestroyBoneRoot() {
    TV_PROFILE_NAMED("tavlin::Model3d::DestroyBoneRoot");
    mRootBone.reset();
}

XP::Bone* Model3d::FindBone(const std::string& name) const {
    // Searches the trees and not the index, so it works before CreateRootBone. With a repeated
    // name the first tree that finds it wins.
    for (XP::Bone* root : mContent.mRootBones) {
        if (XP::Bone* found = root->FindBone(name)) return found;
    }
    return nullptr;
}

bool Model3d::AttachBones(const std::string& boneName, Model3d* other) {
    XP::Bone* bone = FindBone(boneName);
    // A model hung under itself would turn its bone tree into a cycle.
    if (!bone || !other || other == this) return false;
    // A model hangs in one place at a time. Attaching it again, even to this same carrier, first
    // removes it from the old bone, so its roots are not listed twice.
    if (other->mCarrier) other->mCarrier->Unhang(nullptr, other);
    for (XP::Bone* root : other->mContent.mRootBones) {
        // The roots are now listed in two places: here, where the walk of this model moves them,
        // and still in the content of the other model.
        bone->mChildren.push_back(root);
        if (mRootBone) mRootBone->Index(root);
    }
    // Stops UpdateHierarchy of the other model, which would otherwise recompute the same bones
    // from its own parent matrix.
    other->mUpdateFlag = false;
    other->mCarrier = this;
    mAttached.push_back({bone, other});
    return true;
}

bool Model3d::DetachBones(const std::string& boneName, Model3d* other) {
    XP::Bone* bone = FindBone(boneName);
    if (!bone || !other) return false;
    Unhang(bone, other);
    return true;
}

void Model3d::Unhang(XP::Bone* bone, Model3d* other) {
    // A null bone: every bone the model hangs under.
    for (auto entry = mAttached.begin(); entry != mAttached.end();) {
        if (entry->model != other || (bone && entry->bone != bone)) {
            ++entry;
            continue;
        }
        for (XP::Bone* root : other->mContent.mRootBones) {
            std::erase(entry->bone->mChildren, root);
            if (mRootBone) mRootBone->Unindex(root);
        }
        entry = mAttached.erase(entry);
    }
    // Also covers roots that sit under the named bone without an entry in mAttached. After a
    // recorded detach they are already gone and the erase finds nothing.
    if (bone) {
        for (XP::Bone* root : other->mContent.mRootBones) {
            std::erase(bone->mChildren, root);
            if (mRootBone) mRootBone->Unindex(root);
        }
    }
    const bool stillHung = std::any_of(mAttached.begin(), mAttached.end(),
                                       [&](const Attachment& attachment) { return attachment.model == other; });
    // The carrier is cleared only when no entry for the model is left and it points here, so a
    // link to a different carrier survives.
    if (!stillHung && other->mCarrier == this) other->mCarrier = nullptr;
    other->mUpdateFlag = true;
}

void Model3d::DetachAll() {
    while (!mAttached.empty()) Unhang(nullptr, mAttached.front().model);
    // The loop above ends because a null bone removes at least the front entry on each pass. This
    // step then frees the model from its own carrier, which would otherwise keep pointers to its
    // bones.
    if (mCarrier) mCarrier->Unhang(nullptr, this);
}

void Model3d::ResetPose() {
    dx::D3DXMATRIX identity;
    dx::D3DXMatrixIdentity(&identity);
    for (XP::Bone* root : mContent.mRootBones) {
        // Local transforms must be back before the walk that combines them. It runs even for a
        // carried model, and the meshes do not follow until UpdateHierarchy gets as far as their
        // update.
        ResetLocalTransforms(root);
        root->UpdateHierarchy(identity);
    }
}

void Model3d::UpdateHierarchy(const dx::D3DXMATRIX* parent) {
    TV_PROFILE_NAMED("tavlin::Model3d::UpdateHierarchy");
    // A carried model skips the steps below too, including the skinning matrices and the mesh
    // update.
    if (!mUpdateFlag) return;
    dx::D3DXMATRIX identity;
    dx::D3DXMatrixIdentity(&identity);
    for (XP::Bone* root : mContent.mRootBones) root->UpdateHierarchy(parent ? *parent : identity);
    for (XP::SkinMesh* mesh : mContent.mSkinMeshes) {
        if (!mesh->mSkinInfo) continue;
        for (size_t i = 0; i < mesh->mBoneWorkMatrices.size() && i < mesh->mBoneOffsets.size(); ++i) {
            // The shorter of the work and offset lists sets the range, and a missing slot counts
            // as null. With 3 offsets but 2 slots, bone 2 gets its offset matrix alone.
            const dx::D3DXMATRIX* slot = i < mesh->mBoneSlots.size() ? mesh->mBoneSlots[i] : nullptr;
            if (slot) {
                // Direct3D multiplies row vectors from the left, so the offset applies first and
                // the slot matrix second. The bones were updated above so that the slots can be
                // read now.
                dx::D3DXMatrixMultiply(&mesh->mBoneWorkMatrices[i], &mesh->mBoneOffsets[i], slot);
            } else {
                mesh->mBoneWorkMatrices[i] = mesh->mBoneOffsets[i];
            }
        }
    }
    mMesh->Update();
}

// ---- binding ----

void Model3d::MapBone(const Model3d* skeleton) {
    TV_PROFILE_NAMED("tavlin::Model3d::MapBone");
    if (!skeleton) return;
    // With a name index one pass is enough; without it the trees are offered one after another.
    if (XP::RootBone* root = skeleton->GetRootBone()) {
        for (XP::AnimationSet* set : mContent.mAnimationSets) set->MapBone(root);
        mMesh->MapBone(root);
        return;
    }
    for (XP::Bone* tree : skeleton->mContent.mRootBones) {
        for (XP::AnimationSet* set : mContent.mAnimationSets) set->MapBone(tree);
        mMesh->MapBone(tree);
    }
}

void Model3d::MapAnimation(const Model3d* skeleton, const Model3d* reference) {
    // Without both indexes nothing is bound, the meshes included. The reference serves the
    // animations alone; the meshes bind to the skeleton.
    if (!skeleton || !reference || !skeleton->GetRootBone() || !reference->GetRootBone()) return;
    for (XP::AnimationSet* set : mContent.mAnimationSets) {
        for (XP::BoneAnimation* animation : set->mBoneAnimations) {
            animation->MapBoneBetween(skeleton->GetRootBone(), reference->GetRootBone());
        }
    }
    mMesh->MapBone(skeleton->GetRootBone());
}

// ---- meshes ----

template <class Leaf>
void Model3d::GenLeaves(const std::string& name) {
    // With no parsed meshes left there is no empty container and mSkinnedBy keeps its value.
    if (mContent.mSkinMeshes.empty()) return;
    if (!mMesh) mMesh = std::make_unique<MeshContainer>();
    auto container = std::make_unique<MeshContainer>(name);
    for (XP::SkinMesh* record : mContent.mSkinMeshes) container->AddChild(std::make_unique<Leaf>(record));
    mMesh->AddChild(std::move(container));
    // The leaves now stand for these records. Clearing the list keeps a second call from building
    // them twice and takes them out of the matrix loop in UpdateHierarchy.
    mContent.mSkinMeshes.clear();
    // The new leaves have not been through a skinning strategy, so the former mark no longer
    // holds.
    mSkinnedBy = nullptr;
}

void Model3d::GenContainer(const std::string& name) {
    TV_PROFILE_NAMED("tavlin::Model3d::GenContainer");
    GenLeaves<Meshex>(name);
}

void Model3d::GenBoundingContainer(const std::string& name) {
    GenLeaves<BoundingMesh>(name);
}

bool Model3d::AppendSharedLook(std::string& look) const {
    // The length goes before the name to mark where the name ends and the stamp begins. When the
    // mesh tree returns false, the text already holds these parts, so the caller must discard it.
    AppendLookBytes(look, mName.size());
    look += mName;
    AppendLookBytes(look, mSourceStamp);
    return !mMesh || mMesh->AppendSharedLook(look);
}

void Model3d::SetTexture(int slot, std::shared_ptr<TextureNode> texture) {
    // The constructor makes mMesh and it lives until the destructor, so the forwarding calls use
    // it unchecked.
    mMesh->SetTexture(slot, std::move(texture));
}

void Model3d::SetTextureByName(const std::string& textureName, std::shared_ptr<TextureNode> texture) {
    SetTexture(TextureSlotOfName(textureName), std::move(texture));
}

void Model3d::SetTextureMatrix(int slot, const dx::D3DXMATRIX* matrix) {
    mMesh->SetTextureMatrix(slot, matrix);
}

std::shared_ptr<TextureNode> Model3d::GetTexture(int slot) const {
    return mMesh->GetTexture(slot);
}

void Model3d::SetTransparent(bool transparent) {
    mMesh->SetRenderFlag(MeshRenderFlag::Transparent, transparent ? 1 : 0);
}

void Model3d::SetTwoSided(bool twoSided) {
    mMesh->SetRenderFlag(MeshRenderFlag::TwoSided, twoSided ? 1 : 0);
}

// ---- animations ----

void Model3d::SetAnimationTime(uint32_t time, const std::string& setName, float weight) {
    // Sets that share the name all get the time, whereas the length and end queries answer from
    // the first match.
    for (XP::AnimationSet* set : mContent.mAnimationSets) {
        if (set->mName == setName) set->SetTime(time, weight);
    }
}

bool Model3d::IsAnimationEnded(uint32_t time, const std::string& setName) const {
    for (const XP::AnimationSet* set : mContent.mAnimationSets) {
        // The end counts as reached: with a length of 1000, time 999 gives false and 1000 gives
        // true. An unknown name counts as ended, so waiting on it does not last forever.
        if (set->mName == setName) return time >= set->mLength;
    }
    return true;
}

uint32_t Model3d::GetAnimationLength(const std::string& setName) const {
    for (const XP::AnimationSet* set : mContent.mAnimationSets) {
        if (set->mName == setName) return set->mLength;
    }
    return 0;
}

void Model3d::GetAnimationNames(std::vector<std::string>& names) const {
    for (const XP::AnimationSet* set : mContent.mAnimationSets) names.push_back(set->mName);
}

}  // namespace tavlin

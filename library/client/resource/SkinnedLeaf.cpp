/*
 * Ties a parsed mesh record to the bones of a skeleton and to the converted skinning data. MapBone
 * stores pointers to the bones' combined transforms, so later pose changes are seen through
 * GetBoneSlot without mapping again, as long as those bones live. The skinning data is reference
 * counted, and each leaf that holds it gives up one reference.
 */
#include "library/client/resource/SkinnedLeaf.h"

#include "library/client/resource/SkinningData.h"
#include "library/xparser/Bone.h"
#include "library/xparser/SkinMesh.h"

namespace tavlin {

SkinnedLeaf::SkinnedLeaf(XP::SkinMesh* record)
    : mSkinInfo(record->mSkinInfo), mMesh(record->mMesh), mRecord(record) {}

SkinnedLeaf::~SkinnedLeaf() {
    SetSkinningData(nullptr);
}

std::unique_ptr<MeshIterator> SkinnedLeaf::CreateIterator() {
    return std::make_unique<MeshLeafIterator>(this);
}

void SkinnedLeaf::MapBone(XP::Bone* tree) {
    if (!mSkinInfo || !tree) return;
    const d3d::DWORD count = mSkinInfo->GetNumBones();
    // Bounded by both counts, since the skin information and the record's slots are separate
    // sources.
    for (d3d::DWORD i = 0; i < count && i < mRecord->mBoneSlots.size(); ++i) {
        const char* name = mSkinInfo->GetBoneName(i);
        if (XP::Bone* bone = tree->FindBone(name ? name : "")) mRecord->mBoneSlots[i] = &bone->mCombinedTransform;
    }
}

// Takes over one reference from the caller without adding its own, and releases the one held
// before. Null just drops the current data.
void SkinnedLeaf::SetSkinningData(SkinningData* data) {
    if (mSkinningData) mSkinningData->Release();
    mSkinningData = data;
}

const d3d::DWORD* SkinnedLeaf::GetAdjacency() const {
    // data() of an empty vector need not be null, so the empty case is answered explicitly.
    return mRecord->mAdjacency.empty() ? nullptr : mRecord->mAdjacency.data();
}

dx::D3DXMATRIX* SkinnedLeaf::GetBoneOffsetMatrix(unsigned bone) const {
    return bone < mRecord->mBoneOffsets.size() ? &mRecord->mBoneOffsets[bone] : nullptr;
}

const dx::D3DXMATRIX* SkinnedLeaf::GetBoneSlot(unsigned bone) const {
    // Null means either an index past the slots or a slot not bound yet.
    return bone < mRecord->mBoneSlots.size() ? mRecord->mBoneSlots[bone] : nullptr;
}

XP::SkinMesh* SkinnedLeaf::CloneRecord() const {
    return mRecord->Clone();
}

void SkinnedLeaf::ShareSkinningData(SkinnedLeaf& clone) const {
    // SetSkinningData adds no reference, so the clone's is added here first; a count of 1 becomes
    // 2.
    if (mSkinningData) mSkinningData->AddRef();
    clone.SetSkinningData(mSkinningData);
}

}  // namespace tavlin

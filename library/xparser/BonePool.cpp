#include "library/xparser/BonePool.h"

#include <algorithm>

#include "library/xparser/Bone.h"

namespace XP {

BonePool::BonePool(size_t initialCount) { Grow(initialCount); }

BonePool::~BonePool() {
    for (Bone* bone : mFree) delete bone;
}

BonePool& BonePool::Instance() {
    static BonePool pool(2000);
    return pool;
}

void BonePool::Grow(size_t count) {
    mTotal += count;
    // Room for every bone, so that taking them back never allocates; doubled, not stepped, so that
    // growing 50 at a time stays linear.
    if (mFree.capacity() < mTotal) mFree.reserve(std::max(mTotal, 2 * mFree.capacity()));
    for (size_t i = 0; i < count; ++i) mFree.push_back(new Bone);
}

Bone* BonePool::Acquire() {
    if (mFree.empty()) Grow(50);
    Bone* bone = mFree.back();
    mFree.pop_back();
    return bone;
}

void BonePool::Release(Bone* bone) {
    if (!bone) return;
    for (Bone*& child : bone->mChildren) {
        Release(child);
        child = nullptr;
    }
    bone->mChildren.clear();
    mFree.push_back(bone);
}

}  // namespace XP

#include <cstring>

#include "library/xparser/Bone.h"
#include "library/xparser/BonePool.h"
#include "library/xparser/Codecs.h"
#include "library/xparser/XContent.h"

namespace XP {

void FrameCodec::Decode(DecodeContext& context) {
    if (context.mIsReference) return;
    Bone* bone = BonePool::Instance().Acquire();
    bone->ResetFresh();
    bone->mName = GetDataName(context.mDataObject.Get());
    if (context.mParentBone) {
        context.mParentBone->mChildren.push_back(bone);
    } else if (context.mTarget) {
        context.mTarget->mRootBones.push_back(bone);
    }
    context.mParentBone = bone;
}

void MatrixCodec::Decode(DecodeContext& context) {
    if (!context.mParentBone) return;
    size_t size = 0;
    const void* bytes = GetDataBytes(context.mDataObject.Get(), &size);
    if (!bytes || size < sizeof(float) * 16) return;
    std::memcpy(&context.mParentBone->mLocalTransform.m[0][0], bytes, sizeof(float) * 16);
    context.mParentBone->mBindTransform = context.mParentBone->mLocalTransform;
}

}  // namespace XP

/*
 * Builds the bone tree: a frame object becomes a pooled bone, and a transform matrix object fills
 * the bone of the frame around it. FrameCodec leaves its bone in mParentBone of the context.
 * Children copy that context after Decode, so nested frames and matrices attach to this bone while
 * siblings keep the outer one.
 */
#include <cstring>

#include "library/common/Logger.h"
#include "library/xparser/Bone.h"
#include "library/xparser/BonePool.h"
#include "library/xparser/Codecs.h"
#include "library/xparser/XContent.h"
#include "platform/d3d/Finite.h"

namespace XP {

void FrameCodec::Decode(DecodeContext& context) {
    if (context.mIsReference) return;
    if (context.mBudget && !context.mBudget->Take(context.mBudget->framesLeft, 1, "frames")) return;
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
    float values[16];
    std::memcpy(values, bytes, sizeof values);
    // Checked in a local copy, so that a matrix with a NaN or infinity leaves the bone's
    // transforms as they were.
    if (!d3d::AllFinite(values, 16)) {
        TV_LOG_ERROR("transform of frame " << context.mParentBone->mName << " is not finite");
        return;
    }
    std::memcpy(&context.mParentBone->mLocalTransform.m[0][0], values, sizeof values);
    context.mParentBone->mBindTransform = context.mParentBone->mLocalTransform;
}

}  // namespace XP

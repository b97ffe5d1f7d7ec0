#include "library/client/resource/ResourceNode.h"

#include <utility>

#include "library/common/RefCounter.h"

namespace tavlin {

RefCounter* ResourceNode::TakeModel3d() { return std::exchange(mModel3d, nullptr); }

RefCounter* ResourceNode::TakeCameraModel() { return std::exchange(mCameraModel, nullptr); }

void ResourceNode::Clear() {
    mName.clear();
    mConfigContent.reset();
    mTextureNode.reset();
    Replace(mModel3d, nullptr);
    Replace(mCameraModel, nullptr);
    mModel2d.reset();
    mImageNode.reset();
    mSoundRecord.reset();
}

bool ResourceNode::IsEmpty() const {
    return mName.empty() && !mConfigContent && !mTextureNode && !mModel3d && !mCameraModel && !mModel2d &&
           !mImageNode && !mSoundRecord;
}

void ResourceNode::Replace(RefCounter*& slot, RefCounter* model) {
    RefCounter* old = std::exchange(slot, model);
    if (old && old != model) old->Release();
}

}  // namespace tavlin

#include "library/client/resource/ResourceNode.h"

#include <utility>

#include "library/common/RefCounter.h"

namespace tavlin {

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

void ResourceNode::Replace(RefCounter*& slot, RefCounter* model) {
    RefCounter* old = std::exchange(slot, model);
    if (old && old != model) old->Release();
}

}  // namespace tavlin

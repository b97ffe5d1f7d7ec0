/*
 * Empties a node for reuse, where the two plain model pointers need an explicit Release.
 */
#include "library/client/resource/ResourceNode.h"

#include <utility>

#include "library/client/resource/Model3d.h"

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

void ResourceNode::Replace(Model3d*& slot, Model3d* model) {
    Model3d* old = std::exchange(slot, model);
    // Setting the same model again keeps the slot's one reference.
    if (old && old != model) old->Release();
}

}  // namespace tavlin

/*
 * Keeps a figure's models as counted references and its textures as shared pointers. A reference
 * comes in with an Add call and is given back by Remove or the destructor, while Find just lends
 * the pointer.
 */
#include "library/client/resource/RoleModelSet.h"

#include <algorithm>

#include "library/client/resource/Model3d.h"

namespace tavlin {

RoleModelSet::~RoleModelSet() {
    // Carried models first, so that no carrier goes before the model it carries detaches.
    for (auto* list : {&mPropBones, &mCameras, &mAnimations, &mMeshes, &mBones}) {
        for (Model3d* model : *list) model->Release();
        list->clear();
    }
    mTextures.clear();
}

void RoleModelSet::SetTexture(const std::string& name, std::shared_ptr<TextureNode> texture) {
    mTextures[name] = std::move(texture);
}

std::shared_ptr<TextureNode> RoleModelSet::GetTexture(const std::string& name) const {
    auto it = mTextures.find(name);
    return it == mTextures.end() ? nullptr : it->second;
}

// The scan runs in arrival order, so of two models with one name the earlier is found.
Model3d* RoleModelSet::Find(const std::vector<Model3d*>& list, const std::string& name) {
    auto it = std::find_if(list.begin(), list.end(), [&](const Model3d* m) { return m->GetName() == name; });
    return it == list.end() ? nullptr : *it;
}

void RoleModelSet::Remove(std::vector<Model3d*>& list, const std::string& name) {
    auto it = std::find_if(list.begin(), list.end(), [&](const Model3d* m) { return m->GetName() == name; });
    if (it == list.end()) return;
    Model3d* model = *it;
    // Erased before it is released, so the list does not keep a pointer to a model that may be
    // gone.
    list.erase(it);
    model->Release();
}

}  // namespace tavlin

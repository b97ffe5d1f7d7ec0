/*
 * Keeps the scene's figures in a list of raw pointers that it owns: a figure is deleted when
 * removed or with the scene, and lookups only lend it out.
 */
#include "library/client/scene/Scene.h"

#include <algorithm>

#include "library/client/net/ItemInfo.h"
#include "library/client/scene/Role.h"
#include "library/common/Logger.h"

namespace tavlin {

Scene::Scene(int32_t id) : mId(id), mSequence(std::make_unique<AnimationSequence>()) {}

Scene::~Scene() {
    for (Role* role : mRoles) delete role;
}

void Scene::AddRole(Role* role) { mRoles.push_back(role); }

Role* Scene::GetRole(int32_t userId) const {
    auto found = std::find_if(mRoles.begin(), mRoles.end(), [&](const Role* role) { return role->mId == userId; });
    return found == mRoles.end() ? nullptr : *found;
}

void Scene::RemoveRole(Role* role) {
    mRoles.remove(role);
    delete role;
}

void Scene::DelRole(int32_t userId) {
    if (Role* role = GetRole(userId)) RemoveRole(role);
}

void Scene::SetBg(const ItemInfo& item) {
    if (mBgItem) {
        // Assigning into the existing object keeps its address, so a pointer got from GetBg stays
        // good across a change of background.
        TV_LOG_DEBUG("mBgItem has existed");
        *mBgItem = item;
    } else {
        mBgItem = std::make_unique<ItemInfo>(item);
    }
}

}  // namespace tavlin

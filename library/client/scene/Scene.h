/*
 * Declares the plain data a scene sprite is built over, with the figures owned through raw
 * pointers and the rest through unique_ptr.
 */
#pragma once

#include <cstdint>
#include <list>
#include <memory>

#include "library/client/net/ItemInfo.h"
#include "library/client/scene/AnimationSequence.h"

namespace tavlin {

class Role;

// What a scene shows: its figures, a background item and the animations to play.
class Scene {
public:
    explicit Scene(int32_t id = 0);
    ~Scene();
    // A copy would hold the same role pointers, and both destructors would delete them.
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    // Takes ownership.
    void AddRole(Role* role);
    // The figure added earliest of those still present; null for an empty scene.
    Role* GetFirstRole() const { return mRoles.empty() ? nullptr : mRoles.front(); }
    Role* GetRole(int32_t userId) const;
    void RemoveRole(Role* role);
    void DelRole(int32_t userId);
    const std::list<Role*>& GetRoles() const { return mRoles; }

    void SetBg(const ItemInfo& item);
    // Lent, and null before SetBg or after ClearBg.
    ItemInfo* GetBg() const { return mBgItem.get(); }
    void ClearBg() { mBgItem.reset(); }
    AnimationSequence* GetSequence() const { return mSequence.get(); }

    int32_t mId;

private:
    std::list<Role*> mRoles;
    std::unique_ptr<ItemInfo> mBgItem;
    std::unique_ptr<AnimationSequence> mSequence;
};

}  // namespace tavlin

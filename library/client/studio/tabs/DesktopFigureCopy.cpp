/*
 * Makes a separate Role from the one behind the default desktop sprite, then empties its animation
 * list id by id before ownership goes to the caller.
 */
#include "library/client/studio/tabs/DesktopFigureCopy.h"

#include <cstdint>
#include <vector>

#include "library/client/desktop/DesktopLogic.h"
#include "library/client/scene/Role.h"
#include "library/client/scene/RoleSprite.h"
#include "library/common/Logger.h"

namespace tavlin {

std::unique_ptr<Role> CopyDesktopRole() {
    RoleSprite* sprite = DesktopLogic::Instance()->GetDefaultRoleSprite();
    if (!sprite) {
        TV_LOG_ERROR("roleSprite is null ");
        return nullptr;
    }
    if (!sprite->GetRole()) {
        TV_LOG_ERROR("role is null ");
        return nullptr;
    }
    auto copy = std::make_unique<Role>(*sprite->GetRole());
    // The ids are gathered first, so that deleting does not disturb the list being walked.
    std::vector<int32_t> animations;
    copy->GetAnimationIds(animations);
    for (int32_t id : animations) copy->DelAnimation(id);
    return copy;
}

}  // namespace tavlin

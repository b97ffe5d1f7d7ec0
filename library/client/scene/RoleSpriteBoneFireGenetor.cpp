/*
 * Gives the emission point of a particle system from a posed skeleton: it looks up one named bone
 * of the scene's first figure and splits that bone's combined matrix.
 */
#include "library/client/scene/RoleSpriteBoneFireGenetor.h"

#include "library/client/scene/RoleSprite.h"
#include "library/client/scene/SceneSprite.h"
#include "library/common/Logger.h"
#include "library/xparser/Bone.h"
#include "platform/dx/Math.h"

namespace tavlin {

bool RoleSpriteBoneFireGenetor::GetFirePostion(SceneSprite* scene, dx::D3DXVECTOR3* position,
                                               dx::D3DXQUATERNION* rotation) {
    RoleSprite* role = scene ? scene->GetFirstRoleSprite() : nullptr;
    if (!role) {
        TV_LOG_ERROR("rs is null ");
        return false;
    }
    const XP::Bone* bone = role->FindBone(mBoneName);
    if (!position) {
        TV_LOG_ERROR("position is null ");
        return false;
    }
    if (!rotation) {
        TV_LOG_ERROR("quaternion is null ");
        return false;
    }
    if (!bone) {
        TV_LOG_ERROR("bone is null ");
        return false;
    }
    dx::D3DXVECTOR3 scale;
    // The decomposition yields scale, rotation and translation together; the scale is received
    // only to complete the call and then dropped.
    dx::D3DXMatrixDecompose(&scale, rotation, position, &bone->mCombinedTransform);
    return true;
}

}  // namespace tavlin

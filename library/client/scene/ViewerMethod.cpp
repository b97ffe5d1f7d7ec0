/*
 * Helpers the viewers share for measuring a scene and building its camera: head bone position,
 * target size, viewport, off-centre frustum and usable defaults for sizes and distances.
 * CheckSprite works on a viewer instead, setting its look-at height from the body card of the
 * scene's first role.
 */
#include "library/client/scene/ViewerMethod.h"

#include <optional>

#include "library/client/render/RenderWrapper.h"
#include "library/client/scene/PicAnimSprite.h"
#include "library/client/scene/Role.h"
#include "library/client/scene/RoleSprite.h"
#include "library/client/scene/SceneSprite.h"
#include "library/client/scene/StaticViewer.h"
#include "library/common/ClientOptions.h"
#include "library/common/ConfigInstance.h"
#include "library/common/IniConfig.h"
#include "library/common/Logger.h"
#include "library/common/UserInfo.h"
#include "library/xparser/Bone.h"
#include "platform/dx/Math.h"

namespace tavlin {

namespace {

constexpr float kFallbackDistance = 500.0f;

}  // namespace

namespace ViewerMethod {

std::optional<dx::D3DXVECTOR3> FindHeadBone(RoleSprite* role) {
    XP::Bone* bone = role->FindBone("Head_Center");
    if (!bone) bone = role->FindBone("Bip01_Head");
    if (!bone) return std::nullopt;
    return Translation(bone->mCombinedTransform);
}

dx::D3DXVECTOR3 GetHeadBone(RoleSprite* role) {
    // Returning before the lookup keeps a role that is still loading from logging an error on
    // every call.
    if (role->IsLoading()) return {0, 0, 0};
    const std::optional<dx::D3DXVECTOR3> head = FindHeadBone(role);
    if (!head) TV_LOG_ERROR("bone is null");
    return head.value_or(dx::D3DXVECTOR3{0, 0, 0});
}

dx::D3DXVECTOR2 GetTargetSize(SceneSprite* scene) {
    RenderWrapper* target = scene->GetRenderWrapper();
    if (!target) return {0, 0};
    const d3d::RECT rect = target->GetRenderRect();
    return {static_cast<float>(rect.right - rect.left), static_cast<float>(rect.bottom - rect.top)};
}

d3d::D3DVIEWPORT9 RectToViewport(const d3d::RECT& rect) {
    d3d::D3DVIEWPORT9 viewport;
    viewport.X = static_cast<d3d::DWORD>(rect.left);
    viewport.Y = static_cast<d3d::DWORD>(rect.top);
    viewport.Width = static_cast<d3d::DWORD>(rect.right - rect.left);
    viewport.Height = static_cast<d3d::DWORD>(rect.bottom - rect.top);
    viewport.MinZ = 0.0f;
    viewport.MaxZ = 1.0f;
    return viewport;
}

bool BuildOffCenterProjection(float l, float r, float b, float t, float d, dx::D3DXMATRIX& out) {
    // Direct3D wants the frustum's sides on the near plane, so the rectangle is shrunk by similar
    // triangles. With a near plane of 10 and a distance of 500, k is 0.02 and a right side of 250
    // becomes 5.
    const float k = gClientConst.Z_NEAR_VIEW / UsableDistance(d);
    return dx::D3DXMatrixPerspectiveOffCenterLH(&out, l * k, r * k, b * k, t * k, gClientConst.Z_NEAR_VIEW,
                                                gClientConst.Z_FAR_VIEW) != nullptr;
}

void VisitRoleBound(RoleSprite* role, CheckBoundPred& finder) { role->VisitBound(finder); }

void VisitPictureBound(PicAnimSprite* picture, CheckBoundPred& finder) { picture->VisitBound(finder); }

dx::D3DXVECTOR2 UsableSize(const dx::D3DXVECTOR2& size) {
    // Both sides are replaced together: 800 by 0 becomes the full default size, not 800 by the
    // default height.
    if (size.x > 0.0f && size.y > 0.0f) return size;
    return {static_cast<float>(gClientConst.DEF_BITMAP_WIDTH), static_cast<float>(gClientConst.DEF_BITMAP_HEIGTH)};
}

float UsableDistance(float distance) {
    if (distance > 0.0f) return distance;
    // The option itself may be zero or negative, so the fixed distance is the last resort that
    // keeps divisors above zero.
    return gClientConst.VIEW_POINT_DISTANCE > 0.0f ? gClientConst.VIEW_POINT_DISTANCE : kFallbackDistance;
}

// D3DX matrices multiply row vectors, which puts the translation in the fourth row.
dx::D3DXVECTOR3 Translation(const dx::D3DXMATRIX& m) { return {m.m[3][0], m.m[3][1], m.m[3][2]}; }

}  // namespace ViewerMethod

namespace ViewerVisitor {

void CheckSprite(StaticViewer* viewer, SceneSprite* scene) {
    RoleSprite* role = scene->GetFirstRoleSprite();
    if (!role) {
        TV_LOG_ERROR("rs is null");
        return;
    }
    const float offset = gSysCfg->GetFloat(gClientConst.CONST_SEC, "DEFAULT_ROLE_OFFSET_Y", 17.0f);
    const bool defaultBody = UserInfo::GetInstance().IsDefaultBodyCard(role->GetRole()->GetBodycardId());
    // Counted from BASE_AT and not from the current mAt.y, so repeated calls do not add the offset
    // again. With a base of 0 and an offset of 17 the target stays 17 for a default body and 0 for
    // another.
    const float target = gClientConst.BASE_AT.y + (defaultBody ? offset : 0.0f);
    // Resetting only on a change keeps the first-frame set-up from running again each time this is
    // called.
    if (viewer->mAt.y != target) {
        viewer->mAt.y = target;
        viewer->Reset();
    }
}

}  // namespace ViewerVisitor

}  // namespace tavlin

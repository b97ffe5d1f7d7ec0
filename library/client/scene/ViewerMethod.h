#pragma once

#include <optional>

#include "platform/d3d/Types.h"
#include "platform/dx/Matrix.h"
#include "platform/dx/Vector.h"

namespace tavlin {

class CheckBoundPred;
class PicAnimSprite;
class RoleSprite;
class SceneSprite;
class StaticViewer;

namespace ViewerMethod {

// The model-space position of "Head_Center" (else "Bip01_Head"); zero while loading or without one.
dx::D3DXVECTOR3 GetHeadBone(RoleSprite* role);
// The same, none without either bone, without a log line.
std::optional<dx::D3DXVECTOR3> FindHeadBone(RoleSprite* role);
// Width and height of the scene's render rectangle; zero without a target.
dx::D3DXVECTOR2 GetTargetSize(SceneSprite* scene);
d3d::D3DVIEWPORT9 RectToViewport(const d3d::RECT& rect);
// The frustum that shows the rectangle l..r by b..t at the distance d.
bool BuildOffCenterProjection(float l, float r, float b, float t, float d, dx::D3DXMATRIX& out);
void VisitRoleBound(RoleSprite* role, CheckBoundPred& finder);
void VisitPictureBound(PicAnimSprite* picture, CheckBoundPred& finder);
// A size with a zero side becomes the default target size, so that no projection divides by zero.
dx::D3DXVECTOR2 UsableSize(const dx::D3DXVECTOR2& size);
// A distance that is not positive becomes the option's look distance (500 when that is not either).
float UsableDistance(float distance);
// The translation row of a matrix.
dx::D3DXVECTOR3 Translation(const dx::D3DXMATRIX& m);

}  // namespace ViewerMethod

namespace ViewerVisitor {

// Raises the look-at point by "DEFAULT_ROLE_OFFSET_Y" for a default body card; resets the viewer
// when the height changed, so the same frame's set-up uses it.
void CheckSprite(StaticViewer* viewer, SceneSprite* scene);

}  // namespace ViewerVisitor

}  // namespace tavlin

/*
 * Gathers boxes around points handed over one at a time. The finders' call operators take a point
 * as it is, projected to the screen or shifted to a role's bound, and widen min and max with it.
 * GetMin and GetMax round the stored values in place, so they belong after the last point.
 */
#include "library/client/scene/BoundFinders.h"

#include <cfloat>
#include <cmath>

#include "platform/dx/Math.h"

namespace tavlin {

void CheckMaxMinBound::ResetBound() {
    min = {FLT_MAX, FLT_MAX, FLT_MAX};
    max = {-FLT_MAX, -FLT_MAX, -FLT_MAX};
}

const dx::D3DXVECTOR3& CheckMaxMinBound::GetMin() {
    // An untouched axis still holds FLT_MAX, which the half-range test catches; a lowest value of
    // 3.7 becomes 3, and -3.2 becomes -4.
    for (float* v : {&min.x, &min.y, &min.z}) *v = *v > FLT_MAX / 2 ? 0.0f : std::floor(*v);
    return min;
}

const dx::D3DXVECTOR3& CheckMaxMinBound::GetMax() {
    for (float* v : {&max.x, &max.y, &max.z}) *v = *v < -FLT_MAX / 2 ? 1.0f : std::ceil(*v);
    return max;
}

void CheckMaxMinBound::TakeXY(float x, float y) {
    // Separate tests, not else branches, because the first point has to set both min and max.
    if (x < min.x) min.x = x;
    if (y < min.y) min.y = y;
    if (x > max.x) max.x = x;
    if (y > max.y) max.y = y;
}

void FindCenterBound::operator()(const dx::D3DXVECTOR3* point) {
    TakeXY(point->x, point->y);
    if (point->z < min.z) min.z = point->z;
    if (point->z > max.z) max.z = point->z;
}

void FindMinMaxProjectionPoint::Setup(const d3d::D3DVIEWPORT9& viewport, const dx::D3DXMATRIX& projection,
                                      const dx::D3DXMATRIX& view, const dx::D3DXMATRIX& world) {
    mViewport = viewport;
    dx::D3DXMATRIX worldView;
    dx::D3DXMatrixMultiply(&worldView, &world, &view);
    dx::D3DXMatrixMultiply(&mTransform, &worldView, &projection);
    ResetBound();
}

dx::D3DXVECTOR3 FindMinMaxProjectionPoint::Project(const dx::D3DXVECTOR3& point) const {
    dx::D3DXVECTOR4 v;
    dx::D3DXVec3Transform(&v, &point, &mTransform);
    if (v.w == 0.0f) return {0, 0, 0};
    const float x = v.x / v.w;
    const float y = v.y / v.w;
    // From -1..1 to pixels, with y turned over: on an 800 by 600 viewport at the origin, x = y =
    // 0.5 gives 600 and 150.
    return {(x + 1.0f) * static_cast<float>(mViewport.Width) * 0.5f + static_cast<float>(mViewport.X),
            (1.0f - y) * static_cast<float>(mViewport.Height) * 0.5f + static_cast<float>(mViewport.Y), v.z / v.w};
}

void FindMinMaxProjectionPoint::operator()(const dx::D3DXVECTOR3* point) {
    const dx::D3DXVECTOR3 p = Project(*point);
    TakeXY(p.x, p.y);
}

void FindPictBound::operator()(const dx::D3DXVECTOR3* point) {
    const float x = static_cast<float>(mRoleBound.left + mRoleBound.right) * 0.5f + point->x;
    const float y = point->y + static_cast<float>(mAnchorTop ? mRoleBound.top : mRoleBound.bottom);
    TakeXY(x, y);
}

}  // namespace tavlin

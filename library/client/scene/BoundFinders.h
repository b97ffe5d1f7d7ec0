#pragma once

#include "library/client/resource/CheckBoundPred.h"
#include "platform/d3d/Types.h"
#include "platform/dx/Matrix.h"
#include "platform/dx/Vector.h"

namespace tavlin {

// The per-axis lowest and highest point seen. An axis that received no point reads 0 to 1.
class CheckMaxMinBound {
public:
    CheckMaxMinBound() { ResetBound(); }
    // Each component floored (0 for an axis without points); the stored values take the result.
    const dx::D3DXVECTOR3& GetMin();
    // Each component raised to the next integer (1 for an axis without points); stored likewise.
    const dx::D3DXVECTOR3& GetMax();

    dx::D3DXVECTOR3 min;
    dx::D3DXVECTOR3 max;

protected:
    void ResetBound();
    // Lowers min and raises max in x and y.
    void TakeXY(float x, float y);
};

// The centre of the points' box, on the raw values.
class FindCenterBound : public CheckMaxMinBound, public CheckBoundPred {
public:
    void operator()(const dx::D3DXVECTOR3* point) override;
    dx::D3DXVECTOR3 GetCenter() const { return (min + max) * 0.5f; }
};

// The screen box of the points through a viewport and world × view × projection.
class FindMinMaxProjectionPoint : public CheckMaxMinBound, public CheckBoundPred {
public:
    void Setup(const d3d::D3DVIEWPORT9& viewport, const dx::D3DXMATRIX& projection, const dx::D3DXMATRIX& view,
               const dx::D3DXMATRIX& world);
    // Screen x and y, and the depth.
    dx::D3DXVECTOR3 Project(const dx::D3DXVECTOR3& point) const;
    void operator()(const dx::D3DXVECTOR3* point) override;

private:
    d3d::D3DVIEWPORT9 mViewport;
    dx::D3DXMATRIX mTransform;
};

// The screen box of a picture placed at a role: centred on the role's bound, at its top (anchor) or
// bottom.
class FindPictBound : public CheckMaxMinBound, public CheckBoundPred {
public:
    FindPictBound(bool anchorTop, const d3d::RECT& roleBound) : mAnchorTop(anchorTop), mRoleBound(roleBound) {}
    void operator()(const dx::D3DXVECTOR3* point) override;

private:
    bool mAnchorTop;
    d3d::RECT mRoleBound;
};

}  // namespace tavlin

#pragma once

#include "platform/d3d/Types.h"

namespace dx {

// A 4x4 matrix for row vectors (v' = v x M), rows first.
struct D3DXMATRIX : d3d::D3DMATRIX {
    D3DXMATRIX() : d3d::D3DMATRIX{} {}
    D3DXMATRIX(const d3d::D3DMATRIX& m) : d3d::D3DMATRIX(m) {}  // NOLINT: implicit like the original
    D3DXMATRIX(float m11, float m12, float m13, float m14, float m21, float m22, float m23, float m24, float m31,
               float m32, float m33, float m34, float m41, float m42, float m43, float m44);
    float& operator()(int row, int col) { return m[row][col]; }
    float operator()(int row, int col) const { return m[row][col]; }
    D3DXMATRIX operator*(const D3DXMATRIX& o) const;
    D3DXMATRIX& operator*=(const D3DXMATRIX& o) { return *this = *this * o; }
    bool operator==(const D3DXMATRIX& o) const;
};

}  // namespace dx

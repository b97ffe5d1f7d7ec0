#pragma once

#include "platform/dx/mesh/Mesh.h"

namespace dx {

// A sphere round the origin, poles on the z axis, as a mesh of D3DFVF_XYZ | D3DFVF_NORMAL vertices with
// outward normals and clockwise (front) faces seen from outside, all of attribute 0. Adjacency is not
// supported and must be null. Fails with D3DERR_INVALIDCALL for a radius <= 0, fewer than 3 slices or
// fewer than 2 stacks.
HRESULT D3DXCreateSphere(d3d::IDirect3DDevice9* device, float radius, d3d::UINT slices, d3d::UINT stacks,
                         ID3DXMesh** mesh, ID3DXBuffer** adjacency);

}  // namespace dx

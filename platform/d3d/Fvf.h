#pragma once

#include "platform/d3d/Types.h"

namespace d3d {

// Byte offsets of the parts of a vertex described by a flexible vertex format; -1 for a missing part.
struct VertexLayout {
    UINT stride = 0;
    bool pretransformed = false;  // XYZRHW: x, y in pixels, z, 1/w
    int blendWeights = 0;         // floats after the position
    int blendIndices = -1;        // offset of four byte indices (LASTBETA_UBYTE4)
    int normal = -1;
    int pointSize = -1;
    int diffuse = -1;
    int specular = -1;
    int texCount = 0;
    int tex[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
    int texFloats[8] = {};        // coordinates per set
};

VertexLayout DecodeFvf(DWORD fvf);
// Size of one vertex of the format in bytes.
UINT D3DXGetFVFVertexSize(DWORD fvf);

}  // namespace d3d

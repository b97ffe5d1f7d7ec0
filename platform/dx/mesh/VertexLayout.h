#pragma once

#include <cstdint>

#include "platform/d3d/Types.h"

// Where each part of a vertex of a mesh's flexible vertex format lies (read from d3d::DecodeFvf).
namespace dx {

struct VertexLayout {
    uint32_t stride = 0;
    uint32_t position = 0;      // always 0: three floats
    uint32_t weightCount = 0;   // blend weights after the position (floats)
    bool packedIndices = false; // a UBYTE4 of palette indices after the weights
    uint32_t indices = 0;
    int32_t normal = -1;        // offsets; -1 when absent
    int32_t diffuse = -1;
    int32_t specular = -1;
    uint32_t texSets = 0;
    uint32_t tex[8] = {};
    uint32_t texSize[8] = {};   // floats per set

    bool Valid() const { return stride != 0; }
};

// A format without an XYZ-family position gives an invalid layout.
VertexLayout LayoutOf(d3d::DWORD fvf);

// The position part of a format with the given blend betas (0 to 5) and, when indexed, UBYTE4 indices last.
d3d::DWORD BlendPositionFvf(uint32_t betas, bool indexed);

}  // namespace dx

/*
 * Finds where each part of a vertex lies from its flexible vertex format code, and builds the
 * position bits of such a code from a number of betas.
 */
#include "platform/dx/mesh/VertexLayout.h"

#include "platform/d3d/Fvf.h"

namespace dx {

using d3d::DWORD;

VertexLayout LayoutOf(DWORD fvf) {
    const DWORD position = fvf & d3d::D3DFVF_POSITION_MASK;
    const bool blendPosition =
        position == d3d::D3DFVF_XYZ || (position >= d3d::D3DFVF_XYZB1 && position <= d3d::D3DFVF_XYZB5);
    const DWORD texSets = (fvf & d3d::D3DFVF_TEXCOUNT_MASK) >> d3d::D3DFVF_TEXCOUNT_SHIFT;
    // The default layout has stride 0, so Valid() is false. The limit of 8 also keeps the loop
    // below inside tex and texSize.
    if (!blendPosition || texSets > 8) return {};
    const d3d::VertexLayout decoded = d3d::DecodeFvf(fvf);
    VertexLayout layout;
    layout.stride = decoded.stride;
    layout.weightCount = static_cast<uint32_t>(decoded.blendWeights);
    layout.packedIndices = decoded.blendIndices >= 0;
    layout.indices = layout.packedIndices ? static_cast<uint32_t>(decoded.blendIndices) : 0;
    layout.normal = decoded.normal;
    layout.diffuse = decoded.diffuse;
    layout.specular = decoded.specular;
    layout.texSets = texSets;
    for (uint32_t set = 0; set < texSets; ++set) {
        layout.tex[set] = static_cast<uint32_t>(decoded.tex[set]);
        layout.texSize[set] = static_cast<uint32_t>(decoded.texFloats[set]);
    }
    return layout;
}

DWORD BlendPositionFvf(uint32_t betas, bool indexed) {
    if (betas == 0) return d3d::D3DFVF_XYZ;
    // XYZRHW lies between XYZ and XYZB1, hence the extra 1: one beta gives 2 + 2 * 2 = 6, which is
    // XYZB1.
    return (d3d::D3DFVF_XYZ + 2 * (betas + 1)) | (indexed ? d3d::D3DFVF_LASTBETA_UBYTE4 : 0);
}

}  // namespace dx

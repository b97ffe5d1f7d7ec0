#include "platform/dx/mesh/VertexLayout.h"

namespace dx {

using d3d::DWORD;

VertexLayout LayoutOf(DWORD fvf) {
    VertexLayout layout;
    const DWORD position = fvf & d3d::D3DFVF_POSITION_MASK;
    uint32_t betas = 0;
    switch (position) {
        case d3d::D3DFVF_XYZ: break;
        case d3d::D3DFVF_XYZB1: betas = 1; break;
        case d3d::D3DFVF_XYZB2: betas = 2; break;
        case d3d::D3DFVF_XYZB3: betas = 3; break;
        case d3d::D3DFVF_XYZB4: betas = 4; break;
        case d3d::D3DFVF_XYZB5: betas = 5; break;
        default: return layout;
    }
    uint32_t offset = 12;
    layout.packedIndices = betas > 0 && (fvf & (d3d::D3DFVF_LASTBETA_UBYTE4 | d3d::D3DFVF_LASTBETA_D3DCOLOR));
    layout.weightCount = layout.packedIndices ? betas - 1 : betas;
    offset += 4 * layout.weightCount;
    if (layout.packedIndices) {
        layout.indices = offset;
        offset += 4;
    }
    if (fvf & d3d::D3DFVF_NORMAL) {
        layout.normal = static_cast<int32_t>(offset);
        offset += 12;
    }
    if (fvf & d3d::D3DFVF_PSIZE) offset += 4;
    if (fvf & d3d::D3DFVF_DIFFUSE) {
        layout.diffuse = static_cast<int32_t>(offset);
        offset += 4;
    }
    if (fvf & d3d::D3DFVF_SPECULAR) {
        layout.specular = static_cast<int32_t>(offset);
        offset += 4;
    }
    layout.texSets = (fvf & d3d::D3DFVF_TEXCOUNT_MASK) >> d3d::D3DFVF_TEXCOUNT_SHIFT;
    if (layout.texSets > 8) return VertexLayout{};
    for (uint32_t set = 0; set < layout.texSets; ++set) {
        static constexpr uint32_t kFloats[4] = {2, 3, 4, 1};
        layout.tex[set] = offset;
        layout.texSize[set] = kFloats[(fvf >> (16 + 2 * set)) & 3];
        offset += 4 * layout.texSize[set];
    }
    layout.stride = offset;
    return layout;
}

DWORD BlendPositionFvf(uint32_t betas, bool indexed) {
    if (betas == 0) return d3d::D3DFVF_XYZ;
    return (d3d::D3DFVF_XYZ + 2 * (betas + 1)) | (indexed ? d3d::D3DFVF_LASTBETA_UBYTE4 : 0);
}

}  // namespace dx

/*
 * Turns the bits of a flexible vertex format into byte offsets by walking the parts in their fixed
 * memory order and adding up their sizes. The vertex size is the final sum, so both functions
 * agree on it.
 */
#include "platform/d3d/Fvf.h"

namespace d3d {

VertexLayout DecodeFvf(DWORD fvf) {
    VertexLayout layout;
    int offset = 0;
    const DWORD position = fvf & D3DFVF_POSITION_MASK;
    if (position == D3DFVF_XYZRHW) {
        layout.pretransformed = true;
        offset = 16;
    } else if (position == D3DFVF_XYZW) {
        offset = 16;
    } else if (position >= D3DFVF_XYZ && position <= D3DFVF_XYZB5) {
        // The blended positions are two apart, starting two above XYZRHW: XYZB1 gives 1, XYZB5
        // gives 5.
        const int betas = position == D3DFVF_XYZ ? 0 : static_cast<int>(position - D3DFVF_XYZRHW) / 2;
        offset = 12;
        layout.blendWeights = betas;
        // The last beta then holds packed indices: four betas leave three weights, with the
        // indices at byte 24.
        if (betas > 0 && (fvf & (D3DFVF_LASTBETA_UBYTE4 | D3DFVF_LASTBETA_D3DCOLOR))) {
            layout.blendWeights = betas - 1;
            layout.blendIndices = 12 + 4 * (betas - 1);
        }
        offset += 4 * betas;
    }
    if (fvf & D3DFVF_NORMAL) {
        layout.normal = offset;
        offset += 12;
    }
    if (fvf & D3DFVF_PSIZE) {
        layout.pointSize = offset;
        offset += 4;
    }
    if (fvf & D3DFVF_DIFFUSE) {
        layout.diffuse = offset;
        offset += 4;
    }
    if (fvf & D3DFVF_SPECULAR) {
        layout.specular = offset;
        offset += 4;
    }
    layout.texCount = static_cast<int>((fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT);
    // The arrays of the layout hold eight sets, while the count field can say more.
    if (layout.texCount > 8) layout.texCount = 8;
    for (int i = 0; i < layout.texCount; ++i) {
        static constexpr int kFloats[4] = {2, 3, 4, 1};  // by the two size bits of the set
        layout.tex[i] = offset;
        layout.texFloats[i] = kFloats[(fvf >> (16 + 2 * i)) & 3];
        offset += 4 * layout.texFloats[i];
    }
    layout.stride = static_cast<UINT>(offset);
    return layout;
}

UINT D3DXGetFVFVertexSize(DWORD fvf) { return DecodeFvf(fvf).stride; }

}  // namespace d3d

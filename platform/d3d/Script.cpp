/*
 * Holds the one DeviceScript that decides how the software device answers, and builds its default
 * caps. Script() hands out a reference to that single object, so a change made through it is seen
 * by later readers, LogCall among them.
 */
#include "platform/d3d/Script.h"

namespace d3d {

D3DCAPS9 SoftwareCaps() {
    D3DCAPS9 caps;
    caps.DeviceType = D3DDEVTYPE_HAL;
    caps.DevCaps = D3DDEVCAPS_HWTRANSFORMANDLIGHT;
    caps.DevCaps2 = D3DDEVCAPS2_CAN_STRETCHRECT_FROM_TEXTURES;
    caps.PrimitiveMiscCaps = D3DPMISCCAPS_SEPARATEALPHABLEND;
    caps.SrcBlendCaps = D3DPBLENDCAPS_BLENDFACTOR | 0x1FFF;
    caps.DestBlendCaps = D3DPBLENDCAPS_BLENDFACTOR | 0x1FFF;
    caps.ZCmpCaps = 0xFF;
    caps.AlphaCmpCaps = 0xFF;
    caps.TextureFilterCaps = D3DPTFILTERCAPS_MINFPOINT | D3DPTFILTERCAPS_MINFLINEAR | D3DPTFILTERCAPS_MAGFPOINT |
                             D3DPTFILTERCAPS_MAGFLINEAR;
    caps.StretchRectFilterCaps = D3DPTFILTERCAPS_MINFPOINT | D3DPTFILTERCAPS_MINFLINEAR |
                                 D3DPTFILTERCAPS_MAGFPOINT | D3DPTFILTERCAPS_MAGFLINEAR;
    caps.MaxTextureWidth = 4096;
    caps.MaxTextureHeight = 4096;
    caps.MaxTextureBlendStages = 8;
    caps.MaxSimultaneousTextures = 8;
    caps.MaxActiveLights = 8;
    caps.MaxVertexBlendMatrices = 4;
    caps.MaxVertexBlendMatrixIndex = 255;
    caps.MaxPointSize = 256.0f;
    caps.MaxPrimitiveCount = 0xFFFFFF;
    caps.MaxVertexIndex = 0xFFFFFF;
    caps.MaxStreams = 1;
    caps.MaxStreamStride = 255;
    caps.NumSimultaneousRTs = 1;
    return caps;
}

DeviceScript& Script() {
    // Built on first use, so static initialisers in other files can call this whatever their
    // order.
    static DeviceScript script;
    return script;
}

// Assigns over the same object: references from Script() stay valid, while the log and queued
// results are replaced.
void ResetScript() { Script() = DeviceScript(); }

void LogCall(const std::string& call) {
    if (Script().logCalls) Script().callLog.push_back(call);
}

}  // namespace d3d

#pragma once

#include <cstdint>
#include <vector>

#include "library/client/render/ParticleBase.h"
#include "platform/d3d/Device.h"

namespace tavlin {

class RenderStateChanger;

struct ParticleVertex {
    static constexpr d3d::DWORD FVF = d3d::D3DFVF_XYZ | d3d::D3DFVF_DIFFUSE | d3d::D3DFVF_TEX1;
    float x, y, z;
    d3d::D3DCOLOR diffuse;
    float u, v;
};
static_assert(sizeof(ParticleVertex) == 24);

// Draws particles as a ribbon of quads joining consecutive pairs, through one default-pool vertex
// buffer and one 16-bit index buffer refilled on every draw. Made with the device, deleted before a
// reset. Main thread only.
class ParticleRender {
public:
    static constexpr d3d::UINT kVertexCount = 3000;

    ParticleRender();
    ~ParticleRender() = default;
    ParticleRender(const ParticleRender&) = delete;
    ParticleRender& operator=(const ParticleRender&) = delete;

    // Batches of at most a quarter of the vertex buffer; a batch's unpaired last particle and batches of
    // fewer than 3 particles are left out. 0, or the result of the failed device call. Every state it
    // sets has its earlier value afterwards.
    d3d::HRESULT RenderQuad(const std::vector<ParticleBase*>& particles);

private:
    d3d::HRESULT DrawBatches(const std::vector<ParticleBase*>& particles);
    // Fills the buffers with one batch; false (logged) when a buffer could not be locked.
    bool FillBatch(const std::vector<ParticleBase*>& particles, size_t first, d3d::UINT count,
                   d3d::UINT vbSize);
    d3d::HRESULT DrawBatch(d3d::UINT vertices);
    d3d::HRESULT SetState();

    RenderStateChanger* mStateChanger = nullptr;
    d3d::ComPtr<d3d::IDirect3DVertexBuffer9> mRenderVB;
    d3d::ComPtr<d3d::IDirect3DIndexBuffer9> mIndexBuffer;
};

}  // namespace tavlin

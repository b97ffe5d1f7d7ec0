#pragma once

#include <array>

#include "platform/d3d/Device.h"
#include "platform/dx/Vector.h"

namespace tavlin {

// A point-sprite vertex: position and diffuse colour.
struct MYVERTEX {
    float x, y, z;
    d3d::DWORD diffuse;
    static constexpr d3d::DWORD FVF = d3d::D3DFVF_XYZ | d3d::D3DFVF_DIFFUSE;
};
static_assert(sizeof(MYVERTEX) == 16);

// A fixed cloud of coloured points, placed at random, drawn as point sprites with the engine's
// device. Positions and colours are drawn from rand() once, by Init.
class CPSystem {
public:
    static constexpr int PARTICLE_COUNT = 100;

    struct Particle {
        dx::D3DXVECTOR3 position;
        dx::D3DXVECTOR3 vector;
        float scalar;
        dx::D3DXCOLOR colour;
    };
    static_assert(sizeof(Particle) == 11 * sizeof(float));

    CPSystem();
    ~CPSystem();  // the buffer, then the device
    CPSystem(const CPSystem&) = delete;
    CPSystem& operator=(const CPSystem&) = delete;

    // Takes the engine's device, makes the vertex buffer and places the points; the failing
    // result when the buffer cannot be made.
    d3d::HRESULT Init();
    // Draws a third of the points (33 of 100).
    void Render();
    void EnterPSprite();
    void ExitPSprite();

    const std::array<Particle, PARTICLE_COUNT>& GetParticles() const { return mParticles; }

private:
    d3d::ComPtr<d3d::IDirect3DDevice9> m_pD3DDev;
    d3d::ComPtr<d3d::IDirect3DVertexBuffer9> m_pD3DVBuffer;
    std::array<Particle, PARTICLE_COUNT> mParticles{};
};

}  // namespace tavlin

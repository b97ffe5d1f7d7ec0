/*
 * Scatters coloured points in a cube and draws them as Direct3D 9 point sprites. Init, run by the
 * constructor, takes the device, creates a dynamic vertex buffer and fills the particles. Render
 * copies the particles into that buffer and draws between EnterPSprite and ExitPSprite, which
 * switch the render states. If the device or the buffer is missing, Render does nothing.
 */
#include "library/client/scene/PointSpriteSystem.h"

#include <bit>
#include <cstdlib>

#include "library/client/resource/DxLog.h"
#include "library/common/Helper.h"

namespace tavlin {

namespace {

using d3d::HRESULT;

// The bits of a float, for render states that take one.
d3d::DWORD FTOD(float f) { return std::bit_cast<d3d::DWORD>(f); }

// From 0 to 0.9999 in steps of 0.0001.
float RandomStep() { return static_cast<float>(std::rand() % 10000) * 0.0001f; }

// Logs and carries on, so one failed call does not end the frame.
void Checked(HRESULT hr, const char* callText) {
    if (d3d::FAILED(hr)) TV_LOG_DX_FAIL(hr, callText);
}

// The text is the call as it should appear in the log if setting the state fails.
struct StateRow {
    d3d::D3DRENDERSTATETYPE state;
    d3d::DWORD value;
    const char* text;
};

// Lighting is off so that the vertex colour is used as it is. With A and B at 0 and C at 1, the
// size on screen is viewport height * size / distance: a viewport 600 high and a distance of 100
// give 600 * 12 / 100 = 72 pixels. The minimum of 1 keeps distant points visible.
const StateRow kEnterStates[] = {
    {d3d::D3DRS_LIGHTING, d3d::FALSE, "m_pD3DDev->SetRenderState(D3DRS_LIGHTING, FALSE)"},
    {d3d::D3DRS_POINTSPRITEENABLE, d3d::TRUE, "m_pD3DDev->SetRenderState(D3DRS_POINTSPRITEENABLE, TRUE)"},
    {d3d::D3DRS_POINTSCALEENABLE, d3d::TRUE, "m_pD3DDev->SetRenderState(D3DRS_POINTSCALEENABLE, TRUE)"},
    {d3d::D3DRS_POINTSIZE, FTOD(12.0f), "m_pD3DDev->SetRenderState(D3DRS_POINTSIZE, FTOD(12.0f))"},
    {d3d::D3DRS_POINTSIZE_MIN, FTOD(1.0f), "m_pD3DDev->SetRenderState(D3DRS_POINTSIZE_MIN, FTOD(1.0f))"},
    {d3d::D3DRS_POINTSCALE_A, FTOD(0.0f), "m_pD3DDev->SetRenderState(D3DRS_POINTSCALE_A, FTOD(0.0f))"},
    {d3d::D3DRS_POINTSCALE_B, FTOD(0.0f), "m_pD3DDev->SetRenderState(D3DRS_POINTSCALE_B, FTOD(0.0f))"},
    {d3d::D3DRS_POINTSCALE_C, FTOD(1.0f), "m_pD3DDev->SetRenderState(D3DRS_POINTSCALE_C, FTOD(1.0f))"},
};

// Turns off just the two point switches; lighting and the point sizes keep the values set on
// entry, which matters to whatever is drawn next.
const StateRow kExitStates[] = {
    {d3d::D3DRS_POINTSPRITEENABLE, d3d::FALSE, "m_pD3DDev->SetRenderState(D3DRS_POINTSPRITEENABLE, FALSE)"},
    {d3d::D3DRS_POINTSCALEENABLE, d3d::FALSE, "m_pD3DDev->SetRenderState(D3DRS_POINTSCALEENABLE, FALSE)"},
};

}  // namespace

// The result of Init is not passed on; after a failure the buffer stays null, and Render checks
// for that.
CPSystem::CPSystem() { Init(); }

CPSystem::~CPSystem() = default;

HRESULT CPSystem::Init() {
    m_pD3DDev = Helper::GetDevice();
    if (!m_pD3DDev) return d3d::D3DERR_INVALIDCALL;
    // Direct3D requires a dynamic buffer to live in the default pool. Write-only fits because
    // Render fills it and does not read it back.
    const HRESULT hr = m_pD3DDev->CreateVertexBuffer(
        PARTICLE_COUNT * sizeof(MYVERTEX), d3d::D3DUSAGE_DYNAMIC | d3d::D3DUSAGE_POINTS | d3d::D3DUSAGE_WRITEONLY,
        MYVERTEX::FVF, d3d::D3DPOOL_DEFAULT, &m_pD3DVBuffer, nullptr);
    if (d3d::FAILED(hr)) {
        TV_LOG_DX_FAIL(hr,
                       "m_pD3DDev->CreateVertexBuffer( PARTICLE_COUNT * sizeof(MYVERTEX), D3DUSAGE_DYNAMIC | "
                       "D3DUSAGE_POINTS | D3DUSAGE_WRITEONLY, MYVERTEX::FVF, D3DPOOL_DEFAULT, &m_pD3DVBuffer, 0)");
        return hr;
    }
    for (Particle& particle : mParticles) {
        // A step of 0.25 gives -50; the full range is -100 to 99.98, centred on the origin.
        particle.position.x = RandomStep() * 200 - 100;
        particle.position.y = RandomStep() * 200 - 100;
        particle.position.z = RandomStep() * 200 - 100;
        particle.vector = {0, 0, 0};
        particle.scalar = RandomStep() * 8 + 8;
        particle.colour.r = RandomStep();
        particle.colour.g = RandomStep();
        particle.colour.b = RandomStep();
        particle.colour.a = 1.0f;
    }
    return d3d::S_OK;
}

void CPSystem::Render() {
    if (!m_pD3DVBuffer) return;
    // Without a texture the points show their plain vertex colour.
    m_pD3DDev->SetTexture(0, nullptr);
    void* data = nullptr;
    // Discarding hands out fresh memory, so there is no wait for a draw still using the old
    // contents. Those contents are lost, which is why the loop writes all the vertices again. If
    // the lock fails, the frame goes without points.
    if (d3d::FAILED(m_pD3DVBuffer->Lock(0, PARTICLE_COUNT * sizeof(MYVERTEX), &data, d3d::D3DLOCK_DISCARD))) return;
    auto* vertex = static_cast<MYVERTEX*>(data);
    for (const Particle& particle : mParticles) {
        *vertex++ = {particle.position.x, particle.position.y, particle.position.z, particle.colour};
    }
    // The buffer must be unlocked before it is drawn from.
    m_pD3DVBuffer->Unlock();
    Checked(m_pD3DDev->SetStreamSource(0, m_pD3DVBuffer.Get(), 0, sizeof(MYVERTEX)),
            "m_pD3DDev->SetStreamSource(0, m_pD3DVBuffer, 0, sizeof(MYVERTEX))");
    Checked(m_pD3DDev->SetFVF(MYVERTEX::FVF), "m_pD3DDev->SetFVF(MYVERTEX::FVF)");
    EnterPSprite();
    // A point list uses one vertex per primitive, so a count of 100 / 3 = 33 draws vertices 0 to
    // 32.
    Checked(m_pD3DDev->DrawPrimitive(d3d::D3DPT_POINTLIST, 0, PARTICLE_COUNT / 3),
            "m_pD3DDev->DrawPrimitive(D3DPT_POINTLIST, 0, PARTICLE_COUNT / 3)");
    ExitPSprite();
}

// Public, so it checks the device itself instead of relying on Render's check.
void CPSystem::EnterPSprite() {
    if (!m_pD3DDev) return;
    for (const StateRow& row : kEnterStates) Checked(m_pD3DDev->SetRenderState(row.state, row.value), row.text);
}

void CPSystem::ExitPSprite() {
    if (!m_pD3DDev) return;
    for (const StateRow& row : kExitStates) Checked(m_pD3DDev->SetRenderState(row.state, row.value), row.text);
}

}  // namespace tavlin

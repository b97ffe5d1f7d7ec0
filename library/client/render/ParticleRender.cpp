/*
 * Draws a list of particles as a textured-coordinate ribbon in which each consecutive pair forms
 * one cross edge. RenderQuad splits the list into batches, and for each batch the buffers are
 * filled, the render state is set and one indexed triangle list is drawn. The same two buffers
 * serve all batches, so a batch has to be drawn before the next is filled. State changes go
 * through a RenderStateChanger that exists only during RenderQuad.
 */
#include "library/client/render/ParticleRender.h"

#include <algorithm>
#include <cstring>

#include "library/client/render/RenderStateChanger.h"
#include "library/client/resource/DxLog.h"
#include "library/common/Helper.h"
#include "platform/dx/Math.h"

namespace tavlin {

namespace {

using d3d::HRESULT;

// Logs a failed call under its text; yields the result.
HRESULT Checked(HRESULT hr, const char* callText) {
    if (d3d::FAILED(hr)) TV_LOG_DX_FAIL(hr, callText);
    return hr;
}

// One state to set, with the call text that is logged if setting it fails.
struct RenderStateRow {
    d3d::D3DRENDERSTATETYPE state;
    d3d::DWORD value;
    const char* text;
};

struct StageStateRow {
    d3d::D3DTEXTURESTAGESTATETYPE type;
    d3d::DWORD value;
    const char* text;
};

// Alpha blending over the scene, with the alpha test dropping pixels of alpha 0. Depth writes are
// off so that the translucent ribbon does not hide what is drawn behind it later. Culling has to
// be off because the two triangles of a quad wind in opposite directions. The last two rows undo
// vertex blending, since these vertices carry no weights.
const RenderStateRow kRenderStates[] = {
    {d3d::D3DRS_ALPHATESTENABLE, d3d::TRUE, "mStateChanger->SetRenderState( D3DRS_ALPHATESTENABLE, TRUE )"},
    {d3d::D3DRS_ALPHAREF, 0x01, "mStateChanger->SetRenderState( D3DRS_ALPHAREF, 0x01 )"},
    {d3d::D3DRS_ALPHAFUNC, d3d::D3DCMP_GREATEREQUAL,
     "mStateChanger->SetRenderState( D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL )"},
    {d3d::D3DRS_LIGHTING, d3d::FALSE, "mStateChanger->SetRenderState( D3DRS_LIGHTING, FALSE )"},
    {d3d::D3DRS_CULLMODE, d3d::D3DCULL_NONE, "mStateChanger->SetRenderState( D3DRS_CULLMODE, D3DCULL_NONE )"},
    {d3d::D3DRS_ALPHABLENDENABLE, d3d::TRUE, "mStateChanger->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE)"},
    {d3d::D3DRS_SRCBLEND, d3d::D3DBLEND_SRCALPHA,
     "mStateChanger->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA)"},
    {d3d::D3DRS_DESTBLEND, d3d::D3DBLEND_INVSRCALPHA,
     "mStateChanger->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA)"},
    {d3d::D3DRS_ZWRITEENABLE, d3d::FALSE, "mStateChanger->SetRenderState(D3DRS_ZWRITEENABLE, FALSE)"},
    {d3d::D3DRS_VERTEXBLEND, d3d::D3DVBF_DISABLE,
     "mStateChanger->SetRenderState(D3DRS_VERTEXBLEND, D3DVBF_DISABLE)"},
    {d3d::D3DRS_INDEXEDVERTEXBLENDENABLE, d3d::FALSE,
     "mStateChanger->SetRenderState(D3DRS_INDEXEDVERTEXBLENDENABLE, FALSE)"},
};

// Stage 0 multiplies texture by vertex colour, for both colour and alpha.
const StageStateRow kStageStates[] = {
    {d3d::D3DTSS_TEXTURETRANSFORMFLAGS, d3d::D3DTTFF_COUNT2,
     "mStateChanger->SetTextureStageState( 0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2 )"},
    {d3d::D3DTSS_COLOROP, d3d::D3DTOP_MODULATE,
     "mStateChanger->SetTextureStageState( 0, D3DTSS_COLOROP, D3DTOP_MODULATE )"},
    {d3d::D3DTSS_COLORARG1, d3d::D3DTA_TEXTURE,
     "mStateChanger->SetTextureStageState( 0, D3DTSS_COLORARG1, D3DTA_TEXTURE )"},
    {d3d::D3DTSS_COLORARG2, d3d::D3DTA_DIFFUSE,
     "mStateChanger->SetTextureStageState( 0, D3DTSS_COLORARG2, D3DTA_DIFFUSE )"},
    {d3d::D3DTSS_ALPHAOP, d3d::D3DTOP_MODULATE,
     "mStateChanger->SetTextureStageState( 0, D3DTSS_ALPHAOP, D3DTOP_MODULATE )"},
    {d3d::D3DTSS_ALPHAARG1, d3d::D3DTA_TEXTURE,
     "mStateChanger->SetTextureStageState( 0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE )"},
    {d3d::D3DTSS_ALPHAARG2, d3d::D3DTA_DIFFUSE,
     "mStateChanger->SetTextureStageState( 0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE )"},
};

constexpr d3d::UINT kWorldMatrices = 10;

}  // namespace

// Without a device, or when a creation fails, a buffer stays null and RenderQuad then draws
// nothing.
ParticleRender::ParticleRender() {
    auto device = Helper::GetDevice();
    if (!device) return;
    Checked(device->CreateVertexBuffer(kVertexCount * sizeof(ParticleVertex), 0, ParticleVertex::FVF,
                                       d3d::D3DPOOL_DEFAULT, &mRenderVB, nullptr),
            "Helper::GetDevice()->CreateVertexBuffer(num * sizeof(ParticleVertex), 0, ParticleVertex::FVF, "
            "D3DPOOL_DEFAULT, &mRenderVB, NULL)");
    // The size is in bytes: 3000 * 3 / 2 = 4500 bytes hold 2250 indices of 16 bits. A full batch
    // of 750 vertices has 374 quads and needs 2244, so a larger batch would need a larger buffer.
    Checked(device->CreateIndexBuffer(kVertexCount * 3 / 2, 0, d3d::D3DFMT_INDEX16, d3d::D3DPOOL_DEFAULT,
                                      &mIndexBuffer, nullptr),
            "Helper::GetDevice()->CreateIndexBuffer(num * 3 / 2, 0, D3DFMT_INDEX16 , D3DPOOL_DEFAULT, "
            "&mIndexBuffer, NULL)");
}

HRESULT ParticleRender::RenderQuad(const std::vector<ParticleBase*>& particles) {
    // Having nothing to draw with, or too few particles for a ribbon, counts as success.
    if (!mRenderVB || !mIndexBuffer || particles.size() < 3) return d3d::S_OK;
    RenderStateChanger changer;
    mStateChanger = &changer;
    const HRESULT hr = DrawBatches(particles);
    // The changer is a local object, so the pointer is cleared before it goes out of scope.
    // SetState may therefore run only inside this call.
    mStateChanger = nullptr;
    return hr;
}

HRESULT ParticleRender::DrawBatches(const std::vector<ParticleBase*>& particles) {
    d3d::D3DVERTEXBUFFER_DESC desc{};
    mRenderVB->GetDesc(&desc);
    // 72000 bytes / 24 per vertex / 4 gives 750 particles per batch, one vertex each.
    const size_t capacity = desc.Size / sizeof(ParticleVertex) / 4;
    for (size_t first = 0; first < particles.size(); first += capacity) {
        const size_t inBatch = std::min(capacity, particles.size() - first);
        // The ribbon joins pairs: an unpaired last particle has no partner to join.
        const auto vertices = static_cast<d3d::UINT>(inBatch & ~size_t{1});
        // Two vertices make one edge and no quad. A batch whose buffers cannot be filled is
        // skipped and the next is still tried, whereas a failed draw ends the loop.
        if (vertices < 3 || !FillBatch(particles, first, vertices, desc.Size)) continue;
        const HRESULT hr = DrawBatch(vertices);
        if (d3d::FAILED(hr)) return hr;
    }
    return d3d::S_OK;
}

bool ParticleRender::FillBatch(const std::vector<ParticleBase*>& particles, size_t first, d3d::UINT count,
                               d3d::UINT vbSize) {
    void* vertexData = nullptr;
    if (d3d::FAILED(Checked(mRenderVB->Lock(0, vbSize, &vertexData, 0),
                            "mRenderVB->Lock(0, desc.Size, (void**)&pv, 0)")))
        return false;
    auto* pv = static_cast<ParticleVertex*>(vertexData);
    for (d3d::UINT i = 0; i < count; ++i) {
        const ParticleBase& particle = *particles[first + i];
        // u is the number of the pair within the batch and v the side of the ribbon: particle 5
        // gets u = 2 and v = 1. u grows by one per pair and starts again at 0 in each batch.
        pv[i] = {particle.position.x,       particle.position.y,
                 particle.position.z,       static_cast<d3d::D3DCOLOR>(particle.color),
                 static_cast<float>(i / 2), static_cast<float>(i % 2)};
    }
    mRenderVB->Unlock();

    d3d::D3DINDEXBUFFER_DESC indexDesc{};
    if (d3d::FAILED(Checked(mIndexBuffer->GetDesc(&indexDesc), "mIndexBuffer->GetDesc(&indexDesc)")))
        return false;
    void* indexData = nullptr;
    if (d3d::FAILED(Checked(mIndexBuffer->Lock(0, indexDesc.Size, &indexData, 0),
                            "mIndexBuffer->Lock(0, indexDesc.Size, (void**)&ip, 0)")))
        return false;
    auto* ip = static_cast<uint16_t*>(indexData);
    // Joins pair i, i + 1 to the next pair, so the last pair starts no quad. Four vertices give
    // only i = 0, with triangles 0, 1, 3 and 0, 2, 3. Indices count from the start of the batch
    // and reach 749 at most, well within 16 bits.
    for (d3d::UINT i = 0; i + 2 < count; i += 2) {
        const uint16_t quad[] = {uint16_t(i), uint16_t(i + 1), uint16_t(i + 3),
                                 uint16_t(i), uint16_t(i + 2), uint16_t(i + 3)};
        std::memcpy(ip, quad, sizeof(quad));
        ip += 6;
    }
    mIndexBuffer->Unlock();
    return true;
}

HRESULT ParticleRender::DrawBatch(d3d::UINT vertices) {
    SetState();
    auto device = Helper::GetDevice();
    if (!device) return d3d::E_FAIL;
    HRESULT hr = Checked(device->SetStreamSource(0, mRenderVB.Get(), 0, sizeof(ParticleVertex)),
                         "Helper::GetDevice()->SetStreamSource(0, mRenderVB, 0, sizeof(ParticleVertex))");
    // Each step runs only if the one before succeeded, so the draw is not issued with a stream,
    // format or index buffer that could not be set; the first failure is returned.
    if (d3d::SUCCEEDED(hr))
        hr = Checked(device->SetFVF(ParticleVertex::FVF), "Helper::GetDevice()->SetFVF(ParticleVertex::FVF)");
    if (d3d::SUCCEEDED(hr))
        hr = Checked(device->SetTexture(0, nullptr), "Helper::GetDevice()->SetTexture(0,0)");
    if (d3d::SUCCEEDED(hr))
        hr = Checked(device->SetTexture(1, nullptr), "Helper::GetDevice()->SetTexture(1,0)");
    if (d3d::SUCCEEDED(hr))
        hr = Checked(device->SetIndices(mIndexBuffer.Get()), "Helper::GetDevice()->SetIndices(mIndexBuffer)");
    // An even count of v vertices has v / 2 - 1 quads of two triangles, which is v - 2: 750
    // vertices give 748 triangles. An odd count would break this, hence the rounding in
    // DrawBatches.
    if (d3d::SUCCEEDED(hr))
        hr = Checked(
            device->DrawIndexedPrimitive(d3d::D3DPT_TRIANGLELIST, 0, 0, vertices, 0, vertices - 2),
            "Helper::GetDevice()->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, curVex, 0, curVex - 2)");
    return hr;
}

// Applies both tables and then the matrices, stopping at the first failure. It needs mStateChanger
// to be set.
HRESULT ParticleRender::SetState() {
    for (const RenderStateRow& row : kRenderStates) {
        const HRESULT hr = Checked(mStateChanger->SetRenderState(row.state, row.value), row.text);
        if (d3d::FAILED(hr)) return hr;
    }
    for (const StageStateRow& row : kStageStates) {
        const HRESULT hr = Checked(mStateChanger->SetTextureStageState(0, row.type, row.value), row.text);
        if (d3d::FAILED(hr)) return hr;
    }
    dx::D3DXMATRIX mat;
    dx::D3DXMatrixIdentity(&mat);
    // Particle positions are used as they are, so the world transform must be identity. Skinned
    // meshes load bone matrices into these same slots, and slot 0 is the one that applies to
    // unblended vertices.
    for (d3d::UINT i = 0; i < kWorldMatrices; ++i) {
        const HRESULT hr = Checked(mStateChanger->SetTransform(d3d::D3DTS_WORLDMATRIX(i), &mat),
                                   "mStateChanger->SetTransform(D3DTS_WORLDMATRIX(i), &mat)");
        if (d3d::FAILED(hr)) return hr;
    }
    return d3d::S_OK;
}

}  // namespace tavlin

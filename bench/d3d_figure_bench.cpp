// A figure as the desktop shows it: about 6,000 skinned, lit, textured triangles in 320x400 with
// alpha-blended edges over a transparent clear, skinned on the CPU and drawn every frame; the time per
// frame and the share of one core at 30 frames a second.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "bench/BenchSupport.h"
#include "bench/D3dBenchDevice.h"
#include "platform/d3d/Device.h"
#include "platform/dx/Math.h"
#include "platform/dx/mesh/SkinInfo.h"

namespace {

using dx::D3DXMATRIX;

constexpr int kWidth = 320, kHeight = 400;
constexpr int kSlices = 22, kRings = 14;  // per body part: 2 * 22 * 13 = 572 triangles
constexpr int kTextureSize = 64;
constexpr double kFramesPerSecond = 30.0;

struct Vertex {
    float x, y, z, nx, ny, nz, u, v;
};
constexpr d3d::DWORD kFvf = d3d::D3DFVF_XYZ | d3d::D3DFVF_NORMAL | d3d::D3DFVF_TEX1;

// A body part: an ellipsoid moved by one bone, which turns about its joint below its parent.
struct Part {
    int parent;
    float jointX, jointY;
    float x, y, rx, ry, rz;
    float swing;  // amplitude of the turn, radians
};

// Pelvis, torso, head, arms (upper, lower) and legs (thigh, shin), left then right.
const Part kParts[] = {
    {-1, 0.0f, 0.9f, 0.0f, 0.95f, 0.22f, 0.12f, 0.15f, 0.05f},    {0, 0.0f, 1.0f, 0.0f, 1.28f, 0.28f, 0.3f, 0.17f, 0.1f},
    {1, 0.0f, 1.6f, 0.0f, 1.8f, 0.2f, 0.24f, 0.2f, 0.2f},          {1, -0.33f, 1.52f, -0.36f, 1.33f, 0.07f, 0.2f, 0.07f, 0.6f},
    {3, -0.36f, 1.15f, -0.36f, 0.97f, 0.06f, 0.2f, 0.06f, 0.5f},  {1, 0.33f, 1.52f, 0.36f, 1.33f, 0.07f, 0.2f, 0.07f, 0.6f},
    {5, 0.36f, 1.15f, 0.36f, 0.97f, 0.06f, 0.2f, 0.06f, 0.5f},    {0, -0.13f, 0.9f, -0.13f, 0.7f, 0.1f, 0.22f, 0.1f, 0.4f},
    {7, -0.13f, 0.5f, -0.13f, 0.28f, 0.08f, 0.22f, 0.08f, 0.4f},  {0, 0.13f, 0.9f, 0.13f, 0.7f, 0.1f, 0.22f, 0.1f, 0.4f},
    {9, 0.13f, 0.5f, 0.13f, 0.28f, 0.08f, 0.22f, 0.08f, 0.4f},
};
constexpr int kBones = sizeof(kParts) / sizeof(kParts[0]);

struct Figure {
    std::vector<Vertex> vertices;
    std::vector<uint16_t> indices;
    std::vector<std::vector<d3d::DWORD>> boneVertices = std::vector<std::vector<d3d::DWORD>>(kBones);
    std::vector<std::vector<float>> boneWeights = std::vector<std::vector<float>>(kBones);
};

// Each part a latitude-longitude ellipsoid; vertices near a joint lean on the parent bone too.
Figure MakeFigure() {
    Figure f;
    for (int b = 0; b < kBones; ++b) {
        const Part& p = kParts[b];
        const auto first = uint16_t(f.vertices.size());
        for (int r = 0; r < kRings; ++r) {
            const float theta = float(M_PI) * float(r) / (kRings - 1);
            for (int s = 0; s < kSlices; ++s) {
                const float phi = 2.0f * float(M_PI) * float(s) / kSlices;
                const float nx = std::sin(theta) * std::cos(phi), ny = std::cos(theta), nz = std::sin(theta) * std::sin(phi);
                const float x = p.x + p.rx * nx, y = p.y + p.ry * ny, z = p.rz * nz;
                f.vertices.push_back({x, y, z, nx, ny, nz, float(s) / kSlices, float(r) / (kRings - 1)});
                const auto index = d3d::DWORD(f.vertices.size() - 1);
                const float nearJoint = std::fabs(y - p.jointY) / (2.0f * p.ry);
                const float own = p.parent < 0 ? 1.0f : std::min(1.0f, 0.5f + nearJoint);
                f.boneVertices[b].push_back(index);
                f.boneWeights[b].push_back(own);
                if (own < 1.0f) {
                    f.boneVertices[p.parent].push_back(index);
                    f.boneWeights[p.parent].push_back(1.0f - own);
                }
            }
        }
        for (int r = 0; r + 1 < kRings; ++r) {
            for (int s = 0; s < kSlices; ++s) {
                const auto a = uint16_t(first + r * kSlices + s), b2 = uint16_t(first + r * kSlices + (s + 1) % kSlices);
                const auto c = uint16_t(a + kSlices), d = uint16_t(b2 + kSlices);
                for (uint16_t i : {a, b2, c, b2, d, c}) f.indices.push_back(i);
            }
        }
    }
    return f;
}

// Cloth stripes; the alpha falls off towards the parts' ends, so that the edges where parts meet blend.
uint32_t Texel(int x, int y) {
    const int fromEnd = std::min(y, kTextureSize - 1 - y);
    const uint32_t alpha = fromEnd >= 8 ? 255u : uint32_t(fromEnd * 32);
    const uint32_t color = ((x / 4 + y / 16) % 2) ? 0xD05030u : 0x3050C0u;
    return alpha << 24 | color;
}

class FigureRenderer {
public:
    FigureRenderer() : mFigure(MakeFigure()) {
        using namespace d3d;
        mD3d = Direct3DCreate9(D3D_SDK_VERSION);
        mDevice = bench::CreateD3dDevice(mD3d, kWidth, kHeight);
        mDevice->CreateVertexBuffer(UINT(mFigure.vertices.size() * sizeof(Vertex)), 0, kFvf, D3DPOOL_DEFAULT, &mVb,
                                    nullptr);
        mDevice->CreateIndexBuffer(UINT(mFigure.indices.size() * 2), 0, D3DFMT_INDEX16, D3DPOOL_DEFAULT, &mIb, nullptr);
        void* data = nullptr;
        mIb->Lock(0, 0, &data, 0);
        std::memcpy(data, mFigure.indices.data(), mFigure.indices.size() * 2);
        mIb->Unlock();
        mDevice->CreateTexture(kTextureSize, kTextureSize, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &mTexture, nullptr);
        D3DLOCKED_RECT locked;
        mTexture->LockRect(0, &locked, nullptr, 0);
        for (int y = 0; y < kTextureSize; ++y)
            for (int x = 0; x < kTextureSize; ++x)
                reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch)[x] = Texel(x, y);
        mTexture->UnlockRect(0);

        dx::D3DXCreateSkinInfoFVF(DWORD(mFigure.vertices.size()), kFvf, kBones, &mSkin);
        for (int b = 0; b < kBones; ++b)
            mSkin->SetBoneInfluence(DWORD(b), DWORD(mFigure.boneVertices[b].size()), mFigure.boneVertices[b].data(),
                                    mFigure.boneWeights[b].data());

        D3DXMATRIX view, projection;
        const dx::D3DXVECTOR3 eye(0.0f, 1.0f, -2.6f), at(0.0f, 1.0f, 0.0f), up(0.0f, 1.0f, 0.0f);
        dx::D3DXMatrixLookAtLH(&view, &eye, &at, &up);
        dx::D3DXMatrixPerspectiveFovLH(&projection, dx::D3DX_PI / 4, float(kWidth) / kHeight, 0.5f, 20.0f);
        mDevice->SetTransform(D3DTS_VIEW, &view);
        mDevice->SetTransform(D3DTS_PROJECTION, &projection);
        bench::SetWhiteLight(mDevice, {0.3f, -0.4f, 1.0f}, 0xFF505050);
        mDevice->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        mDevice->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        mDevice->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
        mDevice->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
        mDevice->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
        mDevice->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
        mDevice->SetTexture(0, mTexture);
        mDevice->SetFVF(kFvf);
        mDevice->SetStreamSource(0, mVb, 0, sizeof(Vertex));
        mDevice->SetIndices(mIb);
    }

    ~FigureRenderer() {
        mDevice->SetTexture(0, nullptr);
        mDevice->SetStreamSource(0, nullptr, 0, 0);
        mDevice->SetIndices(nullptr);
        mSkin->Release();
        mTexture->Release();
        mIb->Release();
        mVb->Release();
        mDevice->Release();
        mD3d->Release();
    }

    // Poses the bones for the next frame and skins the figure into the vertex buffer.
    void Skin() {
        const float t = float(mFrame++) / float(kFramesPerSecond);
        D3DXMATRIX bones[kBones];
        for (int b = 0; b < kBones; ++b) {
            const Part& p = kParts[b];
            D3DXMATRIX toJoint, turn, back;
            dx::D3DXMatrixTranslation(&toJoint, -p.jointX, -p.jointY, 0.0f);
            dx::D3DXMatrixRotationZ(&turn, p.swing * std::sin(2.0f * t + float(b)));
            dx::D3DXMatrixTranslation(&back, p.jointX, p.jointY, 0.0f);
            dx::D3DXMatrixMultiply(&bones[b], &toJoint, &turn);
            dx::D3DXMatrixMultiply(&bones[b], &bones[b], &back);
            if (p.parent >= 0) dx::D3DXMatrixMultiply(&bones[b], &bones[b], &bones[p.parent]);
        }
        void* data = nullptr;
        mVb->Lock(0, 0, &data, 0);
        mSkin->UpdateSkinnedMesh(bones, nullptr, mFigure.vertices.data(), data);
        mVb->Unlock();
    }

    void Draw() {
        mDevice->Clear(0, nullptr, d3d::D3DCLEAR_TARGET | d3d::D3DCLEAR_ZBUFFER, 0x00000000, 1.0f, 0);
        mDevice->BeginScene();
        mDevice->DrawIndexedPrimitive(d3d::D3DPT_TRIANGLELIST, 0, 0, d3d::UINT(mFigure.vertices.size()), 0,
                                      d3d::UINT(mFigure.indices.size() / 3));
        mDevice->EndScene();
    }

    size_t Triangles() const { return mFigure.indices.size() / 3; }

private:
    Figure mFigure;
    d3d::IDirect3D9* mD3d = nullptr;
    d3d::IDirect3DDevice9* mDevice = nullptr;
    d3d::IDirect3DVertexBuffer9* mVb = nullptr;
    d3d::IDirect3DIndexBuffer9* mIb = nullptr;
    d3d::IDirect3DTexture9* mTexture = nullptr;
    dx::ID3DXSkinInfo* mSkin = nullptr;
    int mFrame = 0;
};

void FigureFrame(benchmark::State& state) {
    FigureRenderer figure;
    for (auto _ : state) {
        figure.Skin();
        figure.Draw();
    }
    state.counters["triangles"] = double(figure.Triangles());
}

void FigureSkinningOnly(benchmark::State& state) {
    FigureRenderer figure;
    for (auto _ : state) figure.Skin();
}

BENCHMARK(FigureFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(FigureSkinningOnly)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double frame = reporter.CpuTime("FigureFrame");
    if (frame > 0.0)
        std::printf("%zu triangles at %dx%d: %.2f ms of CPU time per frame, %.1f %% of one core at %.0f frames a "
                    "second (goal under 5 %%)\n",
                    FigureRenderer().Triangles(), kWidth, kHeight, frame, frame * kFramesPerSecond / 10.0,
                    kFramesPerSecond);
    return 0;
}

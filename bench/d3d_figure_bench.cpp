// A figure as the desktop shows it: about 6,000 skinned, lit, textured triangles in 320x400 with
// alpha-blended edges over a transparent clear, skinned on the CPU and drawn every frame; the time per
// frame and the share of one core at 30 frames a second. Beside it the same figure, skinned the same
// way, drawn by Mesa's llvmpipe through OSMesa (no threads of its own), the two taking turns on one
// pinned core, each in a warm context over runs of 2,000 frames, with the ratio of the medians of
// their CPU times in that steady state.
#include <GL/osmesa.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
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

// The bones' matrices at a frame: each part turns about its joint below its parent.
void Pose(int frame, D3DXMATRIX bones[kBones]) {
    const float t = float(frame) / float(kFramesPerSecond);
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
}

dx::ID3DXSkinInfo* MakeSkin(const Figure& figure) {
    dx::ID3DXSkinInfo* skin = nullptr;
    dx::D3DXCreateSkinInfoFVF(d3d::DWORD(figure.vertices.size()), kFvf, kBones, &skin);
    for (int b = 0; b < kBones; ++b)
        skin->SetBoneInfluence(d3d::DWORD(b), d3d::DWORD(figure.boneVertices[b].size()), figure.boneVertices[b].data(),
                               figure.boneWeights[b].data());
    return skin;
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

        mSkin = MakeSkin(mFigure);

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
        D3DXMATRIX bones[kBones];
        Pose(mFrame++, bones);
        void* data = nullptr;
        mVb->Lock(0, 0, &data, 0);
        mSkin->UpdateSkinnedMesh(bones, nullptr, mFigure.vertices.data(), data);
        mVb->Unlock();
    }

    // The back buffer as 0xAARRGGBB words, rows top-down.
    std::vector<uint32_t> Pixels() {
        std::vector<uint32_t> out(size_t(kWidth) * kHeight);
        d3d::IDirect3DSurface9* surface = nullptr;
        mDevice->GetBackBuffer(0, 0, d3d::D3DBACKBUFFER_TYPE_MONO, &surface);
        d3d::D3DLOCKED_RECT locked;
        surface->LockRect(&locked, nullptr, d3d::D3DLOCK_READONLY);
        for (int y = 0; y < kHeight; ++y)
            std::memcpy(&out[size_t(y) * kWidth], static_cast<const uint8_t*>(locked.pBits) + y * locked.Pitch,
                        kWidth * 4);
        surface->UnlockRect();
        surface->Release();
        return out;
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

// The same figure through llvmpipe: skinned by the same code into an array, drawn with fixed-function
// OpenGL in the same state (the left-handed scene mirrored in z by the model-view matrix).
class MesaFigure {
public:
    MesaFigure() : mFigure(MakeFigure()), mSkinned(mFigure.vertices) {
        setenv("LP_NUM_THREADS", "0", 1);
        mContext = OSMesaCreateContextExt(OSMESA_BGRA, 16, 0, 0, nullptr);
        if (!mContext || !OSMesaMakeCurrent(mContext, mPixels.data(), GL_UNSIGNED_BYTE, kWidth, kHeight)) {
            std::fprintf(stderr, "OSMesa context failed\n");
            std::exit(1);
        }
        mSkin = MakeSkin(mFigure);
        std::vector<uint32_t> texels;
        for (int y = 0; y < kTextureSize; ++y)
            for (int x = 0; x < kTextureSize; ++x) texels.push_back(Texel(x, y));
        glViewport(0, 0, kWidth, kHeight);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        // The device's pixel centres lie on integer coordinates, OpenGL's half a pixel on: move by that.
        glTranslated(1.0 / kWidth, -1.0 / kHeight, 0.0);
        const double top = 0.5 * std::tan(M_PI / 8.0), right = top * kWidth / kHeight;
        glFrustum(-right, right, -top, top, 0.5, 20.0);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glTranslatef(0.0f, -1.0f, -2.6f);  // the eye at (0, 1, -2.6) looking along +z
        glScalef(1.0f, 1.0f, -1.0f);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        // Direct3D culls counter-clockwise triangles on the screen.
        glEnable(GL_CULL_FACE);
        glFrontFace(GL_CW);
        glEnable(GL_LIGHTING);
        glEnable(GL_LIGHT0);
        const GLfloat towards[4] = {-0.3f, 0.4f, -1.0f, 0.0f};
        const GLfloat white[4] = {1, 1, 1, 1}, ambient[4] = {80 / 255.0f, 80 / 255.0f, 80 / 255.0f, 1};
        glLightfv(GL_LIGHT0, GL_POSITION, towards);
        glLightfv(GL_LIGHT0, GL_DIFFUSE, white);
        glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
        glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, white);
        glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, white);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glGenTextures(1, &mTexture);
        glBindTexture(GL_TEXTURE_2D, mTexture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, kTextureSize, kTextureSize, 0, GL_BGRA, GL_UNSIGNED_BYTE, texels.data());
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        glEnable(GL_TEXTURE_2D);
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_NORMAL_ARRAY);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glVertexPointer(3, GL_FLOAT, sizeof(Vertex), &mSkinned[0].x);
        glNormalPointer(GL_FLOAT, sizeof(Vertex), &mSkinned[0].nx);
        glTexCoordPointer(2, GL_FLOAT, sizeof(Vertex), &mSkinned[0].u);
    }
    ~MesaFigure() {
        mSkin->Release();
        OSMesaDestroyContext(mContext);
    }

    void Skin() {
        D3DXMATRIX bones[kBones];
        Pose(mFrame++, bones);
        mSkin->UpdateSkinnedMesh(bones, nullptr, mFigure.vertices.data(), mSkinned.data());
    }

    void Draw() {
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glDrawElements(GL_TRIANGLES, GLsizei(mFigure.indices.size()), GL_UNSIGNED_SHORT, mFigure.indices.data());
        glFinish();
    }

    // As FigureRenderer::Pixels (OpenGL's rows run bottom-up).
    std::vector<uint32_t> Pixels() const {
        std::vector<uint32_t> out(size_t(kWidth) * kHeight);
        for (int y = 0; y < kHeight; ++y)
            std::memcpy(&out[size_t(y) * kWidth], &mPixels[size_t(kHeight - 1 - y) * kWidth], kWidth * 4);
        return out;
    }

private:
    Figure mFigure;
    std::vector<Vertex> mSkinned;
    std::vector<uint32_t> mPixels = std::vector<uint32_t>(size_t(kWidth) * kHeight);
    OSMesaContext mContext = nullptr;
    GLuint mTexture = 0;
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

// Each side makes its own context and draws one frame in it untimed, so that a renderer's start-up
// (llvmpipe compiles its pipeline on the first draw) stays outside the timed frames.
template <class Renderer>
void SkinAndDraw(benchmark::State& state) {
    Renderer figure;
    figure.Skin();
    figure.Draw();
    for (auto _ : state) {
        figure.Skin();
        figure.Draw();
    }
}

constexpr int kRuns = 5;
// Long enough that the runs measure the steady state.
constexpr int64_t kFramesPerRun = 2000;

// Mean absolute difference of the colour and alpha channels of the first frame from each renderer.
double MeanChannelDifference() {
    FigureRenderer own;
    own.Skin();
    own.Draw();
    MesaFigure mesa;
    mesa.Skin();
    mesa.Draw();
    const std::vector<uint32_t> a = own.Pixels(), b = mesa.Pixels();
    std::printf("pixels covered: own %zu, llvmpipe %zu of %d\n", a.size() - std::count(a.begin(), a.end(), 0u),
                b.size() - std::count(b.begin(), b.end(), 0u), kWidth * kHeight);
    double sum = 0.0;
    for (size_t i = 0; i < a.size(); ++i)
        for (int shift = 0; shift < 32; shift += 8) sum += std::abs(int(a[i] >> shift & 0xFF) - int(b[i] >> shift & 0xFF));
    return sum / (4.0 * double(a.size()));
}

// Both draw the same figure: lighting, filtering and rasterisation rules differ in small ways only.
constexpr double kMaxMeanDifference = 3.0;

}  // namespace

int main(int argc, char** argv) {
    const int core = bench::PinToOneCore();
    benchmark::Initialize(&argc, argv);
    bench::RegisterInterleaved(
        "", {{"OwnSkinAndDraw", &SkinAndDraw<FigureRenderer>}, {"MesaSkinAndDraw", &SkinAndDraw<MesaFigure>}},
        kRuns, kFramesPerRun);
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double frame = reporter.CpuTime("FigureFrame");
    if (frame > 0.0)
        std::printf("%zu triangles at %dx%d: %.2f ms of CPU time per frame, %.1f %% of one core at %.0f frames a "
                    "second (goal under 5 %%)\n",
                    FigureRenderer().Triangles(), kWidth, kHeight, frame, frame * kFramesPerSecond / 10.0,
                    kFramesPerSecond);
    std::printf("pinned to core %d; ", core);
    bench::PrintComparison(reporter,
                           "the figure frame (skin and draw) against llvmpipe, one thread, steady state (a "
                           "warm context, 2,000 frames a run)",
                           "OwnSkinAndDraw", "MesaSkinAndDraw", "at most 0.35");
    const double difference = MeanChannelDifference();
    std::printf("mean channel difference own/llvmpipe %.2f (bound %.1f)\n", difference, kMaxMeanDifference);
    if (difference > kMaxMeanDifference) {
        std::fprintf(stderr, "the two renderers' pictures differ too much: not the same figure\n");
        return 1;
    }
    return 0;
}

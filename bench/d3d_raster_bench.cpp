// A frame of about 5,000 textured, lit, depth-tested triangles filling most of 480x360: the program's
// software device against Mesa's llvmpipe through OSMesa (asked for no threads of its own), taking
// turns on one pinned core, with the ratio of the medians of their CPU times.
#include <GL/osmesa.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "bench/BenchSupport.h"
#include "bench/D3dBenchDevice.h"
#include "platform/d3d/Device.h"
#include "platform/dx/Math.h"

namespace {

// Builds one scene, draws it with two renderers in timed runs, then compares a frame from each and
// returns a failing exit code when they differ too much. TheScene holds the data in Direct3D's
// convention; OwnRenderer copies it into device buffers, while MesaRenderer mirrors it for OpenGL
// and sets matching state. The constructors do the setup, leaving Frame with just the clear and
// the draw. Pixels is read after Frame and returns the same word layout and row order from both,
// so the pictures can be subtracted. A change to light, projection or filtering must be made in
// both constructors.
constexpr int kWidth = 480, kHeight = 360;
// The grid has 51 x 51 = 2,601 vertices, which 16-bit indices can address; they would run out
// above 255 cells a side.
constexpr int kCells = 50;  // 50 x 50 cells, two triangles each
constexpr int kTextureSize = 64;

// Eight packed floats, 32 bytes. The order position, normal, texture coordinates is what the FVF
// code and the three OpenGL array pointers rely on, so a new or moved field must be matched in
// both renderers.
struct Vertex {
    float x, y, z, nx, ny, nz, u, v;
};

// A wavy sheet facing the camera at the origin, which looks along +z.
struct Scene {
    std::vector<Vertex> vertices;
    std::vector<uint16_t> indices;
    std::vector<uint32_t> texture;  // 0xAARRGGBB
};

// The scene is built on the first call, which comes from a renderer's constructor and so before
// the timed loop. It then lives unchanged to the end of the program, so pointers into its vectors
// stay valid.
const Scene& TheScene() {
    static const Scene scene = [] {
        Scene s;
        for (int j = 0; j <= kCells; ++j) {
            for (int i = 0; i <= kCells; ++i) {
                // The farthest the wave can reach is z = 6.3, where the 60-degree view extends
                // 3.64 up and 4.85 sideways from its centre. The sheet's 3.8 and 5.0 therefore run
                // past the picture's edges.
                const float x = -5.0f + 10.0f * i / kCells, y = -3.8f + 7.6f * j / kCells;
                const float wave = 0.3f * std::sin(x * 1.3f) * std::cos(y * 1.1f);
                // The two slopes are the partial derivatives of wave, with 1.3 and 1.1 coming from
                // the chain rule. A change to wave has to be carried into both, or the lighting no
                // longer fits the shape.
                const float dzdx = 0.3f * 1.3f * std::cos(x * 1.3f) * std::cos(y * 1.1f);
                const float dzdy = -0.3f * 1.1f * std::sin(x * 1.3f) * std::sin(y * 1.1f);
                const float length = std::sqrt(dzdx * dzdx + dzdy * dzdy + 1.0f);
                // The normal is (dzdx, dzdy, -1) scaled to unit length, its negative z pointing
                // back at the camera. The texture coordinates run from 0 to 2, so the pattern
                // repeats twice each way.
                s.vertices.push_back({x, y, 6.0f + wave, dzdx / length, dzdy / length, -1.0f / length,
                                      2.0f * i / kCells, 2.0f * j / kCells});
            }
        }
        for (int j = 0; j < kCells; ++j) {
            for (int i = 0; i < kCells; ++i) {
                // The corners a, b lie on row j and c, d on the next. Cell (0, 0) gives 0, 1, 51,
                // 52 and so the triangles 0-51-1 and 1-51-52, which share the edge b-c.
                const uint16_t a = uint16_t(j * (kCells + 1) + i), b = uint16_t(a + 1), c = uint16_t(a + kCells + 1),
                               d = uint16_t(c + 1);
                for (uint16_t index : {a, c, b, b, c, d}) s.indices.push_back(index);
            }
        }
        // Squares of 8 texels alternate. The OR belongs to the dark colour alone and varies its
        // green: x = 10, y = 8 gives 0x60 | 0x14 = 0x74. As x * 2 is at most 126, it never spills
        // into red.
        for (int y = 0; y < kTextureSize; ++y)
            for (int x = 0; x < kTextureSize; ++x)
                s.texture.push_back(((x / 8 + y / 8) % 2) ? 0xFFF0E0C0u : 0xFF4060A0u | uint32_t(x * 2) << 8);
        return s;
    }();
    return scene;
}

// ---- the program's device ----
struct OwnRenderer {
    d3d::IDirect3D9* d3d = nullptr;
    d3d::IDirect3DDevice9* device = nullptr;
    d3d::IDirect3DVertexBuffer9* vb = nullptr;
    d3d::IDirect3DIndexBuffer9* ib = nullptr;
    d3d::IDirect3DTexture9* texture = nullptr;

    OwnRenderer() {
        using namespace d3d;
        const Scene& scene = TheScene();
        d3d = Direct3DCreate9(D3D_SDK_VERSION);
        device = bench::CreateD3dDevice(d3d, kWidth, kHeight);
        const DWORD fvf = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1;
        device->CreateVertexBuffer(UINT(scene.vertices.size() * sizeof(Vertex)), 0, fvf, D3DPOOL_DEFAULT, &vb,
                                   nullptr);
        device->CreateIndexBuffer(UINT(scene.indices.size() * 2), 0, D3DFMT_INDEX16, D3DPOOL_DEFAULT, &ib, nullptr);
        device->CreateTexture(kTextureSize, kTextureSize, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr);
        void* data = nullptr;
        vb->Lock(0, 0, &data, 0);
        std::memcpy(data, scene.vertices.data(), scene.vertices.size() * sizeof(Vertex));
        vb->Unlock();
        ib->Lock(0, 0, &data, 0);
        std::memcpy(data, scene.indices.data(), scene.indices.size() * 2);
        ib->Unlock();
        D3DLOCKED_RECT locked;
        texture->LockRect(0, &locked, nullptr, 0);
        // Copied row by row because the locked pitch may be larger than the 256 bytes of a texel
        // row.
        for (int y = 0; y < kTextureSize; ++y)
            std::memcpy(static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch, &scene.texture[y * kTextureSize],
                        kTextureSize * 4);
        texture->UnlockRect(0);

        dx::D3DXMATRIX projection;
        dx::D3DXMatrixPerspectiveFovLH(&projection, dx::D3DX_PI / 3, float(kWidth) / kHeight, 1.0f, 100.0f);
        device->SetTransform(D3DTS_PROJECTION, &projection);
        bench::SetWhiteLight(device, {0.4f, -0.3f, 1.0f}, 0xFF404040);
        // OpenGL starts with face culling off and MesaRenderer leaves it so; this makes the device
        // draw both windings too.
        device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
        device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
        device->SetTexture(0, texture);
        device->SetFVF(fvf);
        device->SetStreamSource(0, vb, 0, sizeof(Vertex));
        device->SetIndices(ib);
    }

    // Unbinds the resources before releasing them, then releases the device and last the object
    // that created it.
    ~OwnRenderer() {
        device->SetTexture(0, nullptr);
        device->SetStreamSource(0, nullptr, 0, 0);
        device->SetIndices(nullptr);
        texture->Release();
        ib->Release();
        vb->Release();
        device->Release();
        d3d->Release();
    }

    // The back buffer as 0xAARRGGBB words, rows top-down.
    std::vector<uint32_t> Pixels() {
        std::vector<uint32_t> out(size_t(kWidth) * kHeight);
        d3d::IDirect3DSurface9* surface = nullptr;
        device->GetBackBuffer(0, 0, d3d::D3DBACKBUFFER_TYPE_MONO, &surface);
        d3d::D3DLOCKED_RECT locked;
        surface->LockRect(&locked, nullptr, d3d::D3DLOCK_READONLY);
        for (int y = 0; y < kHeight; ++y)
            std::memcpy(&out[size_t(y) * kWidth], static_cast<const uint8_t*>(locked.pBits) + y * locked.Pitch,
                        kWidth * 4);
        surface->UnlockRect();
        surface->Release();
        return out;
    }

    // There is no Present, so its cost is not in the timing and Pixels finds the picture in the
    // back buffer.
    void Frame() {
        const Scene& scene = TheScene();
        device->Clear(0, nullptr, d3d::D3DCLEAR_TARGET | d3d::D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
        device->BeginScene();
        device->DrawIndexedPrimitive(d3d::D3DPT_TRIANGLELIST, 0, 0, d3d::UINT(scene.vertices.size()), 0,
                                     d3d::UINT(scene.indices.size() / 3));
        device->EndScene();
    }
};

// ---- llvmpipe through OSMesa, fixed-function OpenGL ----
struct MesaRenderer {
    OSMesaContext context = nullptr;
    // OSMesa draws straight into this memory, and the OpenGL arrays point into vertices. Neither
    // vector may be resized, nor the object copied, while the context is in use.
    std::vector<uint32_t> pixels = std::vector<uint32_t>(kWidth * kHeight);
    std::vector<Vertex> vertices;  // z and normals mirrored: OpenGL looks along -z
    GLuint texture = 0;

    MesaRenderer() {
        // Must come before the context is created to take effect on it; the final 1 replaces any
        // value already in the environment.
        setenv("LP_NUM_THREADS", "0", 1);
        // BGRA bytes read as 0xAARRGGBB words on a little-endian machine, the layout the device's
        // pixels have. The depth buffer has 16 bits, with no stencil or accumulation buffer.
        context = OSMesaCreateContextExt(OSMESA_BGRA, 16, 0, 0, nullptr);
        if (!context || !OSMesaMakeCurrent(context, pixels.data(), GL_UNSIGNED_BYTE, kWidth, kHeight)) {
            std::fprintf(stderr, "OSMesa context failed\n");
            std::exit(1);
        }
        const Scene& scene = TheScene();
        vertices = scene.vertices;
        for (Vertex& v : vertices) {
            v.z = -v.z;
            v.nz = -v.nz;
        }
        glViewport(0, 0, kWidth, kHeight);
        glMatrixMode(GL_PROJECTION);
        // The matrix becomes translation times frustum, so the shift acts after projection. The
        // picture is 2 units wide in normalised coordinates, a pixel is 2/480, and 1/480 is half a
        // pixel right; -1/360 is half a pixel down.
        glLoadIdentity();
        // The device's pixel centres lie on integer coordinates, OpenGL's half a pixel on: move by that.
        glTranslated(1.0 / kWidth, -1.0 / kHeight, 0.0);
        // Half of the device's 60-degree vertical angle, at near distance 1: top is 0.577 and
        // right 0.770.
        const double top = std::tan(M_PI / 6.0), right = top * kWidth / kHeight;
        glFrustum(-right, right, -top, top, 1.0, 100.0);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        glEnable(GL_LIGHTING);
        glEnable(GL_LIGHT0);
        // The device's light travels along (0.4, -0.3, 1). Negated to point at the light it is
        // (-0.4, 0.3, -1), and mirroring z gives this vector. The final 0 makes it a direction,
        // not a place.
        const GLfloat direction[4] = {-0.4f, 0.3f, 1.0f, 0.0f};  // towards the light, mirrored
        const GLfloat white[4] = {1, 1, 1, 1}, ambient[4] = {0.25f, 0.25f, 0.25f, 1};
        // OpenGL transforms the position by the modelview matrix current at this call, so the
        // identity must be loaded first.
        glLightfv(GL_LIGHT0, GL_POSITION, direction);
        glLightfv(GL_LIGHT0, GL_DIFFUSE, white);
        glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
        // OpenGL's default material is darker than white, at 0.8 diffuse and 0.2 ambient, and
        // would dim the picture. The ambient 0.25 set above stands for the device's 0x40, or
        // 64/255.
        glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, white);
        glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, white);
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, kTextureSize, kTextureSize, 0, GL_BGRA, GL_UNSIGNED_BYTE,
                     scene.texture.data());
        // The default minifying filter needs mipmaps; with only level 0 loaded, the texture would
        // be incomplete and not applied.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        glEnable(GL_TEXTURE_2D);
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_NORMAL_ARRAY);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glVertexPointer(3, GL_FLOAT, sizeof(Vertex), &vertices[0].x);
        glNormalPointer(GL_FLOAT, sizeof(Vertex), &vertices[0].nx);
        glTexCoordPointer(2, GL_FLOAT, sizeof(Vertex), &vertices[0].u);
    }

    // The body runs before the members are destroyed, so the context goes while the memory it
    // points to still exists.
    ~MesaRenderer() { OSMesaDestroyContext(context); }

    // As OwnRenderer::Pixels (OpenGL's rows run bottom-up).
    std::vector<uint32_t> Pixels() const {
        std::vector<uint32_t> out(size_t(kWidth) * kHeight);
        for (int y = 0; y < kHeight; ++y)
            std::memcpy(&out[size_t(y) * kWidth], &pixels[size_t(kHeight - 1 - y) * kWidth], kWidth * 4);
        return out;
    }

    void Frame() {
        const Scene& scene = TheScene();
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glDrawElements(GL_TRIANGLES, GLsizei(scene.indices.size()), GL_UNSIGNED_SHORT, scene.indices.data());
        // Waits for the drawing to end, so that the timing covers it and pixels holds the whole
        // picture.
        glFinish();
    }
};

void OwnDevice(benchmark::State& state) {
    // Made outside the loop, so setup is not timed.
    OwnRenderer renderer;
    for (auto _ : state) renderer.Frame();
    state.counters["triangles"] = double(TheScene().indices.size() / 3);
}

void MesaLlvmpipe(benchmark::State& state) {
    MesaRenderer renderer;
    for (auto _ : state) renderer.Frame();
    state.counters["triangles"] = double(TheScene().indices.size() / 3);
}

constexpr int kRuns = 5;
constexpr int64_t kFramesPerRun = 200;

// Mean absolute difference of the colour channels of one frame from each renderer.
double MeanChannelDifference() {
    OwnRenderer own;
    own.Frame();
    MesaRenderer mesa;
    mesa.Frame();
    const std::vector<uint32_t> a = own.Pixels(), b = mesa.Pixels();
    double sum = 0.0;
    for (size_t i = 0; i < a.size(); ++i)
        for (int shift = 0; shift < 24; shift += 8)
            sum += std::abs(int(a[i] >> shift & 0xFF) - int(b[i] >> shift & 0xFF));
    return sum / (3.0 * double(a.size()));
}

// Both draw the same scene: lighting, filtering and rasterisation rules differ in small ways only.
constexpr double kMaxMeanDifference = 2.0;

}  // namespace

int main(int argc, char** argv) {
    const int core = bench::PinToOneCore();
    benchmark::Initialize(&argc, argv);
    // With an empty prefix the sides are looked up below by these bare names, so the strings must
    // stay the same.
    bench::RegisterInterleaved("", {{"OwnDevice", &OwnDevice}, {"MesaLlvmpipe", &MesaLlvmpipe}}, kRuns, kFramesPerRun);
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double own = reporter.MedianTime("OwnDevice"), mesa = reporter.MedianTime("MesaLlvmpipe");
    const double ownCpu = reporter.MedianCpuTime("OwnDevice"), mesaCpu = reporter.MedianCpuTime("MesaLlvmpipe");
    // Needs all four medians to be positive, which also keeps the ratios from dividing by zero.
    if (own > 0.0 && mesa > 0.0 && ownCpu > 0.0 && mesaCpu > 0.0) {
        std::printf("pinned to core %d, medians of %zu interleaved runs of %lld frames\n", core,
                    reporter.Runs("OwnDevice"), static_cast<long long>(kFramesPerRun));
        std::printf("%zu triangles at %dx%d: CPU time own %.2f ms (%d threads), llvmpipe %.2f ms (%d threads), "
                    "own/llvmpipe ratio %.2f; wall time own %.2f ms, llvmpipe %.2f ms, ratio %.2f\n",
                    TheScene().indices.size() / 3, kWidth, kHeight, ownCpu, reporter.Threads("OwnDevice"), mesaCpu,
                    reporter.Threads("MesaLlvmpipe"), ownCpu / mesaCpu, own, mesa, own / mesa);
    }
    // Runs whether or not the timings were printed. The exit code depends on the pictures alone,
    // never on the speed.
    const double difference = MeanChannelDifference();
    std::printf("mean channel difference own/llvmpipe %.2f (bound %.1f)\n", difference, kMaxMeanDifference);
    if (difference > kMaxMeanDifference) {
        std::fprintf(stderr, "the two renderers' pictures differ too much: not the same scene\n");
        return 1;
    }
    return 0;
}

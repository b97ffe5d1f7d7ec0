/*
 * Draws small scenes on a 64 x 64 device through Direct3D 9 calls and compares the pixels with a
 * named reference picture, with an earlier drawing of the same scene, or with both. The fixture
 * sets the vector level from the test parameter before a test body runs and goes back to the best
 * level afterwards. A test creates its device, sets states, draws, and then calls ExpectGolden or
 * keeps the result of ReadBack for an exact comparison. States stay in the device between draws,
 * so the order of state changes and draw calls inside a test is part of the scene.
 */
#include <cmath>
#include <cstring>
#include <set>

#include "platform/d3d/Fvf.h"
#include "platform/d3d/SpanShader.h"
#include "platform/dx/Math.h"
#include "tests/platform/d3d/DeviceFixture.h"

namespace d3d::test {
namespace {

using dx::D3DXMATRIX;
using dx::D3DXVECTOR3;

struct LitVertex {
    // The order position, normal, texture coordinates is fixed by the flexible vertex format. It
    // must match kLitFvf, because the device reads the fields by offset and not by name.
    float x, y, z, nx, ny, nz, u, v;
};
constexpr DWORD kLitFvf = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1;

struct ColorVertex {
    float x, y, z;
    D3DCOLOR color;
    float u, v;
};
constexpr DWORD kColorFvf = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1;

struct RhwVertex {
    // x and y are already in pixels and rhw is 1/w. With rhw = 1 at all corners the texture
    // coordinates run across the quad without perspective.
    float x, y, z, rhw, u, v;
};
constexpr DWORD kRhwFvf = D3DFVF_XYZRHW | D3DFVF_TEX1;

// Integer division by 2 makes squares of 2 x 2 texels: (0,0) and (1,1) give 0 and the blue, (2,0)
// gives 1 and white, (2,2) gives 2 and blue again.
uint32_t Checker(UINT x, UINT y) { return ((x / 2 + y / 2) % 2) ? 0xFFFFFFFF : 0xFF3060C0; }

// Gives 24 vertices, four to a face, since a corner shared by three faces needs three different
// normals. Each face starts at its normal, which is also its centre, and steps one unit along two
// axes, so the cube spans -1..1. DrawLitCube builds its indices on this order of four corners per
// face.
std::vector<LitVertex> CubeVertices() {
    std::vector<LitVertex> vertices;
    const float faces[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (const auto& n : faces) {
        // Two axes spanning the face.
        const D3DXVECTOR3 normal(n[0], n[1], n[2]);
        // The helper axis must not be parallel to the normal, or the cross product would be zero.
        // For the normal (1,0,0) it is (0,1,0), which makes b (0,0,1) and the first corner
        // (1,-1,-1).
        const D3DXVECTOR3 a = n[0] != 0 ? D3DXVECTOR3(0, 1, 0) : D3DXVECTOR3(1, 0, 0);
        D3DXVECTOR3 b;
        dx::D3DXVec3Cross(&b, &normal, &a);
        const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        for (const auto& c : corners) {
            const D3DXVECTOR3 p = normal + a * c[0] + b * c[1];
            // Maps the corner factors -1 and 1 to texture coordinates 0 and 1, so the whole
            // texture covers each face once.
            vertices.push_back({p.x, p.y, p.z, n[0], n[1], n[2], (c[0] + 1) * 0.5f, (c[1] + 1) * 0.5f});
        }
    }
    return vertices;
}

// Every scene at every vector level the CPU offers, the pixel-by-pixel path ("off") among them.
class GoldenSceneTest : public DeviceTest, public ::testing::WithParamInterface<Simd> {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        // Comes after the base set-up and before the test body, so the device that the body
        // creates draws at the level under test.
        SetSimdLevel(GetParam());
    }
    void TearDown() override {
        // Needed also after LitIndexedBlendingMatchesPixelByPixel, which switches to kOff in its
        // body.
        SetSimdLevel(BestSimd());
        DeviceTest::TearDown();
    }

    // Looks along +z from (0, 0, -distance) with a vertical angle of 45 degrees. Half the visible
    // height at z = 0 is distance x tan(22.5 degrees): about 2.49 for 6, 2.07 for 5 and 1.66 for
    // 4, which bounds how large a scene may be. The aspect ratio comes from mWidth and mHeight, so
    // CreateDevice has to run first.
    void SetCamera(float distance) {
        D3DXMATRIX view, projection;
        const D3DXVECTOR3 eye(0, 0, -distance), at(0, 0, 0), up(0, 1, 0);
        dx::D3DXMatrixLookAtLH(&view, &eye, &at, &up);
        dx::D3DXMatrixPerspectiveFovLH(&projection, dx::D3DX_PI / 4, float(mWidth) / float(mHeight), 1.0f, 50.0f);
        mDevice->SetTransform(D3DTS_VIEW, &view);
        mDevice->SetTransform(D3DTS_PROJECTION, &projection);
    }

    // Uploads the cube, sets the states it depends on, draws it and lets go of its buffers and
    // texture, so it can be called again after a reset. ASSERT_EQ returns from the function it
    // stands in, which is why this helper must stay void.
    void DrawLitCube() {
        const std::vector<LitVertex> vertices = CubeVertices();
        std::vector<uint16_t> indices;
        // Splits each face into the triangles 0-1-2 and 0-2-3 of its own four vertices; face 1
        // gives 4,5,6 and 4,6,7. Six faces make 36 indices.
        for (uint16_t face = 0; face < 6; ++face)
            for (uint16_t i : {0, 1, 2, 0, 2, 3}) indices.push_back(static_cast<uint16_t>(face * 4 + i));

        IDirect3DVertexBuffer9* vb = nullptr;
        IDirect3DIndexBuffer9* ib = nullptr;
        ASSERT_EQ(mDevice->CreateVertexBuffer(UINT(vertices.size() * sizeof(LitVertex)), D3DUSAGE_WRITEONLY, kLitFvf,
                                              D3DPOOL_DEFAULT, &vb, nullptr),
                  S_OK);
        ASSERT_EQ(mDevice->CreateIndexBuffer(UINT(indices.size() * 2), D3DUSAGE_WRITEONLY, D3DFMT_INDEX16,
                                             D3DPOOL_DEFAULT, &ib, nullptr),
                  S_OK);
        void* data = nullptr;
        // Offset 0 with size 0 locks the whole buffer.
        vb->Lock(0, 0, &data, 0);
        std::memcpy(data, vertices.data(), vertices.size() * sizeof(LitVertex));
        vb->Unlock();
        ib->Lock(0, 0, &data, 0);
        std::memcpy(data, indices.data(), indices.size() * 2);
        ib->Unlock();
        IDirect3DTexture9* texture = MakeTexture(8, 8, Checker, D3DPOOL_DEFAULT);

        mDevice->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF202020, 1.0f, 0);
        SetCamera(6.0f);
        D3DXMATRIX world;
        dx::D3DXMatrixRotationYawPitchRoll(&world, 0.6f, 0.5f, 0.0f);
        mDevice->SetTransform(D3DTS_WORLD, &world);
        D3DLIGHT9 light;
        light.Type = D3DLIGHT_DIRECTIONAL;
        light.Diffuse = {1.0f, 0.9f, 0.8f, 1.0f};
        light.Direction = {0.3f, -0.5f, 1.0f};
        mDevice->SetLight(0, &light);
        mDevice->LightEnable(0, TRUE);
        mDevice->SetRenderState(D3DRS_AMBIENT, 0xFF303030);
        mDevice->SetRenderState(D3DRS_NORMALIZENORMALS, TRUE);
        // With culling off, near and far faces both reach the rasterizer, so the picture depends
        // on the depth buffer and not on the winding of the faces.
        mDevice->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);  // the far faces must lose the depth test
        D3DMATERIAL9 material;
        material.Diffuse = {1, 1, 1, 1};
        material.Ambient = {1, 1, 1, 1};
        mDevice->SetMaterial(&material);
        mDevice->SetTexture(0, texture);
        mDevice->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
        mDevice->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
        mDevice->SetFVF(kLitFvf);
        mDevice->SetStreamSource(0, vb, 0, sizeof(LitVertex));
        mDevice->SetIndices(ib);
        mDevice->BeginScene();
        // 24 is the number of vertices (6 x 4) and 12 the number of triangles (6 x 2); both must
        // change together with CubeVertices.
        EXPECT_EQ(mDevice->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 24, 0, 12), S_OK);
        mDevice->EndScene();
        // Unbinds before releasing, so that the device keeps no reference. These objects are in
        // the default pool, and one still alive would make the later Reset in
        // ResetRebuildsDefaultPoolObjects fail.
        mDevice->SetTexture(0, nullptr);
        mDevice->SetStreamSource(0, nullptr, 0, 0);
        mDevice->SetIndices(nullptr);
        texture->Release();
        ib->Release();
        vb->Release();
    }
};

TEST_P(GoldenSceneTest, LitTexturedCubeWithDepthTest) {
    CreateDevice(64, 64);
    DrawLitCube();
    ExpectGolden("lit_cube");
}

TEST_P(GoldenSceneTest, ResetRebuildsDefaultPoolObjects) {
    CreateDevice(64, 64);
    DrawLitCube();
    // Kept to compare the drawing after the reset pixel by pixel, independently of the reference
    // picture.
    const std::vector<uint32_t> before = ReadBack();

    // A texture of the default pool alive blocks the reset until it is released.
    IDirect3DTexture9* texture = MakeTexture(4, 4, Checker, D3DPOOL_DEFAULT);
    // The two scripted results are handed out in order by the next two calls: first the device is
    // lost, then it is ready to be reset.
    Script().cooperativeLevels = {D3DERR_DEVICELOST, D3DERR_DEVICENOTRESET};
    EXPECT_EQ(mDevice->TestCooperativeLevel(), D3DERR_DEVICELOST);
    EXPECT_EQ(mDevice->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
    D3DPRESENT_PARAMETERS parameters;
    // Same size as the device created above; with another size the pixel vectors could not be
    // equal.
    parameters.BackBufferWidth = 64;
    parameters.BackBufferHeight = 64;
    parameters.BackBufferFormat = D3DFMT_A8R8G8B8;
    parameters.EnableAutoDepthStencil = TRUE;
    parameters.AutoDepthStencilFormat = D3DFMT_D16;
    // Refused because the 4 x 4 texture is still alive. The next attempt uses the same parameters
    // after the release, which pins the refusal on that texture.
    EXPECT_EQ(mDevice->Reset(&parameters), D3DERR_INVALIDCALL);
    texture->Release();
    ASSERT_EQ(mDevice->Reset(&parameters), S_OK);
    EXPECT_EQ(mDevice->TestCooperativeLevel(), S_OK);

    // States are back to their defaults; the default-pool objects are made again and draw the same picture.
    DWORD lighting = 0;
    // The variable receives the cull mode here. DrawLitCube left it at D3DCULL_NONE, so reading
    // D3DCULL_CCW shows that the reset put the default back.
    mDevice->GetRenderState(D3DRS_CULLMODE, &lighting);
    EXPECT_EQ(lighting, DWORD(D3DCULL_CCW));
    DrawLitCube();
    EXPECT_EQ(ReadBack(), before);
    ExpectGolden("lit_cube");
}

TEST_P(GoldenSceneTest, AlphaBlendedAndAlphaTestedQuads) {
    CreateDevice(64, 64);
    mDevice->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    mDevice->SetRenderState(D3DRS_LIGHTING, FALSE);
    // The quads lie in one plane at z = 0, so without the depth test the order of drawing alone
    // decides which one ends on top.
    mDevice->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    SetCamera(4.0f);
    mDevice->SetFVF(kColorFvf);
    // Lists the corners clockwise as the camera sees them, from the top left. This test leaves the
    // default culling of counter-clockwise triangles on, so the reverse order would draw nothing.
    // Texture row 0 is at the upper edge y1.
    const auto quad = [&](float x0, float y0, float x1, float y1, D3DCOLOR color) {
        const ColorVertex v[4] = {{x0, y1, 0, color, 0, 0}, {x1, y1, 0, color, 1, 0}, {x1, y0, 0, color, 1, 1},
                                  {x0, y0, 0, color, 0, 1}};
        EXPECT_EQ(mDevice->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, v, sizeof(ColorVertex)), S_OK);
    };
    mDevice->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);  // diffuse alpha without a texture
    quad(-1.5f, -1.5f, 0.2f, 0.2f, 0xFF2040FF);                            // opaque blue
    mDevice->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    mDevice->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    mDevice->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    // The source alpha is 128/255, so where this quad covers the blue one, red becomes about 255 x
    // 0.5 + 32 x 0.5 = 144. The two overlap from -0.5 to 0.2 on both axes.
    quad(-0.5f, -0.5f, 1.2f, 1.2f, 0x80FF2020);  // half-transparent red over it
    // Blend factor with a separate alpha equation: colour = src x factor + dest, alpha kept from dest.
    mDevice->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_BLENDFACTOR);
    mDevice->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
    mDevice->SetRenderState(D3DRS_BLENDFACTOR, 0xFF404040);
    mDevice->SetRenderState(D3DRS_SEPARATEALPHABLENDENABLE, TRUE);
    mDevice->SetRenderState(D3DRS_SRCBLENDALPHA, D3DBLEND_ZERO);
    mDevice->SetRenderState(D3DRS_DESTBLENDALPHA, D3DBLEND_ONE);
    // White times the factor 0x40 adds 64 to each colour channel: black becomes 0x404040. The
    // strip shared with the red quad, x from -0.5 to -0.3, is brightened by the same amount.
    quad(-1.5f, 0.6f, -0.3f, 1.5f, 0x00FFFFFF);
    mDevice->SetRenderState(D3DRS_SEPARATEALPHABLENDENABLE, FALSE);
    // Blending goes off before the alpha test, so that surviving pixels are written unchanged and
    // rejected ones leave the background as it was.
    mDevice->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    // Alpha test on a texture whose alpha falls from left to right: only alpha >= 0x80 survives.
    IDirect3DTexture9* ramp = MakeTexture(16, 16, [](UINT x, UINT y) {
        // Column 0 has alpha 255, column 7 has 143 and column 8 has 127, just below the reference
        // 0x80 (128). The left half of the quad is therefore kept and the right half dropped.
        return uint32_t(255 - x * 16) << 24 | ((x + y) % 2 ? 0x00FFFF00u : 0x0000FF00u);
    });
    mDevice->SetTexture(0, ramp);
    // Takes alpha from the texture now. With the earlier SELECTARG2 the test would see the diffuse
    // alpha 0xFF and pass each pixel.
    mDevice->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    mDevice->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
    mDevice->SetRenderState(D3DRS_ALPHAREF, 0x80);
    mDevice->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
    quad(0.3f, -1.5f, 1.5f, -0.3f, 0xFFFFFFFF);
    mDevice->SetTexture(0, nullptr);
    ramp->Release();
    ExpectGolden("alpha_quads");
}

TEST_P(GoldenSceneTest, PretransformedQuadsWithPointAndLinearFiltering) {
    CreateDevice(64, 64);
    mDevice->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    IDirect3DTexture9* texture = MakeTexture(4, 4, [](UINT x, UINT y) {
        // Diagonal stripes of four strong colours: neighbouring texels differ along both axes, so
        // a shift by one texel or a different filter changes the picture.
        static const uint32_t colors[4] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF};
        return colors[(x + y) % 4];
    });
    mDevice->SetTexture(0, texture);
    mDevice->SetFVF(kRhwFvf);
    mDevice->SetRenderState(D3DRS_LIGHTING, FALSE);
    // Quads at whole pixels, no half-pixel offset: pixel centres sample at texel corners.
    const auto quad = [&](float left, float top, float right, float bottom, DWORD filter) {
        // Sets both filters, so the result does not depend on whether the quad counts as magnified
        // or minified.
        mDevice->SetSamplerState(0, D3DSAMP_MAGFILTER, filter);
        mDevice->SetSamplerState(0, D3DSAMP_MINFILTER, filter);
        const RhwVertex v[4] = {{left, top, 0.5f, 1, 0, 0}, {right, top, 0.5f, 1, 1, 0},
                                {right, bottom, 0.5f, 1, 1, 1}, {left, bottom, 0.5f, 1, 0, 1}};
        EXPECT_EQ(mDevice->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, v, sizeof(RhwVertex)), S_OK);
    };
    // 32 pixels cover 4 texels, 8 pixels each. Pixel 8 samples u = 8/32 = 0.25, exactly on the
    // edge between texels 0 and 1, where the smallest rounding difference would pick another
    // colour.
    quad(0, 0, 32, 32, D3DTEXF_POINT);
    quad(32, 0, 64, 32, D3DTEXF_LINEAR);
    // The quad before used the default wrap mode, in which linear filtering at u = 0 mixes in the
    // last column. Clamping repeats the edge texel there, so the two linear quads differ along
    // their borders.
    mDevice->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
    mDevice->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
    quad(0, 32, 32, 64, D3DTEXF_LINEAR);
    // A texture transform scrolling and repeating the texture twice.
    D3DXMATRIX scroll(2, 0, 0, 0, 0, 2, 0, 0, 0.25f, 0, 1, 0, 0, 0, 0, 1);
    // Two-component coordinates enter the matrix as (u, v, 1), so its third row is the
    // translation: u' = 2u + 0.25 and v' = 2v. At u = 1 this gives 2.25, which is why wrapping is
    // turned on again below.
    mDevice->SetTransform(D3DTS_TEXTURE0, &scroll);
    mDevice->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2);
    mDevice->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
    mDevice->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP);
    mDevice->SetFVF(kColorFvf);  // texture transforms apply to transformed vertices only
    const ColorVertex v[4] = {{0.0f, 0.0f, 0.5f, 0xFFFFFFFF, 0, 0}, {1.0f, 0.0f, 0.5f, 0xFFFFFFFF, 1, 0},
                              {1.0f, -1.0f, 0.5f, 0xFFFFFFFF, 1, 1}, {0.0f, -1.0f, 0.5f, 0xFFFFFFFF, 0, 1}};
    D3DXMATRIX ortho;
    // Makes the lower right quarter of the target the range x 0..1, y -1..0, the one left free by
    // the three quads above. The depth range 0..1 leaves z = 0.5 as it is.
    dx::D3DXMatrixOrthoOffCenterLH(&ortho, -1, 1, -1, 1, 0, 1);
    mDevice->SetTransform(D3DTS_PROJECTION, &ortho);
    // Enough without the other filter: two repeats of 4 texels over 32 pixels make 4 pixels per
    // texel, which is magnification.
    mDevice->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
    EXPECT_EQ(mDevice->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, v, sizeof(ColorVertex)), S_OK);
    mDevice->SetTexture(0, nullptr);
    texture->Release();
    ExpectGolden("rhw_filtering");
}

// A vertical bar of quads, bent by two bones: the lower rows follow bone A, the upper rows bone B.
struct BlendVertex {
    float x, y, z;
    // Share of the first bone. The second bone gets the rest, 1 - weight, which is not stored.
    float weight;
    // Four bone numbers packed one to a byte, the lowest byte belonging to the first weight.
    DWORD indices;
    D3DCOLOR color;
};

struct BlendVertex1 {
    // The same vertex without the bone numbers, for blending through the fixed world matrices 0
    // and 1.
    float x, y, z;
    float weight;
    D3DCOLOR color;
};

// Builds the same bar in both vertex layouts and draws one of them with the same two rotations. It
// turns indexed blending on but never off, so a caller that passes false after true must clear
// that state first.
void DrawBentBar(IDirect3DDevice9* device, bool indexed) {
    std::vector<BlendVertex> vertices;
    std::vector<BlendVertex1> plain;
    const int rows = 8;
    for (int row = 0; row <= rows; ++row) {
        const float y = -1.6f + 3.2f * row / rows;
        // Runs from 1 in the bottom row through 0.5 in row 4 to 0 in the top row, so the bend
        // spreads over the whole height.
        const float weightOfA = 1.0f - float(row) / rows;
        const D3DCOLOR color = row % 2 ? 0xFFFFC040 : 0xFF40C0FF;
        for (float x : {-0.3f, 0.3f}) {
            vertices.push_back({x, y, 0, weightOfA, 0x00000502u, color});  // bones 2 and 5
            plain.push_back({x, y, 0, weightOfA, color});
        }
    }
    std::vector<uint16_t> indices;
    // Each step joins a row of two vertices to the next; row 0 gives 0,2,1 and 1,2,3. It stops one
    // short of the last row, which has none above it: 8 steps, 16 triangles.
    for (uint16_t row = 0; row < rows; ++row) {
        const uint16_t a = uint16_t(row * 2);
        for (uint16_t i : {a, uint16_t(a + 2), uint16_t(a + 1), uint16_t(a + 1), uint16_t(a + 2), uint16_t(a + 3)})
            indices.push_back(i);
    }
    D3DXMATRIX boneA, boneB;
    dx::D3DXMatrixRotationZ(&boneA, 0.2f);
    dx::D3DXMatrixRotationZ(&boneB, -0.9f);
    // One stored weight means two matrices take part, the second with the remainder.
    device->SetRenderState(D3DRS_VERTEXBLEND, D3DVBF_1WEIGHTS);
    if (indexed) {
        device->SetRenderState(D3DRS_INDEXEDVERTEXBLENDENABLE, TRUE);
        // Slots 2 and 5 must agree with the bytes packed into 0x00000502 above. Numbers other than
        // 0 and 1 show that the stored indices are really used.
        device->SetTransform(D3DTS_WORLDMATRIX(2), &boneA);
        device->SetTransform(D3DTS_WORLDMATRIX(5), &boneB);
        device->SetFVF(D3DFVF_XYZB2 | D3DFVF_LASTBETA_UBYTE4 | D3DFVF_DIFFUSE);
        // With LASTBETA_UBYTE4 the second blend value is the packed index field and not a weight.
        // The size check catches a struct that no longer matches the format, since its size is
        // passed as the stride.
        EXPECT_EQ(D3DXGetFVFVertexSize(D3DFVF_XYZB2 | D3DFVF_LASTBETA_UBYTE4 | D3DFVF_DIFFUSE), sizeof(BlendVertex));
        EXPECT_EQ(device->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, UINT(vertices.size()),
                                                 UINT(indices.size() / 3), indices.data(), D3DFMT_INDEX16,
                                                 vertices.data(), sizeof(BlendVertex)),
                  S_OK);
    } else {
        device->SetTransform(D3DTS_WORLDMATRIX(0), &boneA);
        device->SetTransform(D3DTS_WORLDMATRIX(1), &boneB);
        device->SetFVF(D3DFVF_XYZB1 | D3DFVF_DIFFUSE);
        EXPECT_EQ(device->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, UINT(plain.size()), UINT(indices.size() / 3),
                                                 indices.data(), D3DFMT_INDEX16, plain.data(), sizeof(BlendVertex1)),
                  S_OK);
    }
}

TEST_P(GoldenSceneTest, IndexedVertexBlendingWithTwoBones) {
    CreateDevice(64, 64);
    mDevice->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    mDevice->SetRenderState(D3DRS_LIGHTING, FALSE);
    mDevice->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    SetCamera(5.0f);
    DrawBentBar(mDevice, true);
    ExpectGolden("vertex_blend");
    const std::vector<uint32_t> indexed = ReadBack();

    // The same weights through world matrices 0 and 1 without indices give the same picture.
    mDevice->SetRenderState(D3DRS_INDEXEDVERTEXBLENDENABLE, FALSE);
    // Clears again, or the first bar would remain and hide missing pixels in the second.
    mDevice->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    DrawBentBar(mDevice, false);
    EXPECT_EQ(ReadBack(), indexed);
}

// A lit, textured tube bent by three of eight palette matrices, as the figures are skinned: the same pixels
// at every level as one vertex at a time, with weights of zero and lights from every side.
TEST_P(GoldenSceneTest, LitIndexedBlendingMatchesPixelByPixel) {
    struct SkinVertex {
        float x, y, z;
        // Two stored weights; the third matrix gets 1 - first - second.
        float weights[2];
        DWORD indices;
        float nx, ny, nz, u, v;
    };
    constexpr DWORD kSkinFvf = D3DFVF_XYZB3 | D3DFVF_LASTBETA_UBYTE4 | D3DFVF_NORMAL | D3DFVF_TEX1;
    ASSERT_EQ(D3DXGetFVFVertexSize(kSkinFvf), sizeof(SkinVertex));
    constexpr int kRings = 9, kSlices = 10;
    std::vector<SkinVertex> vertices;
    for (int r = 0; r < kRings; ++r) {
        const float along = float(r) / (kRings - 1);
        for (int s = 0; s < kSlices; ++s) {
            const float phi = 2.0f * dx::D3DX_PI * float(s) / kSlices;
            const float nx = std::cos(phi), nz = std::sin(phi);
            // Rings 0, 3 and 6 have a first weight of zero, and slices 0, 4 and 8 a second one.
            // Ring 4, slice 1 has along = 0.5, hence weights 0.5 and 0.25 and a remainder of 0.25.
            const float first = r % 3 == 0 ? 0.0f : 1.0f - along, second = s % 4 == 0 ? 0.0f : along * 0.5f;
            // The remainders keep the numbers within 0..7, the matrices that draw sets. Ring 4,
            // slice 1 uses 4, 7 and 6.
            const DWORD indices = DWORD(r % 8) | DWORD((r + 3) % 8) << 8 | DWORD((s + 5) % 8) << 16;
            // The normals are made 1.5 long on purpose, so the lighting depends on
            // D3DRS_NORMALIZENORMALS.
            vertices.push_back({0.5f * nx, -1.5f + 3.0f * along, 0.5f * nz, {first, second}, indices, nx * 1.5f, 0.0f,
                                nz * 1.5f, float(s) / kSlices, along});
        }
    }
    std::vector<uint16_t> indices;
    for (int r = 0; r + 1 < kRings; ++r)
        for (int s = 0; s < kSlices; ++s) {
            // The remainder joins the last slice to the first and closes the tube: in ring 0,
            // slice 9 gives a = 9 and b = 0.
            const auto a = uint16_t(r * kSlices + s), b = uint16_t(r * kSlices + (s + 1) % kSlices);
            for (uint16_t i : {a, b, uint16_t(a + kSlices), b, uint16_t(b + kSlices), uint16_t(a + kSlices)})
                indices.push_back(i);
        }
    CreateDevice(64, 64);
    IDirect3DTexture9* texture = MakeTexture(8, 8, Checker);
    // Clears and sets the whole scene again on each call, so the two runs differ in the vector
    // level alone.
    const auto draw = [&] {
        mDevice->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF202020, 1.0f, 0);
        SetCamera(5.0f);
        for (DWORD i = 0; i < 8; ++i) {
            D3DXMATRIX turn;
            dx::D3DXMatrixRotationYawPitchRoll(&turn, 0.3f * float(i), 0.1f * float(i), -0.2f * float(i));
            turn._41 = 0.05f * float(i);
            mDevice->SetTransform(D3DTS_WORLDMATRIX(i), &turn);
            D3DLIGHT9 light{};
            light.Type = D3DLIGHT_DIRECTIONAL;
            light.Diffuse = {0.2f + 0.1f * float(i), 0.4f, 0.3f, 1.0f};
            light.Ambient = {0.05f, 0.05f, 0.05f, 1.0f};
            // Gives x from -1 to 1 and y and z of -1 or 1, so no direction is the zero vector.
            // Light 0 points to (-1,-1,-1), light 4 to (0,-1,1).
            light.Direction = {float(int(i % 3) - 1), float(int(i % 2) * 2 - 1), float(int(i / 4) * 2 - 1)};
            mDevice->SetLight(i, &light);
            mDevice->LightEnable(i, TRUE);
        }
        D3DMATERIAL9 material{};
        material.Diffuse = {1, 1, 1, 1};
        material.Ambient = {1, 1, 1, 1};
        mDevice->SetMaterial(&material);
        mDevice->SetRenderState(D3DRS_AMBIENT, 0xFF303030);
        mDevice->SetRenderState(D3DRS_NORMALIZENORMALS, TRUE);
        mDevice->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        mDevice->SetRenderState(D3DRS_VERTEXBLEND, D3DVBF_2WEIGHTS);
        mDevice->SetRenderState(D3DRS_INDEXEDVERTEXBLENDENABLE, TRUE);
        mDevice->SetTexture(0, texture);
        mDevice->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
        mDevice->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
        mDevice->SetFVF(kSkinFvf);
        EXPECT_EQ(mDevice->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, UINT(vertices.size()),
                                                 UINT(indices.size() / 3), indices.data(), D3DFMT_INDEX16,
                                                 vertices.data(), sizeof(SkinVertex)),
                  S_OK);
        mDevice->SetTexture(0, nullptr);
        return ReadBack();
    };
    const std::vector<uint32_t> atLevel = draw();
    // For the parameter kOff both runs use the same path, and the comparison then checks that
    // drawing is repeatable.
    SetSimdLevel(Simd::kOff);
    const std::vector<uint32_t> oneByOne = draw();
    texture->Release();
    EXPECT_EQ(atLevel, oneByOne);
    // Not one flat colour: the lights and the texture reach the pixels.
    EXPECT_GT(std::set<uint32_t>(atLevel.begin(), atLevel.end()).size(), 50u);
}

TEST_P(GoldenSceneTest, PointSprites) {
    CreateDevice(64, 64);
    mDevice->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF101010, 1.0f, 0);
    IDirect3DTexture9* disc = MakeTexture(16, 16, [](UINT x, UINT y) {
        // Doubling the coordinates puts the centre between texels 7 and 8 without fractions. Texel
        // (0,7) gives 225 + 1 = 226 and is transparent, (1,7) gives 169 + 1 = 170 and is opaque.
        const int dx = int(x) * 2 - 15, dy = int(y) * 2 - 15;
        return dx * dx + dy * dy <= 225 ? 0xFFFFFFFFu : 0x00000000u;
    });
    struct PointVertex {
        float x, y, z;
        D3DCOLOR color;
    };
    const PointVertex points[] = {{-1.0f, -1.0f, 0, 0xFFFF4040}, {0.0f, 0.5f, 0, 0xFF40FF40},
                                  {1.0f, -0.2f, 0, 0xFF4040FF}, {-0.8f, 1.2f, 2.0f, 0xFFFFFF40}};
    SetCamera(5.0f);
    mDevice->SetRenderState(D3DRS_LIGHTING, FALSE);
    mDevice->SetTexture(0, disc);
    // Multiplies the disc's alpha by the diffuse alpha 0xFF, so the corners of the square sprites
    // blend away.
    mDevice->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    mDevice->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    mDevice->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    mDevice->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    mDevice->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    mDevice->SetRenderState(D3DRS_POINTSPRITEENABLE, TRUE);
    mDevice->SetRenderState(D3DRS_POINTSCALEENABLE, TRUE);
    // Size in view-space units: the farther sprite comes out smaller.
    const float one = 1.0f, zero = 0.0f, size = 1.2f;
    // Render states are DWORDs, so float states are passed as their bit pattern. memcpy copies the
    // bits, where a cast would convert 1.2 to 1.
    DWORD bits;
    std::memcpy(&bits, &size, 4);
    mDevice->SetRenderState(D3DRS_POINTSIZE, bits);
    std::memcpy(&bits, &zero, 4);
    mDevice->SetRenderState(D3DRS_POINTSCALE_A, bits);
    mDevice->SetRenderState(D3DRS_POINTSCALE_B, bits);
    std::memcpy(&bits, &one, 4);
    // With A = B = 0 and C = 1, Direct3D's formula comes down to viewport height x size /
    // distance. The first point, about 5.2 from the eye, gets 64 x 1.2 / 5.2, some 15 pixels; the
    // one at z = 2, about 7.1 away, gets 11.
    mDevice->SetRenderState(D3DRS_POINTSCALE_C, bits);
    mDevice->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE);
    EXPECT_EQ(mDevice->DrawPrimitiveUP(D3DPT_POINTLIST, 4, points, sizeof(PointVertex)), S_OK);
    mDevice->SetTexture(0, nullptr);
    disc->Release();
    ExpectGolden("point_sprites");
}

// The name function supplies the test suffix. GoogleTest requires these names to be unique and
// made of letters, digits and underscores, which binds what SimdName may return.
INSTANTIATE_TEST_SUITE_P(Simd, GoldenSceneTest, ::testing::ValuesIn(SimdLevelsOffered()),
                         [](const ::testing::TestParamInfo<Simd>& info) { return SimdName(info.param); });

}  // namespace
}  // namespace d3d::test

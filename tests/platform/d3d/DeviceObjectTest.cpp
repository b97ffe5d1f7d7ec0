/*
 * Tests the Direct3D 9 device: reference counts, locks, scripted capabilities and constant values
 * first, then what drawing, clearing and copying leave in the pixels. Many drawing tests share one
 * method: fix the state, draw the same triangles at each vector level or on the general path, read
 * the pictures back and require them to be exactly equal. Others work out the expected pixels by
 * themselves. The vector level is set outside the device, so tests that change it put the best one
 * back, and textures are unbound and released before the fixture checks the device's count.
 */
#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

#include "platform/d3d/Fvf.h"
#include "platform/win/Constants.h"
#include "platform/win/Display.h"
#include "platform/win/Window.h"
#include "tests/platform/d3d/DeviceFixture.h"

namespace d3d::test {
namespace {

// The interface has no query for the count, but Release returns what is left, so a matched pair
// gives the count as it stood before the call. The caller must hold a reference, or the pair would
// destroy the object.
UINT RefCount(IUnknown* object) {
    object->AddRef();
    return object->Release();
}

TEST_F(DeviceTest, ObjectsHoldTheDeviceAndCountReferences) {
    CreateDevice(16, 16);
    EXPECT_EQ(RefCount(mDevice), 1u);
    IDirect3DTexture9* texture = nullptr;
    // A level count of 0 asks for the whole chain down to 1x1.
    ASSERT_EQ(mDevice->CreateTexture(8, 4, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), S_OK);
    EXPECT_EQ(texture->GetLevelCount(), 4u);  // 8x4, 4x2, 2x1, 1x1
    EXPECT_EQ(RefCount(mDevice), 2u);
    IDirect3DSurface9* level = nullptr;
    // Level 2 halves each side twice: 8 becomes 2 and 4 becomes 1.
    ASSERT_EQ(texture->GetSurfaceLevel(2, &level), S_OK);
    D3DSURFACE_DESC desc;
    level->GetDesc(&desc);
    EXPECT_EQ(desc.Width, 2u);
    EXPECT_EQ(desc.Height, 1u);
    // The 1 left is the test's own reference to the texture: a level has no separate count but
    // shares its texture's. That is why the texture's own release further down can reach 0.
    EXPECT_EQ(level->Release(), 1u);
    mDevice->SetTexture(0, texture);
    // Binding takes a reference of its own. Without the unbinding on the next line the texture
    // would outlive its last release here and go on holding the device.
    EXPECT_EQ(RefCount(texture), 2u);
    mDevice->SetTexture(0, nullptr);
    EXPECT_EQ(texture->Release(), 0u);
    EXPECT_EQ(RefCount(mDevice), 1u);
}

TEST_F(DeviceTest, LockGivesPitchAndOneLockAtATime) {
    CreateDevice(16, 16);
    IDirect3DSurface9* depth = nullptr;
    ASSERT_EQ(mDevice->CreateDepthStencilSurface(10, 6, D3DFMT_D16, D3DMULTISAMPLE_NONE, 0, FALSE, &depth, nullptr),
              S_OK);
    D3DLOCKED_RECT locked;
    ASSERT_EQ(depth->LockRect(&locked, nullptr, 0), S_OK);
    // D16 takes two bytes a pixel, so ten pixels make a row of 20 bytes.
    EXPECT_EQ(locked.Pitch, 20);
    EXPECT_EQ(depth->LockRect(&locked, nullptr, 0), D3DERR_INVALIDCALL);
    depth->UnlockRect();
    const RECT part{2, 3, 5, 6};
    uint8_t* base = nullptr;
    // The whole surface is locked once just to learn where its first byte lies; the partial lock
    // is then measured against that address. Its rectangle starts at x 2, y 3, which is 3 * 20 + 2
    // * 2 = 64 bytes further on.
    depth->LockRect(&locked, nullptr, 0);
    base = static_cast<uint8_t*>(locked.pBits);
    depth->UnlockRect();
    ASSERT_EQ(depth->LockRect(&locked, &part, 0), S_OK);
    EXPECT_EQ(static_cast<uint8_t*>(locked.pBits), base + 3 * 20 + 2 * 2);
    depth->UnlockRect();
    // The right side, 11, lies past the width of 10, and the lock is refused, not cut to fit.
    const RECT outside{8, 0, 11, 2};
    EXPECT_EQ(depth->LockRect(&locked, &outside, 0), D3DERR_INVALIDCALL);
    depth->Release();

    IDirect3DVertexBuffer9* vb = nullptr;
    ASSERT_EQ(mDevice->CreateVertexBuffer(96, 0, D3DFVF_XYZRHW | D3DFVF_TEX1, D3DPOOL_DEFAULT, &vb, nullptr), S_OK);
    void* data = nullptr;
    // Bytes 90 to 98 would run past the buffer's 96, which are four vertices of 24 bytes. The
    // refused lock doesn't count as one: after the next, successful lock a single Unlock balances
    // the buffer and a second is an error.
    EXPECT_EQ(vb->Lock(90, 8, &data, 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(vb->Lock(24, 0, &data, D3DLOCK_DISCARD), S_OK);
    EXPECT_EQ(vb->Unlock(), S_OK);
    EXPECT_EQ(vb->Unlock(), D3DERR_INVALIDCALL);
    vb->Release();
}

TEST_F(DeviceTest, ScriptedCapsCreationAndCallLog) {
    // The script is filled in after SetUp has reset it and before the device is created; TearDown
    // resets it again, so nothing here reaches the next test.
    Script().caps.MaxVertexBlendMatrices = 2;
    Script().caps.MaxVertexBlendMatrixIndex = 0;
    Script().adapterDescriptions = {"first", "GeForce FX 5200"};
    Script().logCalls = true;
    CreateDevice(8, 8);
    D3DCAPS9 caps;
    ASSERT_EQ(mDevice->GetDeviceCaps(&caps), S_OK);
    EXPECT_EQ(caps.MaxVertexBlendMatrices, 2u);
    EXPECT_EQ(caps.MaxVertexBlendMatrixIndex, 0u);
    // One adapter is reported for each description, so index 1 is the second string.
    EXPECT_EQ(mD3d->GetAdapterCount(), 2u);
    D3DADAPTER_IDENTIFIER9 identifier;
    ASSERT_EQ(mD3d->GetAdapterIdentifier(1, 0, &identifier), S_OK);
    EXPECT_STREQ(identifier.Description, "GeForce FX 5200");
    mDevice->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    // The log writes states by number: 27 is D3DRS_ALPHABLENDENABLE, as the table of values in the
    // next test also pins.
    EXPECT_EQ(Script().callLog.back(), "SetRenderState(27, 1)");

    // The failure settings act on the calls that follow and leave the existing objects working:
    // the same mD3d is asked for a second device afterwards. A scripted failure must leave the
    // output pointer null.
    Script().failCreateDirect3D = true;
    EXPECT_EQ(Direct3DCreate9(D3D_SDK_VERSION), nullptr);
    Script().failCreateDirect3D = false;
    Script().createDeviceResult = D3DERR_NOTAVAILABLE;
    D3DPRESENT_PARAMETERS parameters;
    parameters.BackBufferWidth = parameters.BackBufferHeight = 4;
    IDirect3DDevice9* second = nullptr;
    EXPECT_EQ(mD3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, 0, &parameters, &second), D3DERR_NOTAVAILABLE);
    EXPECT_EQ(second, nullptr);
}

TEST(DeviceValues, NumbersThatCrossBoundaries) {
    // The expected numbers are written out so that a changed constant fails here. Some are sums:
    // world matrix 9 is 256 + 9 = 265, and the three lock flags are 0x10 + 0x800 + 0x8000 =
    // 0x8810. The error code is cast to 32 unsigned bits first, as a negative HRESULT widened
    // straight to 64 bits would gain leading ones.
    const std::pair<uint64_t, uint64_t> values[] = {
        {D3DRS_ZENABLE, 7},          {D3DRS_ZWRITEENABLE, 14},       {D3DRS_CULLMODE, 22},
        {D3DRS_ALPHABLENDENABLE, 27}, {D3DRS_LIGHTING, 137},          {D3DRS_AMBIENT, 139},
        {D3DRS_VERTEXBLEND, 151},    {D3DRS_POINTSPRITEENABLE, 156}, {D3DRS_INDEXEDVERTEXBLENDENABLE, 167},
        {D3DRS_BLENDFACTOR, 193},    {D3DRS_SEPARATEALPHABLENDENABLE, 206}, {D3DRS_DESTBLENDALPHA, 208},
        {D3DTS_WORLDMATRIX(9), 265}, {D3DTS_TEXTURE0, 16},           {D3DBLEND_BLENDFACTOR, 14},
        {D3DVBF_0WEIGHTS, 256},      {D3DCREATE_MIXED_VERTEXPROCESSING | D3DCREATE_MULTITHREADED, 0x84},
        {D3DLOCK_READONLY | D3DLOCK_NOSYSLOCK | D3DLOCK_NO_DIRTY_UPDATE, 0x8810},
        {D3DFVF_XYZRHW | D3DFVF_TEX1, 0x104}, {uint32_t(D3DERR_DEVICELOST), 0x88760868},
    };
    for (const auto& [actual, expected] : values) EXPECT_EQ(actual, expected);
    EXPECT_STREQ(DXGetErrorString(D3DERR_DEVICENOTRESET), "D3DERR_DEVICENOTRESET");
    EXPECT_STREQ(DXGetErrorString(E_FAIL), "E_FAIL");
    EXPECT_STREQ(DXGetErrorString(0x12345), "Unknown");
}

TEST(DeviceValues, VertexSizesOfFormats) {
    // Position takes 12 bytes, or 16 with rhw, a normal 12, a colour 4 and a texture coordinate
    // pair 8. Each blend slot adds 4, so the fourth format is 12 + 16 + 12 + 8 = 48 and the last
    // 12 + 4 + 12 + 8 = 36.
    const std::pair<DWORD, UINT> sizes[] = {
        {D3DFVF_XYZRHW | D3DFVF_TEX1, 24},
        {D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1, 32},
        {D3DFVF_XYZ | D3DFVF_DIFFUSE, 16},
        {D3DFVF_XYZB4 | D3DFVF_LASTBETA_UBYTE4 | D3DFVF_NORMAL | D3DFVF_TEX1, 48},
        {D3DFVF_XYZB1 | D3DFVF_NORMAL | D3DFVF_TEX1, 36},
    };
    for (const auto& [fvf, size] : sizes) EXPECT_EQ(D3DXGetFVFVertexSize(fvf), size) << std::hex << fvf;
    const VertexLayout layout = DecodeFvf(D3DFVF_XYZB4 | D3DFVF_LASTBETA_UBYTE4 | D3DFVF_NORMAL | D3DFVF_TEX1);
    // Of the four blend slots the last holds the packed indices, which leaves three weights. They
    // fill bytes 12 to 24, so the indices are at 24, the normal at 28 and the texture coordinates
    // at 28 + 12 = 40.
    EXPECT_EQ(layout.blendWeights, 3);
    EXPECT_EQ(layout.blendIndices, 24);
    EXPECT_EQ(layout.normal, 28);
    EXPECT_EQ(layout.tex[0], 40);
}

// Matches D3DFVF_XYZRHW | D3DFVF_TEX1 byte for byte, 24 bytes in all. The draw calls read raw
// memory by the format code, so the order of the fields must follow it.
struct RhwTexturedVertex {
    float x, y, z, rhw, u, v;
};

// w = z, no view or world change: x / z and y / z on the screen.
void SetPerspective(IDirect3DDevice9* device) {
    // Depth comes out as (z - 0.5) / z: 0 at z 0.5, which is the near plane, 0.5 at z 1 and 0.75
    // at z 2. To land on a chosen screen position, a vertex has to have its x and y multiplied by
    // its z, as the tests below do.
    D3DMATRIX projection{};
    projection._11 = projection._22 = 1.0f;
    projection._33 = 1.0f;
    projection._34 = 1.0f;
    projection._43 = -0.5f;
    device->SetTransform(D3DTS_PROJECTION, &projection);
}

// Laid out for D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1, where the colour stands between position
// and texture coordinates.
struct LitTexturedVertex {
    float x, y, z;
    D3DCOLOR color;
    float u, v;
};

// Pretransformed, lit and textured: triangles drawn straight onto the screen.
struct RhwLitTexturedVertex {
    float x, y, z, rhw;
    D3DCOLOR color;
    float u, v;
};

// A texel whose alpha falls from left to right, of varied colour.
uint32_t FadingTexel(UINT x, UINT y) {
    // Alpha drops by 30 a column, from 255 at x 0 to 45 at x 7, so the function suits textures up
    // to eight texels wide.
    return uint32_t(255 - 30 * x) << 24 | uint32_t(37 * x) << 16 | uint32_t(50 * y) << 8 | (x * y * 13 & 0xFF);
}

// Screen triangles of both faces, textured on stage 0, blended by source alpha where blending is on.
void UseScreenTriangles(IDirect3DDevice9* device, IDirect3DTexture9* texture) {
    // The device holds the texture from here on, so a caller unbinds it before its own release.
    // Whether blending is on is left to the caller, which switches it for each picture.
    device->SetTexture(0, texture);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
}

// Draws two overlapping textured triangles in perspective and flat, once on the hard-wired pixel paths
// and once, with an alpha test that passes everything, on the general one: the pictures must agree.
TEST_F(DeviceTest, HardWiredPixelPathsMatchTheGeneralOne) {
    CreateDevice(32, 32);
    IDirect3DTexture9* texture = MakeTexture(8, 8, [](UINT x, UINT y) {
        return uint32_t(40 + 25 * x) << 24 | uint32_t(30 * y) << 16 | uint32_t(255 - 30 * x) << 8 | 0x40u;
    });
    SetPerspective(mDevice);
    mDevice->SetTexture(0, texture);
    mDevice->SetRenderState(D3DRS_LIGHTING, FALSE);
    mDevice->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    mDevice->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    mDevice->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    mDevice->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1);
    // The four corners have different depths and so different w, which makes the division by w
    // matter for colour and texture coordinates: the corner at x 1, z 3 lands at a third of the
    // half-width.
    const LitTexturedVertex slanted[] = {{-1.0f, -1.0f, 1.0f, 0xFFFFFFFF, 0, 1}, {1.0f, -1.0f, 3.0f, 0xC0FF8040, 1, 1},
                                         {-1.0f, 1.0f, 1.5f, 0x80408020, 0, 0}, {1.0f, 1.0f, 2.0f, 0xFF20FF80, 1, 0}};
    const RhwTexturedVertex flat[] = {{4, 4, 0.4f, 1, 0, 0}, {28, 6, 0.4f, 1, 1, 0}, {6, 26, 0.4f, 1, 0, 1}};
    // Draws one full picture. The opaque strip goes first; the same strip then passes the depth
    // test on equal depth and is blended over it, and the flat triangle follows. The state is set
    // anew in each run because the one before ends with blending on and the flat vertex format.
    const auto draw = [&](bool general, DWORD alphaOp) {
        mDevice->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0x80102030, 1.0f, 0);
        mDevice->SetRenderState(D3DRS_ALPHATESTENABLE, general ? TRUE : FALSE);
        mDevice->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_ALWAYS);
        mDevice->SetTextureStageState(0, D3DTSS_ALPHAOP, alphaOp);
        mDevice->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
        mDevice->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
        mDevice->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1);
        EXPECT_EQ(mDevice->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, slanted, sizeof(LitTexturedVertex)), S_OK);
        mDevice->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        mDevice->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        mDevice->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
        mDevice->SetRenderState(D3DRS_SEPARATEALPHABLENDENABLE, TRUE);
        mDevice->SetRenderState(D3DRS_SRCBLENDALPHA, D3DBLEND_SRCALPHA);
        mDevice->SetRenderState(D3DRS_DESTBLENDALPHA, D3DBLEND_INVSRCALPHA);
        EXPECT_EQ(mDevice->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, slanted, sizeof(LitTexturedVertex)), S_OK);
        mDevice->SetFVF(D3DFVF_XYZRHW | D3DFVF_TEX1);
        EXPECT_EQ(mDevice->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, flat, sizeof(RhwTexturedVertex)), S_OK);
        return ReadBack();
    };
    // SELECTARG1 takes the texture's alpha alone, MODULATE multiplies it by the vertex colour's,
    // so both ways of getting the alpha are compared.
    for (DWORD alphaOp : {DWORD(D3DTOP_SELECTARG1), DWORD(D3DTOP_MODULATE)}) {
        const std::vector<uint32_t> fast = draw(false, alphaOp);
        EXPECT_EQ(fast, draw(true, alphaOp)) << alphaOp;
        // The centre pixel must differ from the clear colour, or two empty pictures would count as
        // agreeing.
        EXPECT_NE(fast[16 * 32 + 16], 0x80102030u);
    }
    mDevice->SetTexture(0, nullptr);
    texture->Release();
}

// A grid of small triangles slanted in depth and running past the target's right edge, drawn through
// every addressing, filter and hard-wired path: each vector level gives the pixel-by-pixel pictures.
TEST_F(DeviceTest, VectorSpanLoopsGiveThePixelByPixelPictures) {
    CreateDevice(37, 29);  // spans end at odd places and at the row's end
    SetPerspective(mDevice);
    std::vector<LitTexturedVertex> grid;
    constexpr int kCells = 7;
    // Gives grid corner (i, j). On the screen x runs from -1.1 to 1.4, past both sides of the
    // visible -1 to 1. The texture coordinates reach from -1.5 to 2.7 and from 2.5 down to -2.4,
    // well outside 0 to 1, so wrapping and clamping give different texels.
    const auto corner = [](int i, int j) {
        const float x = -1.1f + 2.5f * float(i) / kCells, y = -1.0f + 2.0f * float(j) / kCells;
        const float z = 1.0f + 0.3f * float(i) + 0.1f * float(j * j % 5);
        return LitTexturedVertex{x * z, y * z, z, uint32_t(60 + 25 * i) << 24 | uint32_t(255 - 30 * j) << 16 | 0x80C0u,
                                 -1.5f + 0.6f * float(i), 2.5f - 0.7f * float(j)};
    };
    // Each cell gives two triangles that share its diagonal, 98 in all. Neighbouring cells call
    // corner with the same numbers and so get identical vertices, which leaves no cracks between
    // them.
    for (int j = 0; j < kCells; ++j)
        for (int i = 0; i < kCells; ++i)
            for (auto [di, dj] : {std::pair{0, 0}, {1, 0}, {0, 1}, {1, 0}, {1, 1}, {0, 1}}) grid.push_back(corner(i + di, j + dj));
    mDevice->SetRenderState(D3DRS_LIGHTING, FALSE);
    mDevice->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    mDevice->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    mDevice->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    mDevice->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    mDevice->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1);
    const auto texel = [](UINT x, UINT y) {
        return uint32_t(255 - 20 * x) << 24 | uint32_t(37 * x) << 16 | uint32_t(50 * y) << 8 | (x * y * 13 & 0xFF);
    };
    for (UINT size : {8u, 6u}) {  // a power of two and not
        // The height is one less than the width, giving 8x7 and 6x5, so a mix-up of the two sides
        // would show.
        IDirect3DTexture9* texture = MakeTexture(size, size - 1, texel);
        mDevice->SetTexture(0, texture);
        for (DWORD address : {DWORD(D3DTADDRESS_WRAP), DWORD(D3DTADDRESS_CLAMP)}) {
            for (DWORD filter : {DWORD(D3DTEXF_POINT), DWORD(D3DTEXF_LINEAR)}) {
                for (DWORD alphaOp : {DWORD(D3DTOP_SELECTARG1), DWORD(D3DTOP_MODULATE)}) {
                    mDevice->SetSamplerState(0, D3DSAMP_ADDRESSU, address);
                    mDevice->SetSamplerState(0, D3DSAMP_ADDRESSV, address);
                    mDevice->SetSamplerState(0, D3DSAMP_MAGFILTER, filter);
                    mDevice->SetSamplerState(0, D3DSAMP_MINFILTER, filter);
                    mDevice->SetTextureStageState(0, D3DTSS_ALPHAOP, alphaOp);
                    // The first picture is drawn at the plain level and is the reference for the
                    // others; that first pass compares it with itself. Depth and colour are
                    // cleared for each level, so no picture depends on the one before.
                    std::vector<std::vector<uint32_t>> pictures;
                    for (Simd level : SimdLevelsOffered()) {
                        SetSimdLevel(level);
                        mDevice->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0x40102030, 1.0f, 0);
                        // There is no clear between the two passes: the blended grid has the
                        // depths of the opaque one and passes on equality, so its depths have to
                        // come out the same in both.
                        for (BOOL blend : {FALSE, TRUE}) {  // opaque, then blended over it
                            mDevice->SetRenderState(D3DRS_ALPHABLENDENABLE, blend);
                            EXPECT_EQ(mDevice->DrawPrimitiveUP(D3DPT_TRIANGLELIST, UINT(grid.size() / 3), grid.data(),
                                                               sizeof(LitTexturedVertex)),
                                      S_OK);
                        }
                        pictures.push_back(ReadBack());
                        EXPECT_EQ(pictures.back(), pictures.front())
                            << SimdName(level) << " size " << size << " address " << address << " filter " << filter
                            << " alpha " << alphaOp;
                    }
                }
            }
        }
        mDevice->SetTexture(0, nullptr);
        texture->Release();
    }
    // The level outlasts this test's device, so it is put back for the tests that follow.
    SetSimdLevel(BestSimd());
}

// Slivers a pixel to four wide and the height of the target, overlapping and in front of one another,
// under each hard-wired path and filter: the loop that packs a narrow triangle's rows into its lanes
// gives the pixel-by-pixel pictures at every vector level.
TEST_F(DeviceTest, NarrowTrianglesGiveThePixelByPixelPictures) {
    CreateDevice(37, 29);
    std::vector<RhwLitTexturedVertex> slivers;
    // Left sides advance by 1.45 pixels while widths go from 0.8 to 3.5, so the wider slivers
    // cover their neighbours. Even ones start from depth 0.6 and odd ones from 0.3, so a later
    // sliver lies now in front of and now behind the one before it.
    for (int k = 0; k < 24; ++k) {
        const float left = 1.0f + 1.45f * float(k), width = 0.8f + 0.9f * float(k % 4);
        const float top = 0.5f + float(k % 3), bottom = 27.5f - float(k % 5);
        const float z = (k % 2 ? 0.3f : 0.6f) + 0.01f * float(k), rhw = 1.0f / (1.0f + 0.1f * float(k % 7));
        // The factors keep each channel within its byte for all 24 slivers: at k 23 alpha is 251,
        // red 48 and green 224. A larger count would carry one channel into the next.
        const D3DCOLOR color =
            uint32_t(90 + 7 * k) << 24 | uint32_t(255 - 9 * k) << 16 | uint32_t(40 + 8 * k) << 8 | 0x60u;
        slivers.push_back({left, top, z, rhw, color, 0.1f * float(k), -0.3f});
        slivers.push_back(
            {left + width, bottom, z + 0.05f, rhw * 0.8f, color ^ 0x00FF00FFu, 0.1f * float(k) + 0.4f, 1.7f});
        // The exclusive or flips the low seven bits of alpha, so alpha changes along the sliver:
        // at k 0 it goes from 90 to 37.
        slivers.push_back(
            {left - 0.4f, bottom - 2.0f, z - 0.05f, rhw, color ^ 0x7F000000u, 0.1f * float(k) - 0.2f, 1.2f});
    }
    IDirect3DTexture9* texture = MakeTexture(8, 8, FadingTexel);
    UseScreenTriangles(mDevice, texture);
    // The alpha factors and the blend factor are set once here but act only in the row that turns
    // separate alpha blending on.
    mDevice->SetRenderState(D3DRS_SRCBLENDALPHA, D3DBLEND_SRCALPHA);
    mDevice->SetRenderState(D3DRS_DESTBLENDALPHA, D3DBLEND_BLENDFACTOR);
    mDevice->SetRenderState(D3DRS_BLENDFACTOR, 0xC0FFFFFF);
    mDevice->SetRenderState(D3DRS_ALPHAREF, 0x80);
    mDevice->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    struct SetUp {
        const char* name;
        BOOL blend, separateAlpha, alphaTest, depthWrite;
        DWORD alphaOp;
    };
    // Each row sets up one drawing path. The row with the blend factor also stops depth writes, so
    // there the slivers don't hide one another and are blended in the order they were drawn.
    const SetUp setUps[] = {
        {"opaque", FALSE, FALSE, FALSE, TRUE, D3DTOP_SELECTARG1},
        {"blended", TRUE, FALSE, FALSE, TRUE, D3DTOP_MODULATE},
        {"blend factor alpha", TRUE, TRUE, FALSE, FALSE, D3DTOP_SELECTARG1},
        {"alpha tested", FALSE, FALSE, TRUE, TRUE, D3DTOP_SELECTARG1},
    };
    for (const SetUp& setUp : setUps) {
        mDevice->SetRenderState(D3DRS_ALPHABLENDENABLE, setUp.blend);
        mDevice->SetRenderState(D3DRS_SEPARATEALPHABLENDENABLE, setUp.separateAlpha);
        mDevice->SetRenderState(D3DRS_ALPHATESTENABLE, setUp.alphaTest);
        mDevice->SetRenderState(D3DRS_ZWRITEENABLE, setUp.depthWrite);
        mDevice->SetTextureStageState(0, D3DTSS_ALPHAOP, setUp.alphaOp);
        for (DWORD filter : {DWORD(D3DTEXF_POINT), DWORD(D3DTEXF_LINEAR)}) {
            mDevice->SetSamplerState(0, D3DSAMP_MAGFILTER, filter);
            mDevice->SetSamplerState(0, D3DSAMP_MINFILTER, filter);
            std::vector<std::vector<uint32_t>> pictures;
            for (Simd level : SimdLevelsOffered()) {
                SetSimdLevel(level);
                mDevice->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0x60102030, 1.0f, 0);
                EXPECT_EQ(mDevice->DrawPrimitiveUP(D3DPT_TRIANGLELIST, UINT(slivers.size() / 3),
                                                   slivers.data(), sizeof(RhwLitTexturedVertex)),
                          S_OK);
                pictures.push_back(ReadBack());
                EXPECT_EQ(pictures.back(), pictures.front())
                    << SimdName(level) << " " << setUp.name << " filter " << filter;
            }
            // Equal pictures prove little if nothing was drawn, so more than 300 of the 37 * 29 =
            // 1073 pixels must have left the clear colour.
            const auto drawn = std::count_if(pictures.front().begin(), pictures.front().end(),
                                             [](uint32_t p) { return p != 0x60102030u; });
            EXPECT_GT(drawn, 300) << setUp.name;
        }
    }
    SetSimdLevel(BestSimd());
    mDevice->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
    mDevice->SetRenderState(D3DRS_SEPARATEALPHABLENDENABLE, FALSE);
    mDevice->SetTexture(0, nullptr);
    texture->Release();
}

// Small triangles of one draw call drawn over one another again and again, each a few pixels, blended
// or depth-tested by their order: pixels that wait to be shaded across triangles give the pixel-by-pixel
// pictures at every vector level, where a later triangle takes a pixel an earlier one still holds, and
// where more small triangles than the loop keeps planes for follow them covering no pixel centre.
TEST_F(DeviceTest, SmallTrianglesOverOneAnotherGiveThePixelByPixelPictures) {
    CreateDevice(16, 12);
    std::vector<RhwLitTexturedVertex> stack;
    for (int k = 0; k < 60; ++k) {
        // The offsets repeat every 7 and every 5 triangles, so all 60 start within about 2.3 by
        // 1.2 pixels of each other and pile up on the same few pixels. Depth repeats every 11,
        // which puts later triangles both before and behind earlier ones.
        const float x = 3.0f + 0.37f * float(k % 7), y = 2.0f + 0.29f * float(k % 5);
        const float z = 0.2f + 0.013f * float(k % 11), rhw = 1.0f / (1.0f + 0.1f * float(k % 3));
        const D3DCOLOR color = uint32_t(70 + 3 * k) << 24 | uint32_t(255 - 4 * k) << 16 | uint32_t(30 + 3 * k) << 8 | 0x50u;
        stack.push_back({x, y, z, rhw, color, 0.05f * float(k), 0.1f});
        stack.push_back({x + 2.0f + float(k % 4), y + 0.5f, z + 0.02f, rhw, color ^ 0x0000FFFFu, 0.05f * float(k) + 0.5f, 0.3f});
        stack.push_back({x + 0.5f, y + 2.5f + float(k % 3), z - 0.01f, rhw * 0.9f, color, 0.05f * float(k), 0.9f});
    }
    // This first triangle is the only one of the list that fills pixels. The twelve after it must
    // leave its pixels, which may still be waiting to be shaded, as they are.
    std::vector<RhwLitTexturedVertex> behindEmpty = {{2.2f, 2.2f, 0.4f, 1.0f, 0xC040A0FFu, 0.1f, 0.2f},
                                                     {4.8f, 2.2f, 0.4f, 0.9f, 0xFF20FF40u, 0.9f, 0.3f},
                                                     {2.2f, 4.8f, 0.4f, 0.8f, 0x80FF8020u, 0.2f, 0.8f}};
    for (int k = 0; k < 12; ++k) {
        // A sliver along a line halfway between two rows of pixel centres: a row in its box, no pixel inside.
        const float x = 7.6f - 0.3f * float(k % 2), z = 0.2f + 0.05f * float(k);
        const D3DCOLOR color = 0xFF000000u | uint32_t(20 * k) << 8;
        // With x at 7.6 the sliver crosses row 3 from 8.5 to 8.55, between the pixel centres at 8
        // and 9. Its colour, rhw and texture coordinates are far from the first triangle's, so
        // shading a waiting pixel with a sliver's values would change the picture.
        behindEmpty.push_back({x, 2.1f, z, 0.5f, color, 5.0f, -3.0f});
        behindEmpty.push_back({x + 1.8f, 3.9f, z, 2.0f, color, -4.0f, 6.0f});
        behindEmpty.push_back({x + 1.9f, 3.9f, z, 1.0f, color, 7.0f, 2.0f});
    }
    IDirect3DTexture9* texture = MakeTexture(8, 8, FadingTexel);
    UseScreenTriangles(mDevice, texture);
    mDevice->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    mDevice->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    mDevice->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    for (const std::vector<RhwLitTexturedVertex>* triangles : {&stack, &behindEmpty}) {
        for (BOOL blend : {FALSE, TRUE}) {
            mDevice->SetRenderState(D3DRS_ALPHABLENDENABLE, blend);
            // Alpha is modulated by the vertex colour only when blending, so the two rounds differ
            // in their texture stage as well as in the blend.
            mDevice->SetTextureStageState(0, D3DTSS_ALPHAOP, blend ? D3DTOP_MODULATE : D3DTOP_SELECTARG1);
            std::vector<std::vector<uint32_t>> pictures;
            for (Simd level : SimdLevelsOffered()) {
                SetSimdLevel(level);
                mDevice->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0x60102030, 1.0f, 0);
                EXPECT_EQ(mDevice->DrawPrimitiveUP(D3DPT_TRIANGLELIST, UINT(triangles->size() / 3),
                                                   triangles->data(), sizeof(RhwLitTexturedVertex)),
                          S_OK);
                pictures.push_back(ReadBack());
                EXPECT_EQ(pictures.back(), pictures.front())
                    << SimdName(level) << " blend " << blend << " behind empty " << (triangles == &behindEmpty);
            }
            // At least one pixel must differ from the clear colour.
            EXPECT_NE(std::count(pictures.front().begin(), pictures.front().end(), 0x60102030u),
                      ptrdiff_t(pictures.front().size()));
        }
    }
    SetSimdLevel(BestSimd());
    mDevice->SetTexture(0, nullptr);
    texture->Release();
}

// An indexed list of small triangles of every size up to a few pixels, in perspective, facing both ways, some
// through the near plane and some left out by their indices, drawn through each path and filter choice: the
// planes made eight triangles at a time give the pictures made one triangle at a time.
TEST_F(DeviceTest, IndexedListsOfSmallTrianglesGiveThePixelByPixelPictures) {
    CreateDevice(96, 80);
    SetPerspective(mDevice);
    uint32_t seed = 12345;
    // A small generator with a fixed seed, so each run draws the same triangles. The
    // multiplication wraps in 32 unsigned bits by design. The upper 24 bits divided by 2 to the
    // 24th give a fraction below 1, and 24 bits fit a float exactly.
    const auto next = [&seed](float low, float high) {
        seed = seed * 1664525u + 1013904223u;
        return low + (high - low) * float(seed >> 8) / float(1 << 24);
    };
    std::vector<LitTexturedVertex> vertices;
    std::vector<uint16_t> indices;
    // 2003 is 250 * 8 + 3, so the last group of eight is only partly filled. The 6009 vertices
    // still fit 16-bit indices.
    for (int k = 0; k < 2003; ++k) {
        // In pixels of the target; depth 0.5 is the near plane.
        const float x = next(-4.0f, 100.0f), y = next(-4.0f, 84.0f), z = next(0.45f, 3.0f), size = next(0.3f, 9.0f);
        const auto first = uint16_t(vertices.size());
        for (int corner = 0; corner < 3; ++corner) {
            const float px = x + next(-size, size), py = y + next(-size, size), pz = z + next(-0.1f, 0.1f);
            const D3DCOLOR color = uint32_t(next(0.0f, 255.0f)) << 24 | uint32_t(next(0.0f, 255.0f)) << 16 |
                                   uint32_t(next(0.0f, 255.0f)) << 8 | uint32_t(next(0.0f, 255.0f));
            // Turns target pixels back into positions for the 96 by 80 target: pixel 48 becomes 0
            // and pixel 72 becomes 0.5, and y is turned over because rows count downwards.
            // Multiplying by the depth cancels the later division by w.
            vertices.push_back({(px / 48.0f - 1.0f) * pz, (1.0f - py / 40.0f) * pz, pz, color, next(-3.0f, 4.0f),
                                next(-3.0f, 4.0f)});
        }
        // Every seventh shares a vertex with the one before; every thirteenth points past the vertices.
        const auto shared = uint16_t(k % 7 == 6 ? first - 1 : first);
        // For k 6 the first vertex is 18, and the triangle takes 17 instead, the last corner of
        // the one before; k 0 never shares, so the subtraction can't go below zero. Index 0xFFF0
        // is 65520, far past the 6009 vertices: that triangle is dropped while the draw call still
        // succeeds.
        indices.insert(indices.end(), {shared, uint16_t(first + 1), uint16_t(k % 13 == 12 ? 0xFFF0 : first + 2)});
    }
    // The multiplications wrap and scatter the bits over all four channels, so neighbouring texels
    // differ strongly and a slightly wrong texture coordinate shows in the picture.
    IDirect3DTexture9* texture = MakeTexture(32, 32, [](UINT x, UINT y) { return (x * 97u + y * 1031u) * 2654435761u; });
    mDevice->SetRenderState(D3DRS_LIGHTING, FALSE);
    mDevice->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    mDevice->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    mDevice->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    mDevice->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1);
    struct SetUp {
        const char* name;
        bool textured;
        BOOL blend;
        DWORD cull, magFilter, minFilter;
    };
    // The rows cover each culling mode. In the fourth the two filters differ, so each triangle has
    // to choose between them by how many texels fall on a pixel; in the others the choice has no
    // effect. The last row binds no texture.
    const SetUp setUps[] = {
        {"opaque", true, FALSE, D3DCULL_CCW, D3DTEXF_LINEAR, D3DTEXF_LINEAR},
        {"blended", true, TRUE, D3DCULL_CCW, D3DTEXF_LINEAR, D3DTEXF_LINEAR},
        {"both faces", true, TRUE, D3DCULL_NONE, D3DTEXF_POINT, D3DTEXF_POINT},
        {"filter by texels per pixel", true, TRUE, D3DCULL_CW, D3DTEXF_POINT, D3DTEXF_LINEAR},
        {"untextured", false, TRUE, D3DCULL_NONE, D3DTEXF_LINEAR, D3DTEXF_LINEAR},
    };
    for (const SetUp& setUp : setUps) {
        mDevice->SetTexture(0, setUp.textured ? texture : nullptr);
        mDevice->SetRenderState(D3DRS_ALPHABLENDENABLE, setUp.blend);
        mDevice->SetTextureStageState(0, D3DTSS_ALPHAOP, setUp.blend ? D3DTOP_MODULATE : D3DTOP_SELECTARG1);
        mDevice->SetRenderState(D3DRS_CULLMODE, setUp.cull);
        mDevice->SetSamplerState(0, D3DSAMP_MAGFILTER, setUp.magFilter);
        mDevice->SetSamplerState(0, D3DSAMP_MINFILTER, setUp.minFilter);
        std::vector<std::vector<uint32_t>> pictures;
        for (Simd level : SimdLevelsOffered()) {
            SetSimdLevel(level);
            mDevice->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0x60102030, 1.0f, 0);
            EXPECT_EQ(mDevice->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, UINT(vertices.size()),
                                                     UINT(indices.size() / 3), indices.data(), D3DFMT_INDEX16,
                                                     vertices.data(), sizeof(LitTexturedVertex)),
                      S_OK);
            pictures.push_back(ReadBack());
            EXPECT_EQ(pictures.back(), pictures.front()) << SimdName(level) << " " << setUp.name;
        }
        const auto drawn = std::count_if(pictures.front().begin(), pictures.front().end(),
                                         [](uint32_t p) { return p != 0x60102030u; });
        // More than 4000 of the 96 * 80 = 7680 pixels must be drawn in each row, even where
        // culling drops one of the two facings.
        EXPECT_GT(drawn, 4000) << setUp.name;
    }
    SetSimdLevel(BestSimd());
    mDevice->SetTexture(0, nullptr);
    texture->Release();
}

// Opaque triangles under each alpha test: the texture's alpha tested in the lanes at every vector
// level gives the pixels of the general path (depth test ALWAYS, which passes wherever LESSEQUAL
// does here: one strip over a cleared depth buffer).
TEST_F(DeviceTest, AlphaTestedSpansGiveTheGeneralPathsPictures) {
    CreateDevice(37, 29);
    SetPerspective(mDevice);
    // Alpha runs from 0 to 252 in steps of 4 and crosses the reference 0x80: texel (4, 0) is
    // exactly 128. That gives the functions for less, equal and greater something to pass.
    IDirect3DTexture9* texture = MakeTexture(8, 8, [](UINT x, UINT y) {
        return uint32_t(x * 32 + y * 4) << 24 | uint32_t(37 * x) << 16 | uint32_t(50 * y) << 8 | 0x40u;
    });
    mDevice->SetTexture(0, texture);
    mDevice->SetRenderState(D3DRS_LIGHTING, FALSE);
    mDevice->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    mDevice->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
    mDevice->SetRenderState(D3DRS_ALPHAREF, 0x80);
    mDevice->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    mDevice->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    mDevice->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    mDevice->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1);
    const LitTexturedVertex slanted[] = {{-1.1f, -1.0f, 1.0f, 0xFFFFFFFF, -0.5f, 1.5f},
                                         {1.2f, -1.0f, 3.0f, 0xC0FF8040, 1.5f, 1.5f},
                                         {-1.1f, 1.0f, 1.5f, 0x80408020, -0.5f, -0.5f},
                                         {1.2f, 1.0f, 2.0f, 0xFF20FF80, 1.5f, -0.5f}};
    // Both the colour and the depth are cleared for each run. The far corner at z 3 has a depth of
    // about 0.83, below the cleared 1.0, so LESSEQUAL and ALWAYS let the same pixels through and
    // only the path taken differs.
    const auto draw = [&](DWORD func, DWORD depthFunc) {
        mDevice->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0x40102030, 1.0f, 0);
        mDevice->SetRenderState(D3DRS_ALPHAFUNC, func);
        mDevice->SetRenderState(D3DRS_ZFUNC, depthFunc);
        EXPECT_EQ(mDevice->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, slanted, sizeof(LitTexturedVertex)), S_OK);
        return ReadBack();
    };
    // The comparison functions are consecutive numbers from NEVER to ALWAYS, so counting visits
    // all eight.
    for (DWORD func = D3DCMP_NEVER; func <= D3DCMP_ALWAYS; ++func) {
        SetSimdLevel(Simd::kOff);
        // The reference is made once for each function, at the plain level with depth test ALWAYS.
        // The loop below begins at the plain level too, but with LESSEQUAL, so that path is
        // compared with the general one even without vectors.
        const std::vector<uint32_t> general = draw(func, D3DCMP_ALWAYS);
        for (Simd level : SimdLevelsOffered()) {
            SetSimdLevel(level);
            EXPECT_EQ(draw(func, D3DCMP_LESSEQUAL), general) << SimdName(level) << " function " << func;
        }
        const auto drawn = std::count_if(general.begin(), general.end(), [](uint32_t p) { return p != 0x40102030u; });
        // Checks both directions: NEVER leaves the clear colour everywhere, and each of the other
        // seven functions draws at least one pixel.
        EXPECT_EQ(drawn == 0, func == D3DCMP_NEVER) << func;
    }
    mDevice->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
    SetSimdLevel(BestSimd());
    mDevice->SetTexture(0, nullptr);
    texture->Release();
}

// The figure's edges: blended by source alpha on the colour channels and the destination's alpha
// weighed by the blend factor's, over a half-transparent clear. Every vector level gives the pixels of
// the general path (depth test ALWAYS, which passes wherever LESSEQUAL does: one strip over a cleared
// depth buffer), for each texture size and filter and both alpha set-ups.
TEST_F(DeviceTest, BlendFactorAlphaSpansGiveTheGeneralPathsPictures) {
    CreateDevice(37, 29);
    SetPerspective(mDevice);
    mDevice->SetRenderState(D3DRS_LIGHTING, FALSE);
    mDevice->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    mDevice->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
    mDevice->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    mDevice->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    mDevice->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    mDevice->SetRenderState(D3DRS_SEPARATEALPHABLENDENABLE, TRUE);
    mDevice->SetRenderState(D3DRS_SRCBLENDALPHA, D3DBLEND_SRCALPHA);
    mDevice->SetRenderState(D3DRS_DESTBLENDALPHA, D3DBLEND_BLENDFACTOR);
    // The factor's alpha, 0xC0, is about three quarters. Over the clear's alpha of 96 the target
    // keeps about 72, and a source alpha of 128 adds 128 * 128 / 255, about 64, to make about 136.
    // The colour channels don't use this factor.
    mDevice->SetRenderState(D3DRS_BLENDFACTOR, 0xC0FFFFFF);
    mDevice->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    mDevice->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1);
    const LitTexturedVertex slanted[] = {{-1.1f, -1.0f, 1.0f, 0xFFFFFFFF, -0.5f, 1.5f},
                                         {1.2f, -1.0f, 3.0f, 0xC0FF8040, 1.5f, 1.5f},
                                         {-1.1f, 1.0f, 1.5f, 0x80408020, -0.5f, -0.5f},
                                         {1.2f, 1.0f, 2.0f, 0x20FF2080, 1.5f, -0.5f}};
    const auto texel = [](UINT x, UINT y) {
        return uint32_t(255 - 30 * x) << 24 | uint32_t(37 * x) << 16 | uint32_t(50 * y) << 8 | (x * y * 13 & 0xFF);
    };
    // The depth function is the one thing that varies here, as it selects the path; texture,
    // filter and alpha set-up come from the loops below.
    const auto draw = [&](DWORD depthFunc) {
        mDevice->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0x60102030, 1.0f, 0);
        mDevice->SetRenderState(D3DRS_ZFUNC, depthFunc);
        EXPECT_EQ(mDevice->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, slanted, sizeof(LitTexturedVertex)), S_OK);
        return ReadBack();
    };
    for (UINT size : {8u, 6u}) {  // a power of two and not
        IDirect3DTexture9* texture = MakeTexture(size, size, texel);
        mDevice->SetTexture(0, texture);
        for (DWORD filter : {DWORD(D3DTEXF_POINT), DWORD(D3DTEXF_LINEAR)}) {
            for (DWORD alphaOp : {DWORD(D3DTOP_SELECTARG1), DWORD(D3DTOP_MODULATE)}) {
                mDevice->SetSamplerState(0, D3DSAMP_MAGFILTER, filter);
                mDevice->SetSamplerState(0, D3DSAMP_MINFILTER, filter);
                mDevice->SetTextureStageState(0, D3DTSS_ALPHAOP, alphaOp);
                SetSimdLevel(Simd::kOff);
                // Drawn afresh for each combination, since texture, filter and alpha set-up all
                // change the expected pixels.
                const std::vector<uint32_t> general = draw(D3DCMP_ALWAYS);
                for (Simd level : SimdLevelsOffered()) {
                    SetSimdLevel(level);
                    EXPECT_EQ(draw(D3DCMP_LESSEQUAL), general)
                        << SimdName(level) << " size " << size << " filter " << filter << " alpha " << alphaOp;
                }
                // The reference must hold at least one pixel that isn't the clear colour, or all
                // the comparisons above could pass on empty pictures.
                EXPECT_NE(std::count(general.begin(), general.end(), 0x60102030u), ptrdiff_t(general.size()));
            }
        }
        mDevice->SetTexture(0, nullptr);
        texture->Release();
    }
    mDevice->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
    mDevice->SetRenderState(D3DRS_SEPARATEALPHABLENDENABLE, FALSE);
    SetSimdLevel(BestSimd());
}

// Laid out for D3DFVF_XYZRHW | D3DFVF_DIFFUSE: screen position, then colour, 20 bytes without
// texture coordinates.
struct RhwColorVertex {
    float x, y, z, rhw;
    D3DCOLOR color;
};

TEST_F(DeviceTest, SharedEdgesAreFilledOnceAndQuadsCoverWholePixels) {
    CreateDevice(16, 16);
    mDevice->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    // With no depth test and both blend factors at one, each fill adds 0x20 to a channel. A pixel
    // filled by two neighbouring triangles would read 0x40.
    mDevice->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    mDevice->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    mDevice->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
    mDevice->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
    mDevice->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
    // A fan of triangles round an off-centre point, edges at odd slopes; then a quad on whole pixels.
    const D3DCOLOR c = 0xFF202020;
    // The first vertex is the fan's centre. The last repeats the second to close the ring, so
    // seven vertices give five triangles.
    const RhwColorVertex star[] = {{5.3f, 6.7f, 0, 1, c},  {0.0f, 0.0f, 0, 1, c},   {9.7f, 0.2f, 0, 1, c},
                                   {12.5f, 8.5f, 0, 1, c}, {6.1f, 13.9f, 0, 1, c}, {0.0f, 11.0f, 0, 1, c},
                                   {0.0f, 0.0f, 0, 1, c}};
    mDevice->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    ASSERT_EQ(mDevice->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 5, star, sizeof(RhwColorVertex)), S_OK);
    const std::vector<uint32_t> pixels = ReadBack();
    for (uint32_t p : pixels) EXPECT_TRUE((p & 0xFF) == 0 || (p & 0xFF) == 0x20) << std::hex << p;

    mDevice->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    // The corners lie on pixel centres. Centres on the left and top edges belong to the quad and
    // those on the right and bottom don't, so columns 2 to 9 and rows 3 to 6 are filled, 32
    // pixels.
    const RhwColorVertex quad[] = {{2, 3, 0, 1, c}, {10, 3, 0, 1, c}, {10, 7, 0, 1, c}, {2, 7, 0, 1, c}};
    mDevice->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, quad, sizeof(RhwColorVertex));
    const std::vector<uint32_t> covered = ReadBack();
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            EXPECT_EQ(covered[y * 16 + x] & 0xFF, (x >= 2 && x < 10 && y >= 3 && y < 7) ? 0x20u : 0u) << x << "," << y;
}

// Random triangles, slivers, small ones and ones reaching far past the target among them: the pixels
// filled are exactly those whose centres the snapped edge functions (top-left rule) put inside.
TEST_F(DeviceTest, FilledPixelsAreThoseInsideTheEdgeFunctions) {
    constexpr int kWidth = 40, kHeight = 30;
    CreateDevice(kWidth, kHeight);
    mDevice->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    mDevice->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    mDevice->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
    uint32_t seed = 12345;
    // The seed is fixed, so the triangle number printed on a failure names the same triangle in
    // the next run.
    const auto random = [&seed](float low, float high) {
        seed = seed * 1664525u + 1013904223u;
        return low + (high - low) * float(seed >> 8) / float(1 << 24);
    };
    // Slivers whose only pixel centres inside lie on their left or top edges.
    constexpr DWORD kWhite = 0xFFFFFFFF;
    // The first has its left edge on x 5 from 3.7 to 5.3 and so owns the centres (5, 4) and (5,
    // 5). The second has its top edge on y 5 and owns the centres at x 4, 5 and 6. The third owns
    // (7, 7) alone.
    const RhwColorVertex slivers[][3] = {{{5.0f, 3.7f, 0, 1, kWhite}, {5.4f, 5.3f, 0, 1, kWhite}, {5.0f, 5.3f, 0, 1, kWhite}},
                                         {{3.6f, 5.0f, 0, 1, kWhite}, {6.2f, 5.0f, 0, 1, kWhite}, {4.0f, 5.4f, 0, 1, kWhite}},
                                         {{7.0f, 6.6f, 0, 1, kWhite}, {7.3f, 7.4f, 0, 1, kWhite}, {7.0f, 7.4f, 0, 1, kWhite}}};
    constexpr int kRandom = 300;
    for (int n = 0; n < kRandom + int(std::size(slivers)); ++n) {
        RhwColorVertex v[3];
        // The fixed slivers come after the random triangles, as numbers 300 to 302.
        if (n >= kRandom) {
            std::copy(std::begin(slivers[n - kRandom]), std::end(slivers[n - kRandom]), v);
        } else {
            // Every third triangle may reach 400 pixels beyond the target on any side, which puts
            // corners far outside the area that can be filled.
            const float reach = n % 3 == 0 ? 400.0f : 30.0f;
            for (RhwColorVertex& p : v) p = {random(-reach, kWidth + reach), random(-reach, kHeight + reach), 0, 1, kWhite};
            if (n % 3 == 1) {  // at most 17 pixels across, at the target's edges too
                const float size = random(0.5f, 17.0f);
                v[0].x = random(-8.0f, kWidth + 8.0f), v[0].y = random(-8.0f, kHeight + 8.0f);
                for (int i = 1; i < 3; ++i) v[i].x = v[0].x + random(-size, size), v[i].y = v[0].y + random(-size, size);
            }
            // Moves the third corner almost straight above or below the first and almost level
            // with the second, which makes one edge nearly vertical and another nearly horizontal.
            if (n % 5 == 0) v[2] = {v[0].x + random(-0.3f, 0.3f), v[1].y + random(-0.3f, 0.3f), 0, 1, kWhite};
        }
        mDevice->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
        ASSERT_EQ(mDevice->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, v, sizeof(RhwColorVertex)), S_OK);
        const std::vector<uint32_t> pixels = ReadBack();
        int64_t X[3], Y[3];
        // Corners are snapped to sixteenths of a pixel, so 5.4 becomes 86. From here on the
        // arithmetic is in whole numbers and exact, so a centre that lies right on an edge is
        // recognised as such.
        for (int i = 0; i < 3; ++i) X[i] = std::llround(v[i].x * 16), Y[i] = std::llround(v[i].y * 16);
        // Twice the signed area, positive for a triangle that runs clockwise on the screen.
        // Swapping two corners of the others gives all triangles one winding, so a single sign
        // test serves the three edges. Zero area means that nothing may be filled.
        const int64_t area = (X[1] - X[0]) * (Y[2] - Y[0]) - (X[2] - X[0]) * (Y[1] - Y[0]);
        if (area < 0) std::swap(X[1], X[2]), std::swap(Y[1], Y[2]);
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                bool inside = area != 0;
                for (int e = 0; e < 3; ++e) {
                    const int64_t dx = X[(e + 1) % 3] - X[e], dy = Y[(e + 1) % 3] - Y[e];
                    // In this winding a top edge runs level to the right and a left edge runs
                    // upwards, towards smaller y. Centres on those edges count as inside and
                    // centres on the others don't, so two triangles with a common edge share it
                    // without overlap.
                    const bool topLeft = (dy == 0 && dx > 0) || dy < 0;
                    // Positive on the inner side of the edge. Pixel centres lie on whole
                    // coordinates, so pixel x stands at 16 * x with no half added. For an edge
                    // from (0, 0) to (128, 0) a centre one row down gives 128 * 16 = 2048, inside.
                    const int64_t edge = -dy * (16 * x - X[e]) + dx * (16 * y - Y[e]);
                    inside = inside && (topLeft ? edge >= 0 : edge > 0);
                }
                ASSERT_EQ(pixels[size_t(y) * kWidth + x] == 0xFFFFFFFFu, inside) << n << " at " << x << "," << y;
            }
        }
    }
}

TEST_F(DeviceTest, CullingFollowsTheScreenWinding) {
    CreateDevice(8, 8);
    mDevice->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    mDevice->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
    const RhwColorVertex clockwise[] = {{0, 0, 0, 1, 0xFFFFFFFF}, {8, 0, 0, 1, 0xFFFFFFFF}, {0, 8, 0, 1, 0xFFFFFFFF}};
    // The same corners with the last two exchanged cover the same area in the opposite direction.
    const RhwColorVertex counter[] = {clockwise[0], clockwise[2], clockwise[1]};
    // A culling mode names the winding that is dropped: D3DCULL_CCW keeps the clockwise triangle
    // and D3DCULL_CW the other.
    const struct {
        DWORD cull;
        const RhwColorVertex* vertices;
        bool drawn;
    } cases[] = {{D3DCULL_CCW, clockwise, true},  {D3DCULL_CCW, counter, false}, {D3DCULL_CW, clockwise, false},
                 {D3DCULL_CW, counter, true},     {D3DCULL_NONE, counter, true}};
    for (const auto& c : cases) {
        mDevice->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
        mDevice->SetRenderState(D3DRS_CULLMODE, c.cull);
        mDevice->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, c.vertices, sizeof(RhwColorVertex));
        // Pixel (1, 1) lies well inside the triangle, clear of the edge rules, so culling alone
        // decides its colour.
        EXPECT_EQ(ReadBack()[1 * 8 + 1], c.drawn ? 0xFFFFFFFFu : 0xFF000000u) << c.cull;
    }
}

TEST_F(DeviceTest, StretchRectAndReadBackCopies) {
    CreateDevice(8, 8);
    IDirect3DSurface9* source = nullptr;
    ASSERT_EQ(mDevice->CreateRenderTarget(2, 2, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, 0, FALSE, &source, nullptr), S_OK);
    const uint32_t texels[4] = {0xFF000000, 0xFFFFFFFF, 0xFF808080, 0xFF000080};
    D3DLOCKED_RECT locked;
    source->LockRect(&locked, nullptr, 0);
    // The two rows of two texels are copied separately, as the second starts a whole pitch after
    // the first.
    std::memcpy(locked.pBits, texels, 8);
    std::memcpy(static_cast<uint8_t*>(locked.pBits) + locked.Pitch, texels + 2, 8);
    source->UnlockRect();
    IDirect3DSurface9* target = nullptr;
    mDevice->GetRenderTarget(0, &target);
    const RECT dest{0, 0, 4, 4};
    // Doubling with point sampling turns each texel into a 2x2 block: pixel (3, 0) comes from the
    // second texel of the top row and pixel (1, 3) from the first of the bottom row.
    ASSERT_EQ(mDevice->StretchRect(source, nullptr, target, &dest, D3DTEXF_POINT), S_OK);
    std::vector<uint32_t> pixels = ReadBack();
    EXPECT_EQ(pixels[0], texels[0]);
    EXPECT_EQ(pixels[3], texels[1]);
    EXPECT_EQ(pixels[3 * 8 + 1], texels[2]);
    // Linear halving to one pixel averages the four.
    const RECT one{5, 5, 6, 6};
    ASSERT_EQ(mDevice->StretchRect(source, nullptr, target, &one, D3DTEXF_LINEAR), S_OK);
    pixels = ReadBack();
    // Red sums to 0 + 255 + 128 + 0 = 383, a quarter of which rounds to 0x60. Blue has 128 more
    // from the last texel: 511 / 4 rounds to 0x80.
    EXPECT_EQ(pixels[5 * 8 + 5], 0xFF606080u);
    // The far sides, 9, lie outside the 8 by 8 target. A copy is refused in that case, whereas
    // Clear cuts its rectangles to fit.
    const RECT outside{6, 6, 9, 9};
    EXPECT_EQ(mDevice->StretchRect(source, nullptr, target, &outside, D3DTEXF_POINT), D3DERR_INVALIDCALL);
    // Clear rectangles are cut to the viewport; one wholly outside changes nothing.
    const D3DRECT clears[2] = {{-4, -4, 1, 1}, {20, 20, 30, 30}};
    ASSERT_EQ(mDevice->Clear(2, clears, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFFABCDEF, 1.0f, 0), S_OK);
    pixels = ReadBack();
    EXPECT_EQ(pixels[0], 0xFFABCDEFu);
    // Pixel 0 is all that is left of the first rectangle, so its neighbour keeps the black from
    // the stretched copy.
    EXPECT_EQ(pixels[1], texels[0]);
    // Read-back needs a system-memory surface of the same size.
    IDirect3DSurface9* wrongSize = nullptr;
    mDevice->CreateOffscreenPlainSurface(4, 4, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &wrongSize, nullptr);
    // The target is 8 by 8 and the surface 4 by 4; the read-back neither scales nor crops.
    EXPECT_EQ(mDevice->GetRenderTargetData(target, wrongSize), D3DERR_INVALIDCALL);
    wrongSize->Release();
    target->Release();
    source->Release();
}

TEST_F(DeviceTest, ClearRectanglesFillTheirPixelsOnly) {
    constexpr int kSize = 8;
    CreateDevice(kSize, kSize);
    // Whole rows (one fill), rows' ends at the right edge, their starts, an inner block, a single row.
    const D3DRECT cases[] = {{0, 2, 8, 5}, {3, 1, 8, 6}, {0, 3, 5, 7}, {2, 2, 6, 6}, {1, 4, 8, 5}};
    for (const D3DRECT& r : cases) {
        // The whole target is made black before each rectangle, so pixels left over from the case
        // before can't pass for new ones.
        mDevice->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
        ASSERT_EQ(mDevice->Clear(1, &r, D3DCLEAR_TARGET, 0xFFABCDEF, 1.0f, 0), S_OK);
        const std::vector<uint32_t> pixels = ReadBack();
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x) {
                // The right and bottom sides are exclusive: {2, 2, 6, 6} fills columns and rows 2
                // to 5, 16 pixels.
                const bool inside = x >= r.x1 && x < r.x2 && y >= r.y1 && y < r.y2;
                EXPECT_EQ(pixels[size_t(y) * kSize + x], inside ? 0xFFABCDEFu : 0xFF000000u)
                    << "clear from " << r.x1 << "," << r.y1 << " at " << x << "," << y;
            }
    }
}

TEST_F(DeviceTest, AdditionalSwapChainPresentsIntoAWindow) {
    // The backend keeps windows in memory, so the test needs no display. It must be in place
    // before the window is created, as must the window class registered below.
    win::UseDisplayBackend(win::CreateHeadlessBackend(100, 100));
    win::WNDCLASS plain;
    plain.lpszClassName = "d3d_plain";
    plain.lpfnWndProc = &win::DefWindowProc;
    win::RegisterClass(plain);
    win::HWND window = win::CreateWindowEx(0, "d3d_plain", "view", win::WS_POPUP | win::WS_VISIBLE, 10, 10, 8, 6,
                                           nullptr, 0, nullptr);
    ASSERT_TRUE(window);
    CreateDevice(4, 4);
    // No back buffer size is given, so the chain takes it from the window and not from the
    // device's own 4 by 4 buffer.
    D3DPRESENT_PARAMETERS parameters;
    parameters.hDeviceWindow = window;
    parameters.SwapEffect = D3DSWAPEFFECT_COPY;
    IDirect3DSwapChain9* chain = nullptr;
    ASSERT_EQ(mDevice->CreateAdditionalSwapChain(&parameters, &chain), S_OK);
    IDirect3DSurface9* back = nullptr;
    chain->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &back);
    D3DSURFACE_DESC desc;
    back->GetDesc(&desc);
    EXPECT_EQ(desc.Width, 8u);  // the window's client size
    EXPECT_EQ(desc.Height, 6u);
    // Until the target is set back further down, Clear writes to the chain's buffer. Present then
    // copies that buffer to the window.
    mDevice->SetRenderTarget(0, back);
    mDevice->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF123456, 1.0f, 0);
    ASSERT_EQ(chain->Present(nullptr, nullptr, nullptr, nullptr, 0), S_OK);
    win::WindowImage image;
    ASSERT_TRUE(win::GetWindowImage(window, &image));
    // Only the colour is compared, not the top byte. The first and the last pixel of the 8 by 6
    // image together show that the whole picture arrived.
    EXPECT_EQ(image.pixels[0] & 0xFFFFFF, 0x123456u);
    EXPECT_EQ(image.pixels[5 * 8 + 7] & 0xFFFFFF, 0x123456u);
    IDirect3DSurface9* implicit = nullptr;
    // Makes the device draw to its own back buffer again, so that the chain's buffer is no longer
    // its target when it is released. GetBackBuffer hands out a reference, which has to be given
    // back too.
    mDevice->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &implicit);
    mDevice->SetRenderTarget(0, implicit);
    implicit->Release();
    back->Release();
    chain->Release();
    win::DestroyWindow(window);
}

}  // namespace
}  // namespace d3d::test

namespace d3d::test {
namespace {

TEST_F(DeviceTest, StripsFansListsAndLinesFromAVertexBuffer) {
    CreateDevice(8, 8);
    mDevice->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    mDevice->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    mDevice->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
    const D3DCOLOR c = 0xFF00FF00;
    // Quad (1,1)-(5,4) as a strip, then as a list; a horizontal line on row 6 from x 1 to 6.
    const RhwColorVertex vertices[] = {{1, 1, 0, 1, c}, {5, 1, 0, 1, c}, {1, 4, 0, 1, c}, {5, 4, 0, 1, c},
                                       {1, 1, 0, 1, c}, {5, 1, 0, 1, c}, {1, 4, 0, 1, c}, {5, 1, 0, 1, c},
                                       {5, 4, 0, 1, c}, {1, 4, 0, 1, c}, {1, 6, 0, 1, c}, {6, 6, 0, 1, c}};
    IDirect3DVertexBuffer9* vb = nullptr;
    ASSERT_EQ(mDevice->CreateVertexBuffer(sizeof(vertices), D3DUSAGE_WRITEONLY, D3DFVF_XYZRHW | D3DFVF_DIFFUSE,
                                          D3DPOOL_DEFAULT, &vb, nullptr),
              S_OK);
    void* data = nullptr;
    // Offset 0 and size 0 lock the whole buffer.
    vb->Lock(0, 0, &data, 0);
    std::memcpy(data, vertices, sizeof(vertices));
    vb->Unlock();
    mDevice->SetStreamSource(0, vb, 0, sizeof(RhwColorVertex));

    mDevice->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    ASSERT_EQ(mDevice->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), S_OK);
    const std::vector<uint32_t> strip = ReadBack();
    mDevice->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    ASSERT_EQ(mDevice->DrawPrimitive(D3DPT_TRIANGLELIST, 4, 2), S_OK);
    EXPECT_EQ(ReadBack(), strip);
    int covered = 0;
    for (uint32_t p : strip) covered += p == c;
    // Columns 1 to 4 by rows 1 to 3: four by three pixels, without the right and bottom edges.
    EXPECT_EQ(covered, 12);

    mDevice->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    ASSERT_EQ(mDevice->DrawPrimitive(D3DPT_LINELIST, 10, 1), S_OK);
    const std::vector<uint32_t> line = ReadBack();
    // The line's last point, x 6, isn't drawn, so it covers five pixels.
    for (int x = 0; x < 8; ++x) EXPECT_EQ(line[6 * 8 + x], (x >= 1 && x < 6) ? c : 0xFF000000u) << x;

    // Wireframe draws the quad's outline and leaves its inside alone.
    mDevice->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    // The fill mode stays set on the device, so it goes back to solid straight after the one draw
    // that needs it.
    mDevice->SetRenderState(D3DRS_FILLMODE, D3DFILL_WIREFRAME);
    ASSERT_EQ(mDevice->DrawPrimitive(D3DPT_TRIANGLELIST, 4, 2), S_OK);
    mDevice->SetRenderState(D3DRS_FILLMODE, D3DFILL_SOLID);
    const std::vector<uint32_t> outline = ReadBack();
    EXPECT_EQ(outline[1 * 8 + 1], c);
    EXPECT_EQ(outline[1 * 8 + 4], c);
    EXPECT_EQ(outline[3 * 8 + 1], c);
    // The triangles' common edge is drawn as well, from (5, 1) to (1, 4). At column 2 it stands at
    // y 3.25, so it misses the pixel at (2, 2).
    EXPECT_EQ(outline[2 * 8 + 2], 0xFF000000u);

    // A draw of no primitives is an error and not an empty success.
    EXPECT_EQ(mDevice->DrawPrimitive(D3DPT_LINELIST, 0, 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(mDevice->DrawPrimitive(D3DPT_TRIANGLELIST, 10, 1), D3DERR_INVALIDCALL);  // past the buffer's end
    // Takes the buffer off the stream before the test gives up its own reference.
    mDevice->SetStreamSource(0, nullptr, 0, 0);
    vb->Release();
}

// Lit, textured vertices with a texture transform, the figures' set-up: the first four of a draw are
// processed four at a time, the rest one at a time. The same triangle from either gives one picture,
// and the transform moves the texture on both.
TEST_F(DeviceTest, TextureTransformedVerticesGiveOnePictureFourOrOneAtATime) {
    // Matches D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1, 32 bytes. The normal stands where the
    // other perspective tests have a colour, as lighting works the colour out here.
    struct Vertex {
        float x, y, z, nx, ny, nz, u, v;
    };
    CreateDevice(24, 24);
    IDirect3DTexture9* texture = MakeTexture(8, 8, FadingTexel);
    SetPerspective(mDevice);
    // Lighting isn't switched off in this test, so the vertex colours come from this light, the
    // ambient term and the material. The light shines along positive z, towards surfaces whose
    // normals have a negative z.
    D3DLIGHT9 light{};
    light.Type = D3DLIGHT_DIRECTIONAL;
    light.Diffuse = {1.0f, 0.9f, 0.8f, 1.0f};
    light.Direction = {0.3f, -0.5f, 1.0f};
    mDevice->SetLight(0, &light);
    mDevice->LightEnable(0, TRUE);
    mDevice->SetRenderState(D3DRS_AMBIENT, 0xFF303030);
    mDevice->SetRenderState(D3DRS_NORMALIZENORMALS, TRUE);
    mDevice->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    D3DMATERIAL9 material{};
    material.Diffuse = {1, 0.8f, 0.6f, 1};
    material.Ambient = {1, 1, 1, 1};
    mDevice->SetMaterial(&material);
    mDevice->SetTexture(0, texture);
    mDevice->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    mDevice->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
    mDevice->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP);
    mDevice->SetFVF(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1);
    const Vertex a{-1.0f, -1.0f, 1.5f, 0.2f, 0.1f, -1.0f, 0.1f, 0.9f},
        b{1.0f, -0.8f, 2.5f, -0.3f, 0.2f, -1.0f, 0.8f, 1.0f},
        c{-0.6f, 1.0f, 2.0f, 0.0f, -0.4f, -1.0f, 0.2f, 0.0f}, unused{0, 0, 1, 0, 0, -1, 0, 0};
    // The triangle stands at indices 0 to 2 and again at 4 to 6. The unused vertex fills up the
    // first group of four, which leaves the second copy to the loop for single vertices.
    const Vertex vertices[] = {a, b, c, unused, a, b, c};
    // All seven vertices are passed in each call, so the split into four and three stays the same
    // and only the indices decide which copy is drawn.
    const auto draw = [&](uint16_t first) {
        const uint16_t indices[] = {first, uint16_t(first + 1), uint16_t(first + 2)};
        mDevice->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0x80102030, 1.0f, 0);
        EXPECT_EQ(mDevice->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 7, 1, indices, D3DFMT_INDEX16,
                                                  vertices, sizeof(Vertex)),
                  S_OK);
        return ReadBack();
    };
    // Drawn before the transform is set, as the picture that the transform has to change.
    const std::vector<uint32_t> plain = draw(0);
    // For a two-part coordinate the third row is the offset: u becomes 2u + 0.25 and v becomes
    // 0.5u + 2v + 0.125. Vertex a at (0.1, 0.9) moves to (0.45, 1.975), beyond the texture's edge,
    // so wrapping takes part as well.
    const D3DMATRIX scroll{2, 0.5f, 0, 0, 0, 2, 0, 0, 0.25f, 0.125f, 1, 0, 0, 0, 0, 1};
    mDevice->SetTransform(D3DTS_TEXTURE0, &scroll);
    // The matrix has no effect until this stage state turns the transform on for two coordinates.
    mDevice->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2);
    const std::vector<uint32_t> fourAtATime = draw(0);
    EXPECT_EQ(fourAtATime, draw(4));
    EXPECT_NE(fourAtATime, plain);
    // The pixel at x 8, y 12 must be covered, so the equality above isn't that of two empty
    // pictures.
    EXPECT_NE(fourAtATime[12 * 24 + 8], 0x80102030u);
    mDevice->SetTexture(0, nullptr);
    texture->Release();
}

}  // namespace
}  // namespace d3d::test

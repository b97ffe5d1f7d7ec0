/*
 * Feeds a 32 x 32 device with vertices that are NaN, infinite or huge and with draw ranges that
 * overflow 32 bits, and checks return codes and pixels. The fixture clears to one known colour
 * with lighting and culling off, so a pixel counts as drawn when it differs from that colour.
 * Tests that draw several times clear in between, because DrawnPixels sees whatever has piled up
 * since the last clear.
 */
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

#include "platform/d3d/Fvf.h"
#include "tests/platform/d3d/DeviceFixture.h"

namespace d3d::test {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
// Opaque black marks an untouched pixel. Geometry drawn in exactly this colour would not be
// counted, hence the white vertices in the tests.
constexpr uint32_t kClear = 0xFF000000;

struct Vertex {
    float x, y, z;
    D3DCOLOR color;
};
struct RhwVertex {
    float x, y, z, rhw;
    D3DCOLOR color;
};

class HostileDrawTest : public DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        CreateDevice(32, 32);
        mDevice->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kClear, 1.0f, 0);
        mDevice->SetRenderState(D3DRS_LIGHTING, FALSE);
        // The tests place vertices without regard to winding, so culling must not decide whether a
        // triangle appears.
        mDevice->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    }
    size_t DrawnPixels() {
        size_t drawn = 0;
        for (uint32_t p : ReadBack()) drawn += p != kClear;
        return drawn;
    }
};

TEST_F(HostileDrawTest, NonFiniteVerticesDrawNothingAndHugeOnesEndCleanly) {
    struct Case {
        const char* name;
        float x, y, z;
        // When false, the draws counted at the end of the case must leave no pixel. When true, the
        // calls must return S_OK and no pixel count is asserted: the values are finite, but 1e38
        // times half the viewport width, 16, no longer fits a float.
        bool finite;
    };
    const Case cases[] = {
        {"NaN x", kNaN, 0.5f, 0.5f, false},    {"NaN z", 0.5f, 0.5f, kNaN, false},
        {"infinite y", 0.5f, kInf, 0.5f, false}, {"1e39 x", std::strtof("1e39", nullptr), 0.5f, 0.5f, false},
        {"-1e38 y", 0.5f, -1e38f, 0.5f, true}, {"1e38 x and z", 1e38f, 0.5f, 1e38f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mDevice->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE);
        const Vertex transformed[3] = {{-0.5f, -0.5f, 0.5f, 0xFFFFFFFF}, {c.x, c.y, c.z, 0xFFFFFFFF},
                                       {0.5f, -0.5f, 0.5f, 0xFFFFFFFF}};
        // Solid comes last for two reasons: the pretransformed draws below inherit it, and the
        // pixels left by wireframe and point mode are cleared before it. The final count thus
        // covers the solid triangle and those later draws.
        for (DWORD fill : {D3DFILL_WIREFRAME, D3DFILL_POINT, D3DFILL_SOLID}) {  // the finite edge and points draw
            mDevice->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kClear, 1.0f, 0);
            mDevice->SetRenderState(D3DRS_FILLMODE, fill);
            EXPECT_EQ(mDevice->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, transformed, sizeof(Vertex)), S_OK);
        }

        mDevice->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
        const RhwVertex pretransformed[3] = {
            {2, 2, 0.5f, 1, 0xFFFFFFFF}, {c.x, c.y, c.z, 1, 0xFFFFFFFF}, {30, 2, 0.5f, 1, 0xFFFFFFFF}};
        EXPECT_EQ(mDevice->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, pretransformed, sizeof(RhwVertex)), S_OK);
        // Starting at element 1, the line runs from the bad vertex to the good one at (30, 2), and
        // the point draw below consists of the bad vertex alone.
        EXPECT_EQ(mDevice->DrawPrimitiveUP(D3DPT_LINELIST, 1, &pretransformed[1], sizeof(RhwVertex)), S_OK);
        EXPECT_EQ(mDevice->DrawPrimitiveUP(D3DPT_POINTLIST, 1, &pretransformed[1], sizeof(RhwVertex)), S_OK);
        if (!c.finite) {
            EXPECT_EQ(DrawnPixels(), 0u);
        }
    }
}

// Lit vertices among many, some with a non-finite or huge position or normal: every vector level, which
// takes them eight or four at a time, gives the same picture.
TEST_F(HostileDrawTest, HostileVerticesAmongManyGiveThePictureOfEveryLevel) {
    struct LitVertex {
        float x, y, z, nx, ny, nz;
    };
    std::vector<LitVertex> vertices;
    // The last value, 0, is harmless, so ordinary triangles are mixed in with the others.
    const float hostile[] = {kNaN, kInf, -kInf, 1e38f, -1e38f, 0.0f};
    for (int k = 0; k < 6; ++k) {
        // Shifts each pair of triangles to the right and deeper, from z = 0.3 to 0.8, inside the
        // visible depth range.
        const float h = hostile[k], left = -0.9f + 0.25f * float(k), z = 0.3f + 0.1f * float(k);
        // A triangle with the value in a normal, then one with it in a position.
        vertices.push_back({left, -0.8f, z, h, 0.0f, -1.0f});
        vertices.push_back({left, 0.8f, z, 0.0f, h, -1.0f});
        vertices.push_back({left + 0.6f, -0.8f, z, 0.3f, 0.2f, h});
        vertices.push_back({left, 0.9f, z, 0.0f, 0.0f, -1.0f});
        vertices.push_back({left + 0.5f, k % 2 ? h : 0.9f, z, 0.0f, 0.0f, -1.0f});
        // The value moves between coordinates: x for even k, y of the vertex before for odd k, and
        // also z when k is 0 or 3. Six rounds of six vertices make 36, which is not a multiple of
        // eight, so a rest is left over for the wide path.
        vertices.push_back({k % 2 ? left + 0.5f : h, 0.1f, k % 3 ? z : h, 0.0f, 0.0f, -1.0f});
    }
    mDevice->SetRenderState(D3DRS_LIGHTING, TRUE);
    // Normalizing squares the components, so even the finite 1e38 overflows to infinity here.
    mDevice->SetRenderState(D3DRS_NORMALIZENORMALS, TRUE);
    mDevice->SetRenderState(D3DRS_AMBIENT, 0xFF404040);
    D3DLIGHT9 light;
    light.Type = D3DLIGHT_DIRECTIONAL;
    light.Diffuse = {1.0f, 0.8f, 0.6f, 1.0f};
    light.Direction = {0.2f, -0.3f, 1.0f};
    mDevice->SetLight(0, &light);
    mDevice->LightEnable(0, TRUE);
    D3DMATERIAL9 material;
    material.Diffuse = material.Ambient = {1, 1, 1, 1};
    mDevice->SetMaterial(&material);
    mDevice->SetFVF(D3DFVF_XYZ | D3DFVF_NORMAL);
    std::vector<std::vector<uint32_t>> pictures;
    for (Simd level : SimdLevelsOffered()) {
        SetSimdLevel(level);
        mDevice->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kClear, 1.0f, 0);
        EXPECT_EQ(mDevice->DrawPrimitiveUP(D3DPT_TRIANGLELIST, UINT(vertices.size() / 3), vertices.data(),
                                           sizeof(LitVertex)),
                  S_OK);
        pictures.push_back(ReadBack());
        // The first level compares with itself; the later ones must match it bit for bit.
        EXPECT_EQ(pictures.back(), pictures.front()) << SimdName(level);
    }
    // Restored by hand, since this fixture has no TearDown of its own that does it.
    SetSimdLevel(BestSimd());
    // Reads the picture of the last level once more. Without this, blank pictures at all levels
    // would also count as equal.
    EXPECT_GT(DrawnPixels(), 200u);
}

TEST_F(HostileDrawTest, FarReachingLineIsClippedToTheViewport) {
    mDevice->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
    // Each end still fits a signed 32-bit integer, but the length of 4e9 does not. The line must
    // be cut to the viewport before it is stepped in pixels.
    const RhwVertex line[2] = {{-2e9f, 5, 0.5f, 1, 0xFFFFFFFF}, {2e9f, 5, 0.5f, 1, 0xFFFFFFFF}};
    EXPECT_EQ(mDevice->DrawPrimitiveUP(D3DPT_LINELIST, 1, line, sizeof(RhwVertex)), S_OK);
    const std::vector<uint32_t> pixels = ReadBack();
    for (int x = 0; x < 32; ++x) EXPECT_EQ(pixels[5 * 32 + x], 0xFFFFFFFF) << x;
    // Row 5 accounts for 32 pixels, so the total shows that nothing spilled into other rows.
    EXPECT_EQ(DrawnPixels(), 32u);
}

TEST_F(HostileDrawTest, DrawRangesThatWrapIn32BitsAreRefused) {
    IDirect3DVertexBuffer9* vertices = nullptr;
    ASSERT_EQ(mDevice->CreateVertexBuffer(3 * sizeof(Vertex), 0, 0, D3DPOOL_MANAGED, &vertices, nullptr), S_OK);
    IDirect3DIndexBuffer9* indices = nullptr;
    ASSERT_EQ(mDevice->CreateIndexBuffer(6, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &indices, nullptr), S_OK);
    mDevice->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE);
    mDevice->SetStreamSource(0, vertices, 0, sizeof(Vertex));
    mDevice->SetIndices(indices);
    // The buffers hold exactly three vertices and three indices. This draw fits, so the refusals
    // below come from their ranges and not from the set-up.
    EXPECT_EQ(mDevice->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), S_OK);
    // In 32 bits 0xFFFFFFFF + 3 wraps to 2, which would look like a range inside the buffer.
    EXPECT_EQ(mDevice->DrawPrimitive(D3DPT_TRIANGLELIST, 0xFFFFFFFF, 1), D3DERR_INVALIDCALL);
    // Here the product wraps: 0x55555556 x 3 is 0x100000002, cut to 2. With the start of 1 the sum
    // is 3, which would just fit. The indexed calls below repeat both cases for the index range.
    EXPECT_EQ(mDevice->DrawPrimitive(D3DPT_TRIANGLELIST, 1, 0x55555556), D3DERR_INVALIDCALL);
    EXPECT_EQ(mDevice->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 3, 0, 1), S_OK);
    EXPECT_EQ(mDevice->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 3, 0xFFFFFFFF, 1), D3DERR_INVALIDCALL);
    EXPECT_EQ(mDevice->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 3, 1, 0x55555556), D3DERR_INVALIDCALL);
    mDevice->SetStreamSource(0, nullptr, 0, 0);
    mDevice->SetIndices(nullptr);
    indices->Release();
    vertices->Release();
}

}  // namespace
}  // namespace d3d::test

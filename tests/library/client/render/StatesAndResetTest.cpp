/*
 * Reads back from the device what the render engine set up from system.ini, such as lights and
 * render states. A DeviceFixture writes the ini text, builds the application and creates the
 * device, in that order, and the test then asks the device itself. Further tests cover
 * RenderStateChanger, which undoes its changes at the end of its scope, the sizes of render
 * textures, and the passes of DxResetManger over listeners that vanish while it runs.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "library/client/render/DxReset.h"
#include "library/client/render/RenderEngine.h"
#include "library/client/render/RenderStateChanger.h"
#include "library/client/render/RenderTexture.h"
#include "tests/library/client/render/RenderTestSupport.h"

namespace tavlin::test {
namespace {

float Grey(int v) { return static_cast<float>(v) / 255.0f; }

// An engine on a device made with the given system.ini.
class DeviceFixture {
public:
    // The members are built before this body runs: the script is reset first, so the cap set here
    // survives, and the ini text is in place before the engine exists. The result goes to created
    // because a fatal gtest assertion cannot be used in a constructor.
    explicit DeviceFixture(const std::string& ini, d3d::DWORD maxLights = 8) : mIni(ini) {
        d3d::Script().caps.MaxActiveLights = maxLights;
        created = mApp.engine->CreateDevice();
    }
    d3d::IDirect3DDevice9& Device() { return *mApp.engine->Device(); }
    RenderEngine& Engine() { return *mApp.engine; }
    int EnabledLights() {
        int enabled = 0;
        for (d3d::DWORD i = 0; i < 32; ++i) {
            // Asks for more indexes than the tests light; an index that fails or answers off is
            // simply not counted.
            d3d::BOOL on = d3d::FALSE;
            if (d3d::SUCCEEDED(Device().GetLightEnable(i, &on)) && on) ++enabled;
        }
        return enabled;
    }

    ScriptGuard mScript;
    SystemIni mIni;
    RenderApplication mApp;
    bool created = false;
};

TEST(InitLightTest, BuiltInLightsWithoutLightNum) {
    DeviceFixture fixture("");
    ASSERT_TRUE(fixture.created);
    EXPECT_EQ(fixture.EnabledLights(), 8);
    d3d::D3DLIGHT9 light;
    ASSERT_EQ(fixture.Device().GetLight(0, &light), d3d::S_OK);
    EXPECT_EQ(light.Type, d3d::D3DLIGHT_DIRECTIONAL);
    EXPECT_EQ(light.Direction, (d3d::D3DVECTOR{1, 0, 0}));
    EXPECT_FLOAT_EQ(light.Diffuse.r, Grey(155));
    EXPECT_FLOAT_EQ(light.Ambient.g, Grey(130));
    EXPECT_FLOAT_EQ(light.Diffuse.a, 1.0f);
    EXPECT_EQ(light.Specular, d3d::D3DCOLORVALUE{});
}

// light1 has no diffuse key and so takes 128 for the channels read here. Its ambient is 255, so
// mixing up the two colours would give 1.0 instead of about 0.5.
TEST(InitLightTest, ConfiguredLightsTakeDefaultsForMissingKeys) {
    DeviceFixture fixture(
        "[D3dOption]\nLightNum=2\n[light0]\ndirection=0,1,0\ndiffuse=10,20,30\nambient=1,2,3\n"
        "[light1]\ndirection=0,0,1\nambient=255,255,255\n");
    ASSERT_TRUE(fixture.created);
    EXPECT_EQ(fixture.EnabledLights(), 2);
    d3d::D3DLIGHT9 light;
    fixture.Device().GetLight(0, &light);
    EXPECT_EQ(light.Direction, (d3d::D3DVECTOR{0, 1, 0}));
    EXPECT_FLOAT_EQ(light.Diffuse.b, Grey(30));
    fixture.Device().GetLight(1, &light);
    EXPECT_FLOAT_EQ(light.Diffuse.r, Grey(128));
    EXPECT_FLOAT_EQ(light.Diffuse.g, Grey(128));
}

TEST(InitLightTest, LightNumIsCappedByTheDevice) {
    DeviceFixture fixture("[D3dOption]\nLightNum=20\n", 8);
    ASSERT_TRUE(fixture.created);
    EXPECT_EQ(fixture.EnabledLights(), 8);
    d3d::D3DLIGHT9 light;
    fixture.Device().GetLight(7, &light);
    EXPECT_EQ(light.Direction, (d3d::D3DVECTOR{1, 0, 1}));  // light7 takes the default direction
}

TEST(RenderStateTest, OptionsAndFixedStates) {
    struct Case {
        const char* ini;
        d3d::DWORD cull;
    };
    for (const Case& c : {Case{"", d3d::D3DCULL_NONE}, Case{"[D3dOption]\nD3DRS_CULLMODE=3\n", d3d::D3DCULL_CCW}}) {
        // Each case needs its own fixture, as the ini text is given at construction. The number in
        // the ini is the Direct3D value itself: 3 comes back as D3DCULL_CCW.
        DeviceFixture fixture(c.ini);
        d3d::DWORD value = 0;
        fixture.Device().GetRenderState(d3d::D3DRS_CULLMODE, &value);
        EXPECT_EQ(value, c.cull);
        fixture.Device().GetRenderState(d3d::D3DRS_ALPHABLENDENABLE, &value);
        EXPECT_EQ(value, 1u);
        fixture.Device().GetSamplerState(0, d3d::D3DSAMP_MINFILTER, &value);
        EXPECT_EQ(value, d3d::D3DTEXF_LINEAR);
    }
}

TEST(RenderStateTest, ViewportAndDepthSurface) {
    DeviceFixture fixture("");
    // Edges, not sizes: 110 - 10 gives the width 100 and 70 - 20 the height 50.
    const RECT rect{10, 20, 110, 70};
    EXPECT_EQ(fixture.Engine().SetViewPort(&rect), d3d::S_OK);
    d3d::D3DVIEWPORT9 viewport;
    fixture.Device().GetViewport(&viewport);
    EXPECT_EQ(viewport.X, 10u);
    EXPECT_EQ(viewport.Y, 20u);
    EXPECT_EQ(viewport.Width, 100u);
    EXPECT_EQ(viewport.Height, 50u);
    // The depth surface the device had before. An empty SurfaceRef must bring back exactly this
    // one, so the pointers are compared.
    SurfaceRef automatic;
    fixture.Device().GetDepthStencilSurface(&automatic);
    SurfaceRef other = fixture.Engine().CreateCorrDepthSurface(fixture.Engine().GetTargetTex(SIZE{64, 64}));
    fixture.Engine().SetDepthSurf(other);
    fixture.Engine().SetDepthSurf(SurfaceRef());
    SurfaceRef current;
    fixture.Device().GetDepthStencilSurface(&current);
    EXPECT_EQ(current.Get(), automatic.Get());
}

TEST(RenderStateChangerTest, RestoresTheValueBeforeTheFirstChange) {
    DeviceFixture fixture("");
    fixture.Device().SetRenderState(d3d::D3DRS_ZWRITEENABLE, d3d::TRUE);
    d3d::D3DMATRIX world{};
    world._11 = world._22 = world._33 = world._44 = 1.0f;
    fixture.Device().SetTransform(d3d::D3DTS_WORLDMATRIX(3), &world);
    {
        // The destructor at the end of this scope restores the old values, and the reads after the
        // scope depend on it. The changes themselves reach the device at once, as the read inside
        // the scope shows.
        RenderStateChanger changer;
        changer.SetRenderState(d3d::D3DRS_ZWRITEENABLE, d3d::FALSE);
        changer.SetRenderState(d3d::D3DRS_ZWRITEENABLE, d3d::TRUE);
        changer.SetRenderState(d3d::D3DRS_ZWRITEENABLE, d3d::FALSE);
        changer.SetTextureStageState(0, d3d::D3DTSS_COLOROP, d3d::D3DTOP_ADD);
        d3d::D3DMATRIX scaled = world;
        scaled._11 = 5.0f;
        changer.SetTransform(d3d::D3DTS_WORLDMATRIX(3), &scaled);
        changer.SetTransform(d3d::D3DTS_WORLDMATRIX(4), &scaled);
        d3d::DWORD value = 1;
        fixture.Device().GetRenderState(d3d::D3DRS_ZWRITEENABLE, &value);
        EXPECT_EQ(value, 0u);
    }
    d3d::DWORD value = 0;
    fixture.Device().GetRenderState(d3d::D3DRS_ZWRITEENABLE, &value);
    EXPECT_EQ(value, 1u);
    fixture.Device().GetTextureStageState(0, d3d::D3DTSS_COLOROP, &value);
    EXPECT_EQ(value, d3d::D3DTOP_MODULATE);
    d3d::D3DMATRIX restored;
    fixture.Device().GetTransform(d3d::D3DTS_WORLDMATRIX(3), &restored);
    EXPECT_EQ(restored._11, 1.0f);
}

TEST(RenderTextureTest, AskedSizeWithinAPowerOfTwoTexture) {
    DeviceFixture fixture("");
    RenderTexture* texture = fixture.Engine().CreateRenderTexture(SIZE{100, 60});
    ASSERT_TRUE(texture);
    // The rectangle keeps the asked size while the texture is rounded up to powers of two: 100
    // becomes 128 and 60 becomes 64.
    EXPECT_EQ(texture->GetRect(), (RECT{0, 0, 100, 60}));
    EXPECT_EQ(texture->GetTextureWidth(), 128u);
    EXPECT_EQ(texture->GetTextureHeight(), 64u);
    EXPECT_EQ(texture->SetRenderTarget(), d3d::S_OK);
    fixture.Engine().ReleaseRenderTexture(texture);
    EXPECT_EQ(texture, nullptr);
}

// Counts its notifications; may delete another object from inside BeforeReset.
class Listener : public DxResetBase {
public:
    explicit Listener(bool afterResult = true) : mAfterResult(afterResult) {}
    bool BeforeReset() override {
        ++before;
        // The pointer is cleared before the delete, so a later pass cannot delete the object
        // again.
        if (victim) delete std::exchange(victim, nullptr);
        return true;
    }
    bool AfterReset() override {
        ++after;
        return mAfterResult;
    }
    int before = 0;
    int after = 0;
    // Owned by this listener once set, and freed by its next BeforeReset.
    Listener* victim = nullptr;

private:
    bool mAfterResult;
};

TEST(DxResetMangerTest, PassesSkipAndEraseBlankEntries) {
    // The manager must exist before the listeners, which enter themselves on construction: four
    // objects make four entries with no call to add them.
    DxResetManger::Create();
    DxResetManger& manager = *DxResetManger::GetInstance();
    {
        Listener first;
        auto* second = new Listener();
        Listener third(false);
        Listener fourth;
        first.victim = second;
        EXPECT_EQ(manager.EntryCount(), 4u);
        // Here first deletes second in the middle of the pass. The blank entry is skipped and
        // erased, which leaves three entries and three notifications among the listeners still
        // alive.
        EXPECT_TRUE(manager.BeforeReset());
        EXPECT_EQ(manager.EntryCount(), 3u);
        EXPECT_EQ(first.before + third.before + fourth.before, 3);
        // The false returned by third becomes the result of the whole pass.
        EXPECT_FALSE(manager.AfterReset());
        EXPECT_EQ(fourth.after, 1);  // listeners after a failing one are still called
    }
    EXPECT_EQ(manager.EntryCount(), 3u);  // blanked, erased by the next pass
    EXPECT_TRUE(manager.BeforeReset());
    EXPECT_EQ(manager.EntryCount(), 0u);
    DxResetManger::Destroy();
}

}  // namespace
}  // namespace tavlin::test

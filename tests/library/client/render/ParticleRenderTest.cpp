/*
 * Checks how ParticleRender turns a list of particles into triangles, using the scripted Direct3D
 * device. RenderQuad treats the list as a ribbon of pairs: two neighbouring pairs form a quad of
 * two triangles, and long lists are split into several draw calls. The tests read the result from
 * the call log, from the buffers bound to the device and from the device state, and the buffers
 * themselves live as long as the device.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "library/client/render/ParticleRender.h"
#include "library/client/render/RenderEngine.h"
#include "platform/d3d/Script.h"
#include "tests/library/client/render/RenderTestSupport.h"

namespace tavlin::test {
namespace {

class ParticleRenderTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(mApp.engine->CreateDevice()); }

    // The pointer is null between Release and the next CreateDevice, so call this only while a
    // device exists. The same holds for Device.
    ParticleRender& Render() { return *mApp.engine->GetParticleRender(); }
    d3d::IDirect3DDevice9& Device() { return *mApp.engine->Device(); }

    // count particles in pairs along x, red, half transparent.
    std::vector<ParticleBase*> Particles(size_t count) {
        std::vector<ParticleBase*> list;
        for (size_t i = 0; i < count; ++i) {
            auto& particle = mStore.emplace_back(std::make_unique<ParticleBase>());
            // Particles 0 to 3 land on (0,0), (0,1), (1,0) and (1,1): even ones form one edge of
            // the ribbon, odd ones the other.
            particle->position = {static_cast<float>(i / 2), static_cast<float>(i % 2), 1.0f};
            particle->color = {1.0f, 0.0f, 0.0f, 0.5f};
            list.push_back(particle.get());
        }
        return list;
    }

    // Logged calls whose text starts with the prefix.
    static std::vector<std::string> Calls(const std::string& prefix) {
        std::vector<std::string> found;
        for (const std::string& call : d3d::Script().callLog)
            if (call.rfind(prefix, 0) == 0) found.push_back(call);
        return found;
    }

    ScriptGuard mScript;
    SystemIni mIni;
    RenderApplication mApp;
    std::vector<std::unique_ptr<ParticleBase>> mStore;
};

TEST_F(ParticleRenderTest, BuffersMadeWithTheDeviceAndRemadeAfterRelease) {
    // Logging starts after SetUp has made the first device, so the log holds only the buffers of
    // the second one.
    d3d::Script().logCalls = true;
    mApp.engine->Release();
    EXPECT_EQ(mApp.engine->GetParticleRender(), nullptr);
    ASSERT_TRUE(mApp.engine->CreateDevice());
    ASSERT_NE(mApp.engine->GetParticleRender(), nullptr);
    // Length, usage, FVF or format, pool (D3DFMT_INDEX16 = 101, D3DPOOL_DEFAULT = 0).
    EXPECT_EQ(Calls("CreateVertexBuffer"), std::vector<std::string>{"CreateVertexBuffer(72000, 0, 322, 0)"});
    EXPECT_EQ(Calls("CreateIndexBuffer"), std::vector<std::string>{"CreateIndexBuffer(4500, 0, 101, 0)"});
}

TEST_F(ParticleRenderTest, FewerThanThreeParticlesTouchNothing) {
    d3d::Script().logCalls = true;
    for (size_t count : {0u, 1u, 2u}) {
        EXPECT_EQ(Render().RenderQuad(Particles(count)), d3d::S_OK);
    }
    EXPECT_TRUE(d3d::Script().callLog.empty());
}

TEST_F(ParticleRenderTest, FourParticlesMakeTwoTriangles) {
    d3d::Script().logCalls = true;
    ASSERT_EQ(Render().RenderQuad(Particles(4)), d3d::S_OK);
    EXPECT_EQ(Calls("DrawIndexedPrimitive"),
              std::vector<std::string>{"DrawIndexedPrimitive(4, 0, 0, 4, 0, 2)"});
    // One lock for the vertices and one for the indices.
    EXPECT_EQ(Calls("Lock").size(), 2u);

    const d3d::DeviceState& state = Device().State();
    ASSERT_NE(state.indices, nullptr);
    uint16_t indices[6];
    std::memcpy(indices, state.indices->Data(), sizeof(indices));
    // Both triangles share the diagonal from particle 0 to particle 3.
    EXPECT_EQ(std::vector<uint16_t>(indices, indices + 6), (std::vector<uint16_t>{0, 1, 3, 0, 2, 3}));

    ASSERT_NE(state.stream.buffer, nullptr);
    EXPECT_EQ(state.stream.stride, 24u);
    ParticleVertex vertices[4];
    std::memcpy(vertices, state.stream.buffer->Data(), sizeof(vertices));
    EXPECT_EQ(vertices[3].x, 1.0f);
    EXPECT_EQ(vertices[3].y, 1.0f);
    // The order is alpha, red, green, blue. The alpha of 0.5 becomes 127.5 out of 255 and is
    // rounded up to 0x80.
    EXPECT_EQ(vertices[3].diffuse, 0x80FF0000u);
    EXPECT_EQ(vertices[3].u, 1.0f);
    EXPECT_EQ(vertices[3].v, 1.0f);
    EXPECT_EQ(vertices[2].v, 0.0f);
}

TEST_F(ParticleRenderTest, BatchesHoldWholePairsOfAtMost750) {
    struct Case {
        size_t particles;
        std::vector<std::string> draws;
    };
    // A batch of n particles draws n - 2 triangles, so 750 give 748. The 751 particles lose their
    // unpaired last one, and 1504 split into 750 + 750 + 4, with no pair shared between batches.
    const Case cases[] = {
        {5, {"DrawIndexedPrimitive(4, 0, 0, 4, 0, 2)"}},  // the unpaired last particle is left out
        {751, {"DrawIndexedPrimitive(4, 0, 0, 750, 0, 748)"}},
        {1504,
         {"DrawIndexedPrimitive(4, 0, 0, 750, 0, 748)", "DrawIndexedPrimitive(4, 0, 0, 750, 0, 748)",
          "DrawIndexedPrimitive(4, 0, 0, 4, 0, 2)"}},
    };
    for (const Case& c : cases) {
        // Calls pile up in the log, so it is emptied to keep the draws of the previous case out of
        // this one.
        d3d::Script().callLog.clear();
        d3d::Script().logCalls = true;
        EXPECT_EQ(Render().RenderQuad(Particles(c.particles)), d3d::S_OK);
        EXPECT_EQ(Calls("DrawIndexedPrimitive"), c.draws) << c.particles;
    }
}

TEST_F(ParticleRenderTest, StatesSetForTheDrawAreRestored) {
    auto& device = Device();
    d3d::D3DMATRIX scaled{};
    scaled.m[0][0] = 2.0f;
    scaled.m[1][1] = 2.0f;
    scaled.m[2][2] = 2.0f;
    scaled.m[3][3] = 1.0f;
    // A scaled matrix and an explicit depth-write state are set so that the test can tell
    // restoring the caller's values from falling back to defaults.
    device.SetTransform(d3d::D3DTS_WORLDMATRIX(3), &scaled);
    device.SetRenderState(d3d::D3DRS_ZWRITEENABLE, d3d::TRUE);
    // This must be a copy: State returns the live state, which the draw changes.
    const d3d::DeviceState before = device.State();

    ASSERT_EQ(Render().RenderQuad(Particles(6)), d3d::S_OK);

    const d3d::DeviceState& after = device.State();
    EXPECT_EQ(after.renderStates, before.renderStates);
    EXPECT_EQ(after.stageStates, before.stageStates);
    // The matrices are compared byte by byte, so the restored values have to be exactly the saved
    // ones.
    for (size_t i = 0; i < before.world.size(); ++i)
        EXPECT_EQ(0, std::memcmp(&after.world[i], &before.world[i], sizeof(d3d::D3DMATRIX))) << i;
}

}  // namespace
}  // namespace tavlin::test

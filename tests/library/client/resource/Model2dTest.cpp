/*
 * Checks a textured screen rectangle by reading its vertex buffer back and by comparing the
 * recorded device calls. CreateQuad or SetRect fills four corners, and later calls rewrite parts
 * of them: image count and frame steps change the texture coordinates, the depth setters change z.
 * Depth set before the quad exists is overwritten, so the order of these calls matters. Rendering
 * is checked as an exact list of state changes around a single draw.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include "library/client/resource/Model2d.h"
#include "tests/library/client/resource/DrawableTestSupport.h"

namespace tavlin::test {
namespace {

class Model2dTest : public ::testing::Test {
protected:
    Model2dTest() { model.SetExtents(1.0f, 1.0f); }

    // Copies the corners out under a lock, in the order top left, top right, bottom right, bottom
    // left. The lock is itself a recorded call, so tests check the log before they call this.
    std::array<Vertex2d, 4> Vertices() {
        std::array<Vertex2d, 4> quad{};
        void* data = nullptr;
        EXPECT_EQ(d3d::S_OK, model.GetVertexBuffer()->Lock(0, 0, &data, 0));
        std::memcpy(quad.data(), data, sizeof(quad));
        model.GetVertexBuffer()->Unlock();
        return quad;
    }
    // The calls of the log from the first that starts with the prefix.
    static std::vector<std::string> CallsFrom(const std::string& prefix) {
        const auto& log = DeviceHook::CallLog();
        auto first = std::find_if(log.begin(), log.end(), [&](const std::string& c) { return c.rfind(prefix, 0) == 0; });
        return std::vector<std::string>(first, log.end());
    }

    // Declared before the model, so the device exists first and outlives it.
    DeviceHook hook;
    RhwModel model;
    const d3d::RECT rect{10, 20, 110, 80};
};

TEST_F(Model2dTest, QuadIsOneBufferOfFourPretransformedVertices) {
    // Six floats of four bytes make 24, and four vertices make the 96 bytes of the buffer below.
    // 0x104 is the 260 that appears in the recorded calls.
    EXPECT_EQ(24u, sizeof(Vertex2d));
    EXPECT_EQ(0x104u, Vertex2d::FVF);
    DeviceHook::StartCallLog();
    model.CreateQuad(&rect);
    EXPECT_EQ("CreateVertexBuffer(96, 0, 260, 0)", DeviceHook::CallLog().front());
    const auto quad = Vertices();
    const float expected[4][6] = {{10, 20, 0.5f, 1, 0, 0}, {110, 20, 0.5f, 1, 1, 0}, {110, 80, 0.5f, 1, 1, 1},
                                  {10, 80, 0.5f, 1, 0, 1}};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_FLOAT_EQ(expected[i][0], quad[i].x);
        EXPECT_FLOAT_EQ(expected[i][1], quad[i].y);
        EXPECT_FLOAT_EQ(expected[i][2], quad[i].z);
        EXPECT_FLOAT_EQ(expected[i][3], quad[i].rhw);
        EXPECT_FLOAT_EQ(expected[i][4], quad[i].u);
        EXPECT_FLOAT_EQ(expected[i][5], quad[i].v);
    }
}

TEST_F(Model2dTest, ImageCountNarrowsTheFrameAndNextFrameInsetsByTwoTexels) {
    d3d::ComPtr<d3d::IDirect3DTexture9> texture;
    ASSERT_EQ(d3d::S_OK, hook.device->CreateTexture(128, 64, 1, 0, d3d::D3DFMT_A8R8G8B8, d3d::D3DPOOL_MANAGED,
                                                     &texture, nullptr));
    // The inset is measured in texels, so a frame step needs the texture's size and the texture
    // has to be set first.
    model.SetTexture(texture);
    model.CreateQuad(&rect);
    // Four images side by side make each a quarter of the width. The first frame runs from 0 to
    // 0.25 with no inset yet.
    model.SetImageCount(4);
    auto quad = Vertices();
    EXPECT_FLOAT_EQ(0.0f, quad[0].u);
    EXPECT_FLOAT_EQ(0.25f, quad[1].u);
    EXPECT_FLOAT_EQ(0.25f, quad[2].u);
    EXPECT_FLOAT_EQ(0.0f, quad[3].u);
    EXPECT_FLOAT_EQ(0.0f, quad[1].v);

    model.NextFrame();
    EXPECT_EQ(1, model.GetCurrentFrame());
    quad = Vertices();
    // On a texture of 128 by 64 the inset is 0.015625 across and 0.03125 down. Frame 1 then spans
    // u from 0.265625 to 0.484375 and v from 0.03125 to 0.96875.
    const float du = 2.0f / 128, dv = 2.0f / 64;
    EXPECT_FLOAT_EQ(0.25f + du, quad[0].u);
    EXPECT_FLOAT_EQ(dv, quad[0].v);
    EXPECT_FLOAT_EQ(0.5f - du, quad[1].u);
    EXPECT_FLOAT_EQ(0.5f - du, quad[2].u);
    EXPECT_FLOAT_EQ(1.0f - dv, quad[2].v);
    EXPECT_FLOAT_EQ(0.25f + du, quad[3].u);
    EXPECT_FLOAT_EQ(1.0f - dv, quad[3].v);
}

TEST_F(Model2dTest, FrameStepsWrapAndStayInRange) {
    model.CreateQuad(&rect);
    model.SetImageCount(3);
    // Three steps over three images go 0, 1, 2 and back to 0.
    model.NextFrame();
    model.NextFrame();
    model.NextFrame();
    EXPECT_EQ(0, model.GetCurrentFrame());
    // A count of zero is treated as one image, so both the last frame and the next one are frame
    // 0.
    model.SetImageCount(0);
    model.GotoLastFrame();
    EXPECT_EQ(0, model.GetCurrentFrame());
    model.NextFrame();
    EXPECT_EQ(0, model.GetCurrentFrame());
}

TEST_F(Model2dTest, ImageCountBelowOneCountsAsOne) {
    model.CreateQuad(&rect);
    for (int count : {0, -3}) {
        model.SetImageCount(count);
        EXPECT_FLOAT_EQ(1.0f, model.GetFrameStep()) << count;
        EXPECT_FLOAT_EQ(1.0f, Vertices()[1].u) << count;
    }
}

TEST_F(Model2dTest, ModelWithoutTextureKeepsItsCoordinates) {
    model.CreateQuad(&rect);
    model.SetImageCount(2);
    // With no texture the step leaves the coordinates alone: u still ends at 0.5, as the image
    // count set it, where the second half would end at 1.
    model.NextFrame();
    const auto quad = Vertices();
    EXPECT_FLOAT_EQ(0.0f, quad[0].u);
    EXPECT_FLOAT_EQ(0.5f, quad[1].u);
    EXPECT_FLOAT_EQ(1.0f, quad[2].v);
}

TEST_F(Model2dTest, UnchangedRectangleLocksNothing) {
    // Fills the quad without a call to CreateQuad and stays outside the log. The same rectangle
    // again must then cause no device call.
    model.SetRect(&rect);
    DeviceHook::StartCallLog();
    model.SetRect(&rect);
    EXPECT_TRUE(DeviceHook::CallLog().empty());
    const d3d::RECT moved{0, 0, 50, 40};
    model.SetRect(&moved);
    // A new rectangle costs one lock of the existing buffer, with no second buffer made, and z
    // keeps its value.
    EXPECT_EQ(std::vector<std::string>{"Lock(0, 0, 0)"}, DeviceHook::CallLog());
    const auto quad = Vertices();
    EXPECT_FLOAT_EQ(50.0f, quad[2].x);
    EXPECT_FLOAT_EQ(40.0f, quad[2].y);
    EXPECT_FLOAT_EQ(0.5f, quad[2].z);
}

TEST_F(Model2dTest, DepthBeforeTheQuadHasNoLastingEffect) {
    model.SetZorder(0.2f);
    model.CreateQuad(&rect);
    // CreateQuad writes its own depth of 0.5 over the 0.2 set before it.
    EXPECT_FLOAT_EQ(0.5f, Vertices()[0].z);
    model.SetZorderBack();
    EXPECT_FLOAT_EQ(0.9999f, Vertices()[3].z);
}

TEST_F(Model2dTest, RenderSetsItsStatesInOrderForBothFlagSettings) {
    model.CreateQuad(&rect);
    struct Case {
        bool flags;
        std::vector<std::string> calls;
    };
    const std::vector<std::string> head = {"SetRenderState(14, 0)", "SetRenderState(27, 1)", "SetRenderState(19, 5)",
                                           "SetRenderState(20, 6)"};
    // States 19, 20 and 14 end on the same values in both cases, so a changed blend does not reach
    // the next thing drawn. Texture 0 is expected because the model was given none.
    const std::vector<std::string> tail = {"SetSamplerState(0, 5, 2)",
                                           "SetSamplerState(0, 7, 2)",
                                           "SetTexture(0, 0)",
                                           "SetStreamSource(0, 1, 0, 24)",
                                           "SetFVF(260)",
                                           "DrawPrimitive(6, 0, 2)",
                                           "SetSamplerState(0, 1, 3)",
                                           "SetSamplerState(0, 2, 3)",
                                           "SetRenderState(19, 5)",
                                           "SetRenderState(20, 6)",
                                           "SetRenderState(14, 1)"};
    auto join = [&](std::vector<std::string> middle) {
        std::vector<std::string> all = head;
        all.insert(all.end(), middle.begin(), middle.end());
        all.insert(all.end(), tail.begin(), tail.end());
        return all;
    };
    // The flags change only the middle part: states 19 and 20 become 14 and 1 instead of 5 and 6,
    // state 193 is set as well, and sampler state 6 goes from 1 to 2. Both cases use the same
    // model, so each sets both flags itself.
    for (const Case& c : {Case{false, join({"SetRenderState(19, 5)", "SetRenderState(20, 6)", "SetSamplerState(0, 6, 1)"})},
                          Case{true, join({"SetRenderState(193, 16777215)", "SetRenderState(19, 14)",
                                           "SetRenderState(20, 1)", "SetSamplerState(0, 6, 2)"})}}) {
        SCOPED_TRACE(c.flags);
        model.SetBlendFactorFlag(c.flags);
        model.SetLinearMinFlag(c.flags);
        DeviceHook::StartCallLog();
        model.Render();
        EXPECT_EQ(c.calls, CallsFrom("SetRenderState"));
    }
}

}  // namespace
}  // namespace tavlin::test

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>

#include "library/client/render/SkinningStrategies.h"
#include "platform/gdi/Image.h"
#include "tests/library/client/resource/SkinnedFigure.h"

namespace tavlin::test {
namespace {

constexpr d3d::UINT kWidth = 80, kHeight = 60;
// A strategy matches the golden picture when at most 1% of the pixels (48) have a channel off by more
// than 4. The three strategies blend the same vertices by different roads; today they agree to the
// bit, the margin leaves room for rounding and edge rules of the rasteriser.
constexpr int kChannelTolerance = 4;
constexpr int kMaxPixelsOff = static_cast<int>(kWidth * kHeight / 100);

std::string GoldenPath() {
    const char* source = std::getenv("TAVLIN_SOURCE_DIR");
    return std::string(source ? source : ".") + "/tests/fixtures/render/skinned_figure.png";
}

// Two bones bent by 40 degrees: an opaque tube and a transparent blade crossing it.
class SkinningGoldenTest : public ::testing::TestWithParam<const char*> {
protected:
    std::unique_ptr<SkinMeshStrategy> MakeStrategy(const std::string& kind) {
        if (kind == "indexed") return std::make_unique<IndexSkinning>(hook.device);
        if (kind == "non-indexed") return std::make_unique<NonIndexSkinning>(hook.device);
        return std::make_unique<SoftwareSkinning>(hook.device);
    }
    // The figure drawn through the strategy, as a picture of the back buffer.
    void Render(SkinMeshStrategy& strategy, gdi::Image& picture) {
        std::vector<TestVertex> blade = {{-0.9f, 0.2f, -0.6f, 0, 0, -1, 0, 0}, {0.9f, 0.2f, -0.6f, 0, 0, -1, 1, 0},
                                         {0.9f, 1.1f, -0.6f, 0, 0, -1, 1, 1}, {-0.9f, 1.1f, -0.6f, 0, 0, -1, 0, 1}};
        std::vector<XP::SkinMesh*> records = {
            MakeTubeRecord(hook.device.Get(), 8, 12, 2, 0.35f, 0, {{nullptr, {0.9f, 0.3f, 0.2f, 1.0f}}}),
            MakeRecord(hook.device.Get(), blade, {{0, 2, 1}, {0, 3, 2}}, {0, 0}, {{nullptr, {0.2f, 0.5f, 1.0f, 0.5f}}},
                       {"Bone0", "Bone1"}, {{1, 1, 0.5f, 0.5f}, {0, 0, 0.5f, 0.5f}},
                       {dx::D3DXMATRIX(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1),
                        dx::D3DXMATRIX(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, -1, 0, 1)})};
        SkinnedFigure figure(strategy, 2, records);
        figure.Leaf(1)->SetRenderFlag(MeshRenderFlag::Transparent, 1);
        figure.Pose(dx::D3DXToRadian(40.0f));
        figure.Draw(hook.device.Get(), strategy, static_cast<float>(kWidth) / kHeight);
        d3d::ComPtr<d3d::IDirect3DSurface9> back;
        hook.device->GetBackBuffer(0, 0, d3d::D3DBACKBUFFER_TYPE_MONO, &back);
        picture.Create(static_cast<int32_t>(kWidth), -static_cast<int32_t>(kHeight), 32);
        for (d3d::UINT y = 0; y < kHeight; ++y) {
            std::memcpy(picture.GetPixelAddress(0, static_cast<int32_t>(y)), back->Row32(y), kWidth * 4);
        }
    }

    DeviceHook hook{kWidth, kHeight};
};

TEST_P(SkinningGoldenTest, StrategyDrawsTheGoldenPicture) {
    std::unique_ptr<SkinMeshStrategy> strategy = MakeStrategy(GetParam());
    gdi::Image drawn;
    Render(*strategy, drawn);
    if (std::getenv("TAVLIN_UPDATE_GOLDEN") && std::string(GetParam()) == "indexed") {
        ASSERT_TRUE(drawn.Save(GoldenPath()));
    }
    gdi::Image golden;
    ASSERT_TRUE(golden.Load(GoldenPath())) << GoldenPath();
    ASSERT_EQ(static_cast<int32_t>(kWidth), golden.GetWidth());
    ASSERT_EQ(static_cast<int32_t>(kHeight), golden.GetHeight());
    int pixelsOff = 0, figurePixels = 0;
    for (int32_t y = 0; y < static_cast<int32_t>(kHeight); ++y) {
        for (int32_t x = 0; x < static_cast<int32_t>(kWidth); ++x) {
            const uint8_t* a = drawn.GetPixelAddress(x, y);
            const uint8_t* b = golden.GetPixelAddress(x, y);
            int worst = 0;
            for (int c = 0; c < 3; ++c) worst = std::max(worst, std::abs(int(a[c]) - int(b[c])));
            if (worst > kChannelTolerance) ++pixelsOff;
            if (*reinterpret_cast<const uint32_t*>(b) != 0xFF202830u) ++figurePixels;
        }
    }
    EXPECT_LE(pixelsOff, kMaxPixelsOff);
    EXPECT_GT(figurePixels, 300);  // the figure covers a good part of the picture
}

INSTANTIATE_TEST_SUITE_P(Strategies, SkinningGoldenTest, ::testing::Values("indexed", "non-indexed", "software"),
                         [](const auto& info) {
                             std::string name = info.param;
                             std::erase(name, '-');
                             return name;
                         });

}  // namespace
}  // namespace tavlin::test

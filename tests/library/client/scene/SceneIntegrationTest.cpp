#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <sstream>

#include "library/client/render/BitmapWrapper.h"
#include "library/client/resource/Model2dLoader.h"
#include "library/client/scene/Role.h"
#include "library/client/scene/RoleSprite.h"
#include "library/client/scene/Scene.h"
#include "library/client/scene/SceneSprite.h"
#include "library/client/scene/SpriteManager.h"
#include "library/client/scene/TextSprite.h"
#include "library/client/scene/ViewerBase.h"
#include "library/common/Helper.h"
#include "library/common/IniConfig.h"
#include "platform/dx/Math.h"
#include "platform/gdi/Image.h"
#include "tests/library/client/render/RenderTestSupport.h"
#include "tests/library/client/resource/ResourceTestSupport.h"
#include "tests/library/client/resource/SampleFigure.h"
#include "tests/library/client/scene/SampleSceneApp.h"
#include "tests/support/Pictures.h"
#include "tools/samplegen/SampleSet.h"

namespace tavlin::test {
namespace {

constexpr int kWidth = 240, kHeight = 180;
constexpr uint32_t kBgColour = 0xFF6080A0;  // the sample background
constexpr int kBandLeft = 10, kBandTop = 155, kBandRight = 230, kBandBottom = 175;  // the subtitle
// Sample colours as lit from the front: the loading ring's dots, top and skirt, skin and eyes.
constexpr uint32_t kLoadingColour = 0xFFF08A24;
constexpr uint32_t kTopColour = 0xFF2F6FD0, kSkirtColour = 0xFFD65A9A;
constexpr uint32_t kSkinColour = 0xFFF2C9A4, kFaceColour = 0xFF2E7FD8;

// Looks at the figure's middle from the front, the whole figure in view.
class TestCamera : public ViewerBase {
protected:
    void OnBeforeRender(SceneSprite*) override {
        const dx::D3DXVECTOR3 eye(0, 80, -330), at(0, 80, 0), up(0, 1, 0);
        dx::D3DXMatrixLookAtLH(&mViewMat, &eye, &at, &up);
        dx::D3DXMatrixPerspectiveFovLH(&mProjection, dx::D3DX_PI / 4, static_cast<float>(kWidth) / kHeight, 1.0f,
                                       1000.0f);
    }
};

uint32_t Pixel(const uint8_t* pixels, int x, int y) {
    uint32_t value;
    std::memcpy(&value, pixels + (static_cast<size_t>(y) * kWidth + static_cast<size_t>(x)) * 4, 4);
    return value | 0xFF000000u;
}

bool Near(uint32_t a, uint32_t b, int tolerance = 6) {
    for (int shift : {0, 8, 16}) {
        if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > tolerance) return false;
    }
    return true;
}

// What a frame shows: the corners hold the background; above the subtitle band, the box of
// everything else and the pixels of the sample's colours; in the band, the text's light pixels.
struct Census {
    bool corners = true;
    d3d::RECT box{kWidth, kHeight, 0, 0};
    int loading = 0, clothing = 0, skin = 0, face = 0, text = 0;
};

Census Count(const uint8_t* pixels) {
    Census census;
    for (auto [x, y] : {std::pair{0, 0}, {kWidth - 1, 0}, {0, kHeight - 1}, {kWidth - 1, kHeight - 1}}) {
        census.corners = census.corners && Near(Pixel(pixels, x, y), kBgColour);
    }
    for (int y = 0; y < kBandTop; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const uint32_t pixel = Pixel(pixels, x, y);
            if (Near(pixel, kBgColour, 2)) continue;
            census.box = {std::min<int32_t>(census.box.left, x), std::min<int32_t>(census.box.top, y),
                          std::max<int32_t>(census.box.right, x + 1), std::max<int32_t>(census.box.bottom, y + 1)};
            census.loading += Near(pixel, kLoadingColour, 30);
            census.clothing += Near(pixel, kTopColour, 40) || Near(pixel, kSkirtColour, 40);
            census.skin += Near(pixel, kSkinColour, 12);
            census.face += Near(pixel, kFaceColour, 40);
        }
    }
    for (int y = kBandTop; y < kBandBottom; ++y) {
        for (int x = kBandLeft; x < kBandRight; ++x) census.text += Near(Pixel(pixels, x, y), 0xFFFFFFFF, 60);
    }
    return census;
}

// The dressed female sample figure (outfit 1) on the sample background, with a subtitle, drawn
// into a bitmap target.
class SceneIntegrationTest : public ::testing::Test {
protected:
    SceneIntegrationTest() {
        EXPECT_TRUE(samplegen::WriteSampleSet(program.Path(), false));
        app = std::make_unique<SceneIntegrationApp>(program.Path());
        EXPECT_TRUE(app->engine->CreateDevice());
        IniConfig ini(program.Path() + "sample/items.ini");
        const auto items = ReadSampleItems(ini);
        auto* role = new Role(1);
        role->mName = "ann";
        role->mBodyType = 1;
        std::stringstream ids(ini.GetString("outfit1", "items", ""));
        for (std::string id; std::getline(ids, id, ',');) role->Wear(items.at(std::stoi(id)));
        data.AddRole(role);
        ItemInfo bg;
        bg.templateId = 2001;
        bg.resName = "bg01";
        bg.checksum = Helper::GetMD5String(samplegen::MakeSampleSet().at("res/cfg/bg01"));
        bg.string3 = "2020-01-01 00:00:00";
        data.SetBg(bg);
    }
    ~SceneIntegrationTest() override { app.reset(); }

    SceneSprite* MakeScene() {
        auto* scene = new SceneSprite(&data);
        scene->SetRenderWrapper(new BitmapWrapper(kWidth, kHeight));
        scene->SetViewer(new TestCamera());
        scene->SetName("s");
        scene->Attach();
        scene->GetSubtitle()->SetStrategy(false);
        scene->GetSubtitle()->SetText("Hello there, figure");
        return scene;
    }
    // One tick of loads, update and drawing.
    void Tick() {
        app->services.Tick();
        app->manager->Update(33);
        app->manager->Render();
    }
    const uint8_t* Frame(SceneSprite* scene) {
        return static_cast<BitmapWrapper*>(scene->GetRenderWrapper())->GetImagePtr();
    }
    // The last frame as a PNG file in the folder TAVLIN_PICTURE_DIR names, else in the test's folder.
    void SavePng(SceneSprite* scene, const std::string& name) {
        gdi::Image picture;
        picture.Create(kWidth, -kHeight, 32);
        for (int y = 0; y < kHeight; ++y) {
            std::memcpy(picture.GetPixelAddress(0, y), Frame(scene) + static_cast<size_t>(y) * kWidth * 4, kWidth * 4);
        }
        picture.Save(test::PicturePath(name, program.Path()));
    }

    ScriptGuard script;
    SystemIni ini;
    TempFolder program;
    std::unique_ptr<SceneIntegrationApp> app;
    Scene data{0};
};

TEST_F(SceneIntegrationTest, DressedFigureOnTheBackgroundWithASubtitle) {
    // The top's mesh is fetched from the server: the figure waits for it.
    const std::string top = "res/mesh/ftop01.x";
    const std::string topBytes = samplegen::MakeSampleSet().at(top);
    std::filesystem::remove(program.Path() + top);
    SceneSprite* scene = MakeScene();
    RoleSprite* figure = scene->GetFirstRoleSprite();
    ASSERT_NE(figure, nullptr);
    for (int tick = 0; tick < 5; ++tick) Tick();
    ASSERT_TRUE(figure->IsLoading());
    ASSERT_EQ(app->services.downloads.size(), 1u);
    SavePng(scene, "scene_loading.png");
    const Census loading = Count(Frame(scene));
    // A ring of dots in the 128 x 128 square centred; the quad's far edges may take one pixel more.
    EXPECT_GE(loading.box.left, 56);
    EXPECT_GE(loading.box.top, 26);
    EXPECT_LE(loading.box.right, 185);
    EXPECT_LE(loading.box.bottom, 155);
    EXPECT_GT(loading.box.right - loading.box.left, 100);
    EXPECT_GT(loading.box.bottom - loading.box.top, 100);
    EXPECT_TRUE(loading.corners);
    EXPECT_GT(loading.loading, 100) << loading.loading;
    EXPECT_EQ(loading.clothing + loading.skin, 0);

    const DownloadRequest request = app->services.downloads.front();
    program.Write(top, topBytes);
    request.listener->OnSucceed(request.localPath);
    for (int tick = 0; tick < 20 && figure->IsLoading(); ++tick) Tick();
    ASSERT_FALSE(figure->IsLoading());
    Tick();
    SavePng(scene, "scene_dressed.png");
    const Census dressed = Count(Frame(scene));
    EXPECT_EQ(dressed.loading, 0);
    EXPECT_GT(dressed.clothing, 300) << dressed.clothing;
    EXPECT_GT(dressed.skin, 150) << dressed.skin;  // hands, forearms, face and the bare legs below the skirt
    EXPECT_GT(dressed.face, 1) << dressed.face;    // the eyes
    // The figure stands in the middle, clear of the corners.
    EXPECT_GT(dressed.box.left, 80);
    EXPECT_LT(dressed.box.right, 160);
    EXPECT_GT(dressed.text, 30);
    EXPECT_TRUE(dressed.corners);
}

}  // namespace
}  // namespace tavlin::test

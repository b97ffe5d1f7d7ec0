/*
 * Checks the text and picture sprites: how a subtitle cuts, hides and places its text, how a
 * picture's rectangle is scaled for its pass, and how the render strategies answer a sprite of the
 * wrong kind. The subtitle is a sprite with a text child and a background child, so its name and
 * layout have to reach both. Pictures are tested with a model that stores what it is told, which
 * lets the placement be read back without drawing.
 */
#include <gtest/gtest.h>

#include "library/client/render/RenderWrapper.h"
#include "library/client/resource/Model2d.h"
#include "library/client/scene/SceneSprite.h"
#include "library/client/scene/Sprite2d.h"
#include "library/client/scene/TextSprite.h"
#include "tests/library/client/scene/SceneTestSupport.h"
#include "tests/library/common/LogCapture.h"

namespace tavlin::test {
namespace {

class TextSpriteTest : public ::testing::Test {
protected:
    SceneApplication app;
};

TEST_F(TextSpriteTest, SubtitleTextIsCutByDisplayWidth) {
    SubtittleSprite subtitle(nullptr);
    TextSprite& text = *subtitle.GetTextSprite();
    ASSERT_EQ(text.mMaxLength, 30);
    const std::string thirty(30, 'a');
    // The limit counts columns, and 字 takes two. After 29 letters it would end at 31, so it is
    // dropped; after 28 it ends at exactly 30 and stays, and the b behind it is cut. The three
    // dots are added on top of the limit of 30.
    struct Case {
        std::string in, out;
    } cases[] = {
        {thirty, thirty},
        {thirty + "b", thirty + "..."},
        {std::string(29, 'a') + "字b", std::string(29, 'a') + "..."},
        {std::string(28, 'a') + "字b", std::string(28, 'a') + "字..."},
    };
    for (const Case& c : cases) {
        subtitle.SetText(c.in);
        EXPECT_EQ(subtitle.GetText(), c.out) << c.in;
    }
}

// A hidden text (a scene's loading caption) is not drawn.
TEST_F(TextSpriteTest, AHiddenTextIsNotDrawn) {
    TextSprite text(nullptr);
    text.Attach();
    text.SetText("Loading");
    // Rendering must be possible beforehand, so that the later refusal can be put down to the flag
    // alone.
    ASSERT_TRUE(text.CanRender());
    text.mHidden = true;
    EXPECT_FALSE(text.CanRender());
}

TEST_F(TextSpriteTest, EmptyTextHidesTheSubtitle) {
    SubtittleSprite subtitle(nullptr);
    subtitle.SetText("hello");
    EXPECT_TRUE(subtitle.IsAttached());
    // Setting an empty text takes the subtitle out of the tree, and with it the background, which
    // would otherwise be left as an empty bar.
    subtitle.SetText("");
    EXPECT_FALSE(subtitle.IsAttached());
}

TEST_F(TextSpriteTest, StrategiesPlaceTheSubtitle) {
    SubtittleSprite subtitle(nullptr);
    subtitle.SetStrategy(true);
    EXPECT_EQ(subtitle.GetRect(), (d3d::RECT{0, 122, 98, 142}));
    EXPECT_EQ(subtitle.GetBgImage(), "res\\local\\expression_bg.tga");
    EXPECT_EQ(subtitle.GetTextSprite()->mTextRect, (d3d::RECT{0, 122, 98, 142}));
    // The area takes the right and bottom edges of the rectangle, 98 and 142, and not its width
    // and height, which would be 98 and 20.
    EXPECT_EQ(subtitle.GetTextSprite()->mTextAreaSize, (d3d::SIZE{98, 142}));
    // The same subtitle is switched over, so the values of the first layout must be replaced,
    // those of the background child included.
    subtitle.SetStrategy(false);
    EXPECT_EQ(subtitle.GetRect(), (d3d::RECT{10, 155, 230, 175}));
    EXPECT_EQ(subtitle.GetBgImage(), "res\\local\\text_bg.dds");
    EXPECT_EQ(subtitle.GetBgSprite()->mRect, (d3d::RECT{10, 155, 230, 175}));
}

TEST_F(TextSpriteTest, RenamingRenamesTheChildren) {
    SubtittleSprite subtitle(nullptr);
    // The children's names are derived from the new name with "_text" and "_bg", so code that
    // looks them up by name must use the new one after a rename.
    subtitle.SetName("scene_text");
    EXPECT_EQ(subtitle.GetTextSprite()->GetName(), "scene_text_text");
    EXPECT_EQ(subtitle.GetBgSprite()->GetName(), "scene_text_bg");
}

// A picture that notes where it is placed.
class PlacedModel : public Model2d {
public:
    void SetRect(const d3d::RECT* r) override { rect = *r; }
    void SetZorder(float d) override { depth = d; }
    void Render() override { ++renders; }
    // The remaining steps are empty, so the model needs neither a quad nor frames to be placed and
    // drawn.
    void CreateQuad(const d3d::RECT*) override {}
    void ApplyFrame() override {}
    void UpdateFrameStep() override {}
    d3d::RECT rect{};
    float depth = 0;
    int renders = 0;
};

class PictureSprite : public Sprite2d {
public:
    using Sprite2d::Sprite2d;
    // Sets the model directly, so a test can watch the placement without loading a picture.
    void Give(std::shared_ptr<Model2d> model) { mModel = std::move(model); }
};

TEST_F(TextSpriteTest, MultisampleRectangleIsDoubled) {
    auto* scene = new SceneSprite(nullptr);
    scene->SetRenderWrapper(new FixedTarget());
    scene->Attach();
    auto* picture = new PictureSprite(scene);
    picture->Attach();
    auto model = std::make_shared<PlacedModel>();
    picture->Give(model);
    // In the multisample pass all four edges are doubled, 10, 20, 30, 40 to 20, 40, 60, 80, while
    // the depth passes unchanged. With mNormalSample set, the same rectangle is used as it stands.
    picture->mRect = {10, 20, 30, 40};
    picture->mZorder = 0.5f;
    picture->DoBeforeRender();
    EXPECT_EQ(model->rect, (d3d::RECT{20, 40, 60, 80}));
    EXPECT_FLOAT_EQ(model->depth, 0.5f);
    picture->mNormalSample = true;
    picture->DoBeforeRender();
    EXPECT_EQ(model->rect, (d3d::RECT{10, 20, 30, 40}));
    app.manager->mRender2dStrategy.DoRender(picture);
    EXPECT_EQ(model->renders, 1);
}

TEST_F(TextSpriteTest, StrategiesRefuseTheWrongKindAndEmptyText) {
    LogCapture log;
    // A bare sprite is neither picture, text nor figure, so each of the three strategies must log
    // an error and return without drawing.
    Sprite plain(nullptr);
    app.manager->mRender2dStrategy.DoRender(&plain);
    EXPECT_TRUE(log.Has(LogLevel::Error, "sprite2d is null"));
    app.manager->mRenderTextStrategy.RenderText(&plain);
    EXPECT_TRUE(log.Has(LogLevel::Error, "textSprite is null"));
    app.manager->mRender3dStrategy.MultiSampleRender(&plain);
    EXPECT_TRUE(log.Has(LogLevel::Error, "roleSprite is null"));
    // Clears the expected errors, so the last check covers the empty text alone: it is the right
    // kind with nothing to draw, which is no error.
    log.Clear();
    TextSprite empty(nullptr);
    app.manager->mRenderTextStrategy.RenderText(&empty);
    EXPECT_TRUE(log.Lines().empty());
}

}  // namespace
}  // namespace tavlin::test

/*
 * Tests the face logic together with a real face adjust panel on a shown window, from choosing a
 * photo to applying the purchase reply. A chosen photo is copied under a temporary home folder,
 * worn by the edited figure and shown in the adjust window, whose scale and offsets decide the
 * face picture that is saved and uploaded. The first fixture passes reply texts straight to
 * OnAfterUpload, while the second sends real uploads to a local web host. Figure loads and queued
 * events finish only when a test calls Settle, DeliverQueued or DeliverUntil, which lets it check
 * the state in between.
 */
#include "library/client/studio/itemuse/UseFaceItemLogic.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <thread>

#include "library/client/net/PresenceResponses.h"
#include "library/client/net/TvThreadManager.h"
#include "library/client/studio/itemuse/ItemUseStrings.h"
#include "library/client/studio/window/FaceAdjustPanel.h"
#include "library/client/studio/window/ImageAdjustWnd.h"
#include "library/client/studio/window/PhotoEyes.h"
#include "library/client/ui/ResourceFormat.h"
#include "library/common/ConfigInstance.h"
#include "library/common/LayoutKeys.h"
#include "platform/gdi/Dc.h"
#include "platform/gdi/Image.h"
#include "platform/gdi/ImageCodec.h"
#include "platform/gdi/ScreenShot.h"
#include "tests/library/client/studio/itemuse/ItemUseTestSupport.h"
#include "tests/support/Pictures.h"
#include "tools/testservice/web/WebHost.h"

namespace tavlin::test {
namespace {

// Reads the file as raw bytes for an exact comparison; one that cannot be opened gives an empty
// string.
std::string TransferFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

constexpr int32_t kFace = 801, kOtherBody = 3001;

// The face logic with the face adjust panel on a shown window, the edited figure wearing the face
// item 801 with its part items.
class UseFaceItemLogicTest : public ItemUseTest {
protected:
    // The order matters: the home folder is set before the configuration is dropped, the panel
    // needs the host window as its parent, and the probe and the worn face must be in place before
    // the logic is attached.
    void SetUp() override {
        ItemUseTest::SetUp();
        home = folder.string() + "/home/";
        std::filesystem::create_directories(home + "common");
        ::setenv("TAVLIN_HOME", home.c_str(), 1);
        // Drops the instance left from before, so that the next one is made with TAVLIN_HOME
        // already pointing at this test's folder.
        ConfigInstance::DestroyInstance();
        ASSERT_TRUE(host.CreateEx(0, "", "studio", win::WS_POPUP | win::WS_VISIBLE, {100, 100, 900, 700}, nullptr, 0));
        panel = std::make_unique<FaceAdjustPanel>();
        ASSERT_TRUE(panel->Create({0, 0, 370, 220}, &host, 10, 0, win::WS_CHILD | win::WS_VISIBLE));
        // Hands the logic's request for the panel on to the panel under test. Other logic events
        // are not passed to it.
        panelProbe = std::make_unique<EventProbe>(mApp.dispatcher, EventType::Logic, [this](Event* e) {
            if (e->GetCode() == LEC::GetFaceAdjustPanel) panel->Handle(e);
        });
        // The parts text holds key=value pairs parted by semicolons, here a mask path and two part
        // ids; tests below rely on both.
        ItemInfo face = Item(kFace, 1, 13, "圆脸", 0, 20);
        face.partsText = "mask_path=/res/x.png;part=101,102";
        Edited()->Wear(face);
        logic.SetSceneLogic(&scene);
        logic.Attach();
    }
    // The probe's callback uses the panel, and the panel is a child of the host, so they go in
    // that order once the logic is detached. The variable is unset before the configuration is
    // dropped, so a later test does not inherit this home folder.
    void TearDown() override {
        ConfirmBox::DestroyInstance();
        logic.Detach();
        panelProbe.reset();
        panel.reset();
        if (host.GetSafeHwnd()) host.DestroyWindow();
        ::unsetenv("TAVLIN_HOME");
        ConfigInstance::DestroyInstance();
        ItemUseTest::TearDown();
    }
    // A picture of the member's at an absolute path outside the program folder.
    std::string Photo(int32_t side = 64) {
        // Every call writes the same photo.png, so a second call replaces the first picture on
        // disk.
        gdi::Image photo;
        EXPECT_TRUE(photo.Create(side, -side, 32));
        photo.GetBitmap()->Fill(0xFF3060C0u);
        const std::string path = folder.string() + "/photo.png";
        EXPECT_TRUE(photo.Save(path));
        return path;
    }
    // Tests read and set the scale (mSx, mSy) and the offset (mOx, mOy) here directly, and so
    // compare exact numbers without going through the mouse.
    ImageAdjustWnd& Window() { return *panel->mImageAdjustWnd; }
    FaceAdjustLogic& Adjust() { return logic.GetFaceAdjustLogic(); }
    void DefaultBodyReply(std::vector<ItemInfo> items) {
        DefaultBodyRsp rsp;
        rsp.seqId = SeqOf(LEC::GetDefaultBody);
        rsp.itemInfos = std::move(items);
        Reply(NEC::DefaultBodyRsp, rsp);
    }

    // The sample set's first face texture, worn by the edited figure as the sample outfits wear it.
    void WearSampleFace() {
        // An ASSERT in a helper leaves only the helper, which is why callers wrap this one in
        // ASSERT_NO_FATAL_FAILURE.
        const char* sources = std::getenv("TAVLIN_SOURCE_DIR");
        ASSERT_NE(sources, nullptr);
        const std::string name = "res/texture/fface01.tga";
        std::filesystem::create_directories(home + "res/texture");
        std::filesystem::copy_file(std::string(sources) + "/assets/" + name, home + name);
        ItemInfo texture = Item(901, 7, 0, "甜甜笑脸");
        texture.imagePath = "1" + name;
        Edited()->Wear(texture);
    }

    // Ends with a slash, so resource names are appended as they are.
    std::string home;
    ui::Wnd host;
    std::unique_ptr<FaceAdjustPanel> panel;
    std::unique_ptr<EventProbe> panelProbe;
    UseFaceItemLogic logic;
};

TEST_F(UseFaceItemLogicTest, AFigureOnAnotherBodyIsToldWhichBodyCanSwapFaces) {
    const struct {
        int32_t gender;
        const char* word;
    } cases[] = {{0, "型男"}, {1, "潮女"}};
    // Another body goes on and the default one comes off, so the figure is left with a body that
    // cannot swap faces.
    Edited()->Wear(Item(kOtherBody, 6, 0, "海盗"));
    Edited()->TakeOff(kDefaultBody);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.gender);
        prompts.clear();
        UserInfo::GetInstance().mGender = c.gender;
        logic.CheckRoleCanFace(false);
        EXPECT_EQ(PromptTexts(), (std::vector<std::string>{std::string("只有") + c.word + "形象才可以换脸，你的形象暂时切换到" +
                                                           c.word + "。"}));
        // The sent events are not cleared between the rounds, so the count runs on: 1 after gender
        // 0, 2 after gender 1.
        EXPECT_EQ(Count(LEC::GetDefaultBody), c.gender + 1);
        // The body request is left unanswered, so the logic is attached afresh before the next
        // round asks again.
        logic.Detach();
        logic.Attach();
    }
}

TEST_F(UseFaceItemLogicTest, ADefaultBodyReplyKeepsTheLaterBodyCardAndOneWithoutSendsNothing) {
    Edited()->Wear(Item(kOtherBody, 6, 0, "海盗"));
    Edited()->TakeOff(kDefaultBody);
    // One reply is empty and the other has an item but no body card; neither may leave a default
    // body card behind or try anything on.
    for (const std::vector<ItemInfo>& reply : {std::vector<ItemInfo>{}, std::vector<ItemInfo>{Item(11, 1, 1, "头")}}) {
        logic.CheckRoleCanFace(false);
        sent.clear();
        DefaultBodyReply(reply);
        EXPECT_EQ(Count(LEC::TryBodycardContent), 0);
        EXPECT_EQ(Count(LEC::AddDefaultHeadItem), 0);
        EXPECT_EQ(logic.GetDefaultBodycard(), nullptr);
    }
    logic.CheckRoleCanFace(false);
    // Two body cards with a plain item between them: the last card wins over 1882, and the item is
    // not taken for one.
    DefaultBodyReply({Item(1882, 6, 0, "男"), Item(11, 1, 1, "头"), Item(kDefaultBody, 6, 0, "女")});
    ASSERT_NE(logic.GetDefaultBodycard(), nullptr);
    EXPECT_EQ(logic.GetDefaultBodycard()->GetTemplateId(), kDefaultBody);
    ASSERT_EQ(triedBody, (std::vector<int32_t>{kDefaultBody}));
    EXPECT_EQ(Count(LEC::AddDefaultHeadItem), 1);
}

TEST_F(UseFaceItemLogicTest, SpriteLoadedWithZeroOrAForeignIdDoesNothing) {
    // No figure is loading here, so neither zero nor an unknown id may pass for a finished load.
    for (int32_t id : {0, 4711}) {
        Helper::SendEvent(EventType::Logic, LEC::SpriteLoaded, id);
        DeliverQueued();
    }
    EXPECT_EQ(Count(LEC::PlayerChangeAppearance), 0);
    EXPECT_EQ(Count(LEC::AddDefaultHeadItem), 0);
}

TEST_F(UseFaceItemLogicTest, AMovementAtScaleTwoMovesThePhotoTwiceAsFarAndTellsTheChange) {
    Window().mSx = Window().mSy = 2.0f;
    Window().mOx = 0.0f;
    sent.clear();
    // The movement is multiplied by the scale and taken off the offset: 0 - 10 * 2 = -20.
    win::POINT move{10, 0};
    Ui(UEC::OffsetFace, &move);
    EXPECT_FLOAT_EQ(Window().mOx, -20.0f);
    EXPECT_EQ(Count(LEC::FaceTransfrom), 1);
    EXPECT_EQ(Count(LEC::UserAction), 1);
}

TEST_F(UseFaceItemLogicTest, AScaleIsSetAsGivenAndZeroBecomesTheSmallest) {
    // A scale of zero or below cannot be used, since photo pixels are divided by it, so the
    // smallest allowed scale takes its place on both axes.
    const struct {
        float given;
        float expected;
    } cases[] = {{5.0f, 5.0f}, {0.0f, Window().GetMinScale()}, {-1.0f, Window().GetMinScale()}};
    for (const auto& c : cases) {
        float scale = c.given;
        Ui(UEC::SetScaleFace, &scale);
        EXPECT_FLOAT_EQ(Window().mSx, c.expected);
        EXPECT_FLOAT_EQ(Window().mSy, c.expected);
    }
}

// A changed scale alone makes the face count as changed, and a reset undoes that. A loaded photo
// counts as a change even when it is neither moved nor zoomed.
TEST_F(UseFaceItemLogicTest, TheFaceIsUnchangedAfterAResetWithoutPhotoOnly) {
    Ui(UEC::ResetAllFace);
    EXPECT_TRUE(Adjust().IsFaceUnchanged());
    float scale = 3.0f;
    Ui(UEC::SetScaleFace, &scale);
    EXPECT_FALSE(Adjust().IsFaceUnchanged());
    Ui(UEC::ResetAllFace);
    std::string photo = Photo();
    Ui(UEC::SelectUserPhoto, &photo);
    EXPECT_FALSE(Adjust().IsFaceUnchanged());
}

TEST_F(UseFaceItemLogicTest, TheMembersPhotoIsWornFromACopyUnderTheProgramFolder) {
    std::string photo = Photo();
    Ui(UEC::SelectUserPhoto, &photo);
    // Must hold before back() is called on the list below.
    ASSERT_FALSE(resources.requests.empty());
    const std::string name = resources.requests.back().name;
    // The name is relative to the home folder, so the member's own path never becomes a resource
    // name.
    EXPECT_EQ(name.rfind("res/local/photo/face", 0), 0u) << name;
    EXPECT_EQ(TransferFile(home + name), TransferFile(photo));
    // The member's alone: the copy 0600 in a folder 0700.
    namespace fs = std::filesystem;
    EXPECT_EQ(fs::status(home + name).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(fs::status(fs::path(home + name).parent_path()).permissions() & fs::perms::all,
              fs::perms::owner_all);
    // The worn face path is read only after the figure has finished loading with the new texture.
    Settle();
    std::string worn;
    Edited()->GetFacePath(worn);
    EXPECT_EQ(worn, name);
    ASSERT_NE(Window().GetPhoto(), nullptr);  // the window shows the copy
    EXPECT_EQ(Window().GetPhoto()->GetWidth(), 64);
    // A second photo replaces the first, so the first private copy must not stay on disk.
    std::string second = Photo(32);
    Ui(UEC::SelectUserPhoto, &second);
    EXPECT_FALSE(std::filesystem::exists(home + name));  // the copy goes with the next photo
}

// A photo chosen on a figure that wears no face yet: saving asks for no purchase and says which face
// to pick, the photo's face by the name the face page lists it under.
TEST_F(UseFaceItemLogicTest, SavingAPhotoBeforeItsFaceWasPickedSaysWhichFaceToPick) {
    // Without a worn face there is no item to buy, which is the state both rounds start from.
    Edited()->TakeOff(kFace);
    ItemInfo plain = Item(802, 1, 13, "圆脸", 0, 20);
    plain.partsText = "part=101";
    ItemInfo photoFace = Item(803, 1, 13, "照片换脸", 0, 360);
    photoFace.partsText = "mask_path=/res/image/facemask.png;part=101";
    // The event carries pointers to these local records, so they have to outlive the saves below.
    std::vector<ItemInfo*> faces{&plain, &photoFace};
    Helper::SendEvent(EventType::Logic, LEC::UpdateFaceList, &faces);

    // The round without a photo has to come first, as nothing unloads a photo between the rounds.
    // Of the two listed faces, the prompt must name the one with a mask path.
    const struct {
        bool photo;
        std::string said;
    } cases[] = {{false, Text(ItemUseStrings::kPickFace)},
                 {true, FormatResourceString(ItemUseStrings::kPickPhotoFace, std::string("照片换脸"))}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.said);
        if (c.photo) {
            std::string photo = Photo();
            Ui(UEC::SelectUserPhoto, &photo);
            Settle();
        }
        prompts.clear();
        Ui(UEC::SaveCast);
        EXPECT_FALSE(BoxShown());
        ASSERT_EQ(prompts.size(), 1u);
        EXPECT_EQ(prompts[0].text, c.said);
        EXPECT_TRUE(prompts[0].modal);
        // The missing face has to be noticed before the purchase code runs into an empty item.
        EXPECT_FALSE(log.Has(LogLevel::Error, "itemInfo is null"));
    }
    // Without a placeholder the formatted text would lack the face's name and the comparison above
    // would still pass.
    EXPECT_NE(Text(ItemUseStrings::kPickPhotoFace).find("%s"), std::string::npos);
}

// A member's photo of a face: skin, two dark eyes level across the middle, as a JPEG file.
constexpr uint32_t kPhotoSkin = 0xFFE8B898u, kPhotoEye = 0xFF202020u;
// The eyes are dark squares centred at 38 and 62 percent of the width, with a half side of a
// twentieth of it. A width of 3000 gives centres at 1140 and 1860 and squares of 300 pixels; a
// width of 120 gives 45 and 74 and squares of 12.
std::string FacePhoto(const std::string& path, int32_t width, int32_t height) {
    gdi::Image photo;
    EXPECT_TRUE(photo.Create(width, -height, 32));
    photo.GetBitmap()->Fill(kPhotoSkin);
    const int32_t radius = width / 20;
    for (const int32_t eyeX : {width * 38 / 100, width * 62 / 100}) {
        for (int32_t y = height / 2 - radius; y < height / 2 + radius; ++y) {
            for (int32_t x = eyeX - radius; x < eyeX + radius; ++x) photo.GetBitmap()->SetPixel(x, y, kPhotoEye);
        }
    }
    EXPECT_TRUE(photo.Save(path, gdi::ImageFormat::Jpeg));
    return path;
}

// Dark pixels of a picture's left and right halves, in its rows from `top` to `bottom` (shares of its
// height).
std::pair<int, int> EyePixels(gdi::Image& picture, float top = 0.0f, float bottom = 1.0f) {
    std::pair<int, int> eyes{0, 0};
    // The last row is left out. For a picture 256 high, shares of 0.4 and 0.6 give the rows 102 to
    // 152.
    const auto first = static_cast<int32_t>(top * static_cast<float>(picture.GetHeight()));
    const auto last = static_cast<int32_t>(bottom * static_cast<float>(picture.GetHeight()));
    for (int32_t y = first; y < last; ++y) {
        for (int32_t x = 0; x < picture.GetWidth(); ++x) {
            const uint32_t pixel = picture.GetBitmap()->Pixel(x, y);
            // All three colour bytes must be below 0x60. The eye colour has 0x20 in each and the
            // skin's lowest is 0x98, which leaves room for what JPEG changes.
            if ((pixel & 0xFF) < 0x60 && (pixel >> 8 & 0xFF) < 0x60 && (pixel >> 16 & 0xFF) < 0x60) {
                ++(x < picture.GetWidth() / 2 ? eyes.first : eyes.second);
            }
        }
    }
    return eyes;
}

// A large photo opens whole inside the window and a small one at its own size; the saved face
// holds both eyes, and "+" and "-" zoom by the same share of the scale at either size.
TEST_F(UseFaceItemLogicTest, APhotoOpensWholeAndItsSavedFaceHasTheEyes) {
    // The window is 200 high, so a photo of 4000 rows needs a scale of 4000 / 200 = 20. One of 160
    // rows fits already and keeps scale 1, as it is not enlarged.
    const struct {
        int32_t width, height;
        float scale;
    } cases[] = {{3000, 4000, 20.0f}, {120, 160, 1.0f}};
    const LayoutKeys& keys = LayoutKeys::Get();
    // The share of the current scale that one press of a zoom button changes.
    const float press = FaceAdjustPanel::ScaleBarDelta(keys) / static_cast<float>(FaceAdjustPanel::ZoomDelta(keys));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        std::string photo = FacePhoto(folder.string() + "/face.jpg", c.width, c.height);
        Ui(UEC::SelectUserPhoto, &photo);
        Settle();
        ASSERT_NE(Window().GetPhoto(), nullptr);
        EXPECT_FLOAT_EQ(Window().mSx, c.scale);
        EXPECT_FLOAT_EQ(Window().mSy, c.scale);
        EXPECT_LE(static_cast<float>(c.height) / Window().mSy, 200.0f);  // the whole photo in the window
        EXPECT_EQ(Window().mOx, 0.0f);
        gdi::BitmapPtr shown = gdi::Bitmap::Create(200, 200, true);
        gdi::Dc dc(shown);
        Window().DrawImages(dc);
        // Copies 200 * 200 pixels onward from row 0, so it relies on the rows following each other
        // in memory without gaps.
        std::vector<uint32_t> pixels(shown->Row(0), shown->Row(0) + 200 * 200);
        EXPECT_TRUE(gdi::WritePixelsPng(PicturePath("photo_face_" + std::to_string(c.width) + ".png"), pixels, {200, 200}));
        const std::string saved = folder.string() + "/saved.jpg";
        ASSERT_TRUE(Adjust().SaveFaceImage(saved));
        gdi::Image face;
        ASSERT_TRUE(face.Load(saved));
        const auto [left, right] = EyePixels(face);
        // Each half is checked by itself, so a face cut off on one side fails even if the other
        // eye is large.
        EXPECT_GT(left, 100);
        EXPECT_GT(right, 100);

        panel->SendMessage(win::WM_COMMAND, FaceAdjustPanel::kZoomInId, 0);
        // Zooming in makes the scale smaller, because fewer photo pixels then fall on one window
        // pixel.
        EXPECT_NEAR(Window().mSx, c.scale * (1.0f - press), c.scale * 1e-3f);
        panel->SendMessage(win::WM_COMMAND, FaceAdjustPanel::kZoomOutId, 0);
        // The way back is held only to within one press, because the share is taken of the smaller
        // scale: with a share of 0.1, 0.9 * 1.1 gives 0.99 and not 1.
        EXPECT_NEAR(Window().mSx, c.scale, c.scale * press);
    }
}

// The sample photo opens with its eyes where the figure's are: the face picture made from it has a
// pupil on either side of its middle row, the row of the figure's eyes, and the window shows the
// eye marks and the hint above the oval. A photo without eyes to find (a face too plain to show
// them) puts its upper third on the eye line.
TEST_F(UseFaceItemLogicTest, APhotoOpensWithItsEyesOnTheFiguresEyes) {
    const char* sources = std::getenv("TAVLIN_SOURCE_DIR");
    ASSERT_NE(sources, nullptr);
    std::string photo = std::string(sources) + "/assets/sample/photo01.jpg";
    gdi::Image sample;
    ASSERT_TRUE(sample.Load(photo));
    // The result is the point midway between the pupils, x = (81 + 119) / 2 = 100, or nothing when
    // no eyes are found.
    const std::optional<PhotoPoint> eyes = FindPhotoEyes(sample);
    ASSERT_TRUE(eyes);
    EXPECT_NEAR(eyes->x, 100.0f, 3.0f);  // the drawn pupils at (81, 132) and (119, 132)
    EXPECT_NEAR(eyes->y, 132.0f, 3.0f);

    Ui(UEC::SelectUserPhoto, &photo);
    Settle();
    ASSERT_NE(Window().GetPhoto(), nullptr);
    const float line = Window().GetEyeLine();
    // Turns a photo row into a window row: take off half the photo's height and the offset, divide
    // by the scale, then add half the window's height. Both halves are 100 here.
    EXPECT_NEAR((eyes->y - 100.0f - Window().mOy) / Window().mSy + 100.0f, line, 0.5f);
    const std::string saved = folder.string() + "/saved.png";
    ASSERT_TRUE(Adjust().SaveFaceImage(saved));
    gdi::Image face;
    ASSERT_TRUE(face.Load(saved));
    const auto [left, right] = EyePixels(face, 0.4f, 0.6f);  // the figure's eyes: the texture's middle
    EXPECT_GT(left, 40);
    EXPECT_GT(right, 40);
    gdi::BitmapPtr shown = gdi::Bitmap::Create(200, 200, true);
    gdi::Dc dc(shown);
    Window().DrawImages(dc);
    std::vector<uint32_t> pixels(shown->Row(0), shown->Row(0) + 200 * 200);
    EXPECT_TRUE(gdi::WritePixelsPng(PicturePath("photo_face_eyes.png"), pixels, {200, 200}));

    // A plain portrait: a skin oval high on a blue ground, nothing dark in it.
    gdi::Image plain;
    ASSERT_TRUE(plain.Create(300, -400, 32));
    plain.GetBitmap()->Fill(0xFF3A6FD8u);
    for (int32_t y = 40; y < 200; ++y)
        for (int32_t x = 90; x < 210; ++x) plain.GetBitmap()->SetPixel(x, y, 0xFFE8B898u);
    std::string portrait = folder.string() + "/portrait.png";
    ASSERT_TRUE(plain.Save(portrait));
    // Makes sure that the rest of the test really takes the path for photos without eyes.
    ASSERT_FALSE(FindPhotoEyes(plain));
    Ui(UEC::SelectUserPhoto, &portrait);
    Settle();
    // Shows that the window has taken the portrait and no longer holds the sample photo.
    ASSERT_EQ(Window().GetPhoto()->GetHeight(), 400);
    // 400 photo rows over 200 window rows.
    EXPECT_FLOAT_EQ(Window().mSy, 2.0f);
    EXPECT_FLOAT_EQ(Window().mOx, 0.0f);
    // The same conversion with half of 400 as the photo's middle. Row 133.3 would land at (133.3 -
    // 200) / 2 + 100 = 66.7 without an offset, so mOy has to make up the distance from there to
    // the eye line.
    EXPECT_NEAR((400.0f / 3 - 200.0f - Window().mOy) / Window().mSy + 100.0f, Window().GetEyeLine(), 0.5f);
    // Back to that place after a move.
    Window().mOy += 30.0f;
    // The move of 30 photo rows shifts the picture by 15 window rows at scale 2, far beyond the
    // tolerance of half a row. The reset must return to the eye placement and not to a zero
    // offset.
    Ui(UEC::ResetOffsetFace);
    EXPECT_NEAR((400.0f / 3 - 200.0f - Window().mOy) / Window().mSy + 100.0f, Window().GetEyeLine(), 0.5f);
}

// The pupils and the lids of a face in the photo window's face area.
int DarkPixelsInFaceArea(const gdi::Bitmap& shown) {
    // Right and bottom are exclusive. A pixel counts when all three colour bytes are below 0x50;
    // its alpha is ignored.
    const win::RECT faceArea = gLayout.FACE_VIEW_RECT;
    int dark = 0;
    for (int32_t y = faceArea.top; y < faceArea.bottom; ++y) {
        for (int32_t x = faceArea.left; x < faceArea.right; ++x) {
            const uint32_t pixel = shown.Pixel(x, y);
            dark += (pixel & 0xFF) < 0x50 && (pixel >> 8 & 0xFF) < 0x50 && (pixel >> 16 & 0xFF) < 0x50;
        }
    }
    return dark;
}

// Before a photo is chosen the window shows the figure's own face from the sample set where the face
// area is, eyes and all, and both "-" and "+" zoom it.
TEST_F(UseFaceItemLogicTest, TheFiguresOwnFaceFillsTheFaceAreaAndBothZoomButtonsChangeIt) {
    const char* sources = std::getenv("TAVLIN_SOURCE_DIR");
    ASSERT_NE(sources, nullptr);
    ASSERT_NO_FATAL_FAILURE(WearSampleFace());
    // Opens the face page on the worn face item. The part list it asks for is answered with an
    // empty one, so nothing stays pending.
    Helper::SendEvent(EventType::UserInterface, UEC::AddFaceItem, Edited()->FindItemInfo(kFace), true);
    ItemInfoListRsp parts;
    parts.seqId = SeqOf(LEC::GetItemInfoList);
    Reply(NEC::ItemInfoList, parts);
    Settle();
    ASSERT_NE(Window().GetPhoto(), nullptr);
    // The window does hold a picture, but it is the figure's own face and must not be taken for a
    // photo of the member's, or saving would treat the face as changed.
    EXPECT_FALSE(Adjust().IsPhotoLoaded());
    EXPECT_TRUE(Adjust().IsFaceUnchanged());

    const win::RECT faceArea = gLayout.FACE_VIEW_RECT;
    gdi::Rect source, dest;
    // Uses the window's own conversion to find where the picture lands, so scale and offset are
    // checked together.
    ASSERT_TRUE(ImageAdjustWnd::PhotoRects(
        {200, 200}, {Window().GetPhoto()->GetWidth(), Window().GetPhoto()->GetHeight()}, Window().mOx,
        Window().mOy, Window().mSx, Window().mSy, source, dest));
    EXPECT_EQ(dest.left, faceArea.left);
    EXPECT_EQ(dest.top, faceArea.top);
    EXPECT_EQ(dest.right, faceArea.right);
    EXPECT_EQ(dest.bottom, faceArea.bottom);

    // As the member sees it: the face behind the sample's mask.
    gdi::BitmapPtr shown = gdi::Bitmap::Create(200, 200, true);
    gdi::Dc dc(shown);
    Window().DrawImages(dc);
    gdi::Image mask;
    ASSERT_TRUE(mask.Load(std::string(sources) + "/assets/res/image/facemask.png"));
    // Stretches the whole mask over the window and on top of the face, so dark pixels count only
    // where the mask lets the face show through.
    mask.Draw(dc, gdi::Rect{0, 0, 200, 200}, gdi::Rect{0, 0, mask.GetWidth(), mask.GetHeight()});
    std::vector<uint32_t> pixels(shown->Row(0), shown->Row(0) + 200 * 200);
    EXPECT_TRUE(gdi::WritePixelsPng(PicturePath("own_face_before_photo.png"), pixels, {200, 200}));
    EXPECT_GT(DarkPixelsInFaceArea(*shown), 100);

    const float before = Window().mSx;
    panel->SendMessage(win::WM_COMMAND, FaceAdjustPanel::kZoomOutId, 0);
    EXPECT_GT(Window().mSx, before);
    // One press in roughly undoes the press out above; the second one brings the scale below its
    // start.
    panel->SendMessage(win::WM_COMMAND, FaceAdjustPanel::kZoomInId, 0);
    panel->SendMessage(win::WM_COMMAND, FaceAdjustPanel::kZoomInId, 0);
    EXPECT_LT(Window().mSx, before);
}

// The sample outfits wear a face texture and no face item: the face page opens on the face the figure
// wears, at the face area with its eyes, not on the bare background, and opening it changes nothing;
// a figure without any face keeps the background and hears of no failed picture.
TEST_F(UseFaceItemLogicTest, WithoutAFaceItemThePageOpensOnTheFaceTheFigureWears) {
    Edited()->TakeOff(kFace);
    // The round without a face comes first, because the texture put on in the second one stays on
    // the figure.
    for (const bool wearsFace : {false, true}) {
        SCOPED_TRACE(wearsFace ? "a face texture" : "no face");
        if (wearsFace) {
            ASSERT_NO_FATAL_FAILURE(WearSampleFace());
        }
        // Events still queued from the set-up are delivered before the record is cleared, so the
        // counts below come from opening the page alone.
        DeliverQueued();
        sent.clear();
        logic.CheckRoleCanFace(false);
        DeliverQueued();
        EXPECT_EQ(Count(LEC::SelectCategoryTreeItem), 1);
        EXPECT_TRUE(prompts.empty());
        EXPECT_FALSE(Adjust().IsDefaultHead());

        gdi::BitmapPtr shown = gdi::Bitmap::Create(200, 200, true);
        gdi::Dc dc(shown);
        Window().DrawImages(dc);
        std::vector<uint32_t> pixels(shown->Row(0), shown->Row(0) + 200 * 200);
        for (uint32_t& pixel : pixels) pixel |= 0xFF000000u;  // as the screen shows it
        if (!wearsFace) {
            // With no face there is nothing to load, so the window keeps no picture and its face
            // area has no dark pixel.
            EXPECT_EQ(Window().GetPhoto(), nullptr);
            EXPECT_EQ(DarkPixelsInFaceArea(*shown), 0);
            continue;
        }
        EXPECT_TRUE(gdi::WritePixelsPng(PicturePath("face_page_opened.png"), pixels, {200, 200}));
        ASSERT_NE(Window().GetPhoto(), nullptr);
        EXPECT_GT(DarkPixelsInFaceArea(*shown), 100);
        EXPECT_TRUE(Adjust().IsFaceUnchanged());
        // Opening the page reports one change and takes one back, so the member is left with
        // nothing to undo.
        EXPECT_EQ(Count(LEC::UserAction), 1);
        EXPECT_EQ(Count(LEC::RevertUserAction), 1);
    }
}

TEST_F(UseFaceItemLogicTest, AFileThatIsNoPictureIsNotWorn) {
    const std::string path = folder.string() + "/notes.txt";
    std::ofstream(path) << "no picture";
    std::string chosen = path;
    // A worn photo would be asked for as a resource, so an unchanged number of requests shows that
    // the figure was left alone.
    const size_t before = resources.requests.size();
    Ui(UEC::SelectUserPhoto, &chosen);
    EXPECT_EQ(resources.requests.size(), before);
    EXPECT_FALSE(Adjust().IsPhotoLoaded());
}

TEST_F(UseFaceItemLogicTest, TheMaskPathLosesItsFirstCharacterAndThePartsAreAskedFor) {
    // The face's mask path /res/x.png must be asked for as res/x.png, relative to the home folder.
    // Its two part ids go out in a single list request.
    Helper::SendEvent(EventType::UserInterface, UEC::AddFaceItem, Edited()->FindItemInfo(kFace), true);
    // Without a resource manager the mask fails at once, and the window names what it asked for.
    EXPECT_EQ(PromptTexts(), (std::vector<std::string>{"打开res/x.png图片失败"}));
    EXPECT_EQ(Count(LEC::GetItemInfoList), 1);
    EXPECT_EQ(Count(LEC::UserAction), 1);
}

TEST_F(UseFaceItemLogicTest, TheDefaultHeadsFirstLoadRevertsTheChangeOnce) {
    // Clears away what the set-up queued, so that the one revert counted below belongs to the
    // default head.
    DeliverQueued();
    sent.clear();
    Helper::SendEvent(EventType::Logic, LEC::AddDefaultHeadItem);
    ASSERT_TRUE(Adjust().IsDefaultHead());
    bool loaded = true;
    // The second load report stands for a later picture, whose change is the member's own and must
    // not be reverted.
    for (int i = 0; i < 2; ++i) Helper::SendEvent(EventType::UserInterface, UEC::LoadedFaceImage, {}, &loaded);
    EXPECT_EQ(Count(LEC::RevertUserAction), 1);
    EXPECT_EQ(Count(LEC::SelectCategoryTreeItem), 1);
}

TEST_F(UseFaceItemLogicTest, ReplyIdsGoOnTheWornRecordsOnly) {
    Edited()->Wear(Item(5, 2, 30, "a"));
    Edited()->Wear(Item(7, 2, 31, "b"));
    // The two lists are paired by position. Template 9 is not worn, so its id is dropped and no
    // record is made for it.
    UseFaceItemLogic::ApplyBoughtItemIds(UseFaceItemLogic::ParseBoughtItemIds("5,7,9", "105,107,109"), *Edited());
    EXPECT_EQ(Edited()->FindItemInfo(5)->GetId(), 105);
    EXPECT_EQ(Edited()->FindItemInfo(7)->GetId(), 107);
    EXPECT_FALSE(Edited()->HasItem(9));
    // Lists of unequal length are paired only as far as the shorter one goes.
    const auto uneven = UseFaceItemLogic::ParseBoughtItemIds("5,7,9", "105");
    EXPECT_EQ(uneven, (std::map<int32_t, int32_t>{{5, 105}}));
}

TEST_F(UseFaceItemLogicTest, AReplyWithoutAFaceTextureQueuesTheAppearanceAndKeepsTheStudioEnabled) {
    // The second reply has a texture path and item id, but its template id stands under
    // face_texture_template_id and not under the key face_texture_tempalte_id that the next test
    // uses. It therefore counts as a reply without a face texture.
    for (const char* reply : {"result=true;token=80;template_ids=801;item_ids=9801;price=20",
                              "result=true;token=80;face_texture_path=res/face/1.jpg;face_texture_template_id=9;"
                              "face_texture_item_id=99"}) {
        SCOPED_TRACE(reply);
        sent.clear();
        logic.OnAfterUpload(reply);
        EXPECT_FALSE(logic.IsStudioDisabled());
        DeliverQueued();
        EXPECT_EQ(Count(LEC::PlayerChangeAppearance), 1);
        EXPECT_EQ(UserInfo::GetInstance().mTokens, 80);
    }
    // The id from the first reply has to survive the second, which names no bought items.
    EXPECT_EQ(Edited()->FindItemInfo(kFace)->GetId(), 9801);
    EXPECT_EQ(self.rebuilds.size(), 2u);
}

TEST_F(UseFaceItemLogicTest, AReplyWithAFaceTextureDisablesTheStudioUntilTheRebuiltFigureLoads) {
    logic.OnAfterUpload("result=true;token=80;face_texture_path=res/face/1.jpg;face_texture_tempalte_id=9;"
                        "face_texture_item_id=99");
    EXPECT_TRUE(logic.IsStudioDisabled());
    DeliverQueued();
    // The queue is empty by now and still nothing was announced: others should hear of the new
    // look only once the figure with the texture has loaded.
    EXPECT_EQ(Count(LEC::PlayerChangeAppearance), 0);
    ASSERT_NE(Edited()->GetFaceItem(), nullptr);
    EXPECT_EQ(Edited()->GetFaceItem()->GetImagePath(), "res/face/1.jpg");
    // Lets the rebuilt figure finish loading, which both enables the studio and queues the
    // announcement.
    Settle();
    DeliverQueued();
    EXPECT_FALSE(logic.IsStudioDisabled());
    EXPECT_EQ(Count(LEC::PlayerChangeAppearance), 1);
}

TEST_F(UseFaceItemLogicTest, ARefusalShowsNotEnoughPointsWhenTheBalanceStayed) {
    // The member starts with 100 tokens. A refusal that still reports 100 shows the prompt for too
    // few points; one that reports 60, or an empty reply, shows the general one.
    const struct {
        const char* reply;
        int32_t stringId;
    } cases[] = {{"result=false;token=100", 303}, {"result=false;token=60", 298}, {"", 298}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply);
        prompts.clear();
        logic.OnAfterUpload(c.reply);
        EXPECT_EQ(PromptTexts(), (std::vector<std::string>{Text(c.stringId)}));
        EXPECT_TRUE(self.rebuilds.empty());
    }
}

TEST_F(UseFaceItemLogicTest, AReplyWithoutABalanceKeepsTheShownOneAndABadNumberOrBalanceFails) {
    logic.OnAfterUpload("result=true;template_ids=801;item_ids=9801");
    // Without a token key the balance stays as it was, while the bought ids are still applied.
    EXPECT_EQ(UserInfo::GetInstance().mTokens, 100);
    EXPECT_EQ(Edited()->FindItemInfo(kFace)->GetId(), 9801);
    EXPECT_EQ(PromptTexts(), (std::vector<std::string>{FormatResourceString(783, "圆脸")}));
    // Some numbers do not fit 32 bits, one is no number and one pair has no key. The last three
    // balances do fit 32 bits, so they have to be refused by their range.
    for (const char* reply :
         {"result=true;token=99999999999", "result=true;token=80;face_texture_item_id=-99999999999",
          "result=true;price=x", "=true",
          // a balance outside what the service keeps is no balance
          "result=true;token=-50", "result=true;token=-2147483648", "result=true;token=2147483647"}) {
        SCOPED_TRACE(reply);
        prompts.clear();
        // The good reply above has already prompted and rebuilt the figure, so both records are
        // emptied before each bad one.
        self.rebuilds.clear();
        logic.OnAfterUpload(reply);
        EXPECT_EQ(PromptTexts(), (std::vector<std::string>{Text(294)}));
        EXPECT_TRUE(self.rebuilds.empty());
        // One of the replies has a good balance of 80 next to a bad item id. It must not be
        // applied in part, so the whole reply is checked before the balance is stored.
        EXPECT_EQ(UserInfo::GetInstance().mTokens, 100);
    }
}

// The purchase upload against the stand-in web host.
class FaceUploadTest : public UseFaceItemLogicTest, protected StandInWeb {
protected:
    // The base fixture makes the folder that the web host is started with, and the transfers exist
    // only once the host runs.
    void SetUp() override {
        UseFaceItemLogicTest::SetUp();
        ASSERT_TRUE(StartWeb(folder));
        mApp.transfers = transfers.get();
    }
    void TearDown() override {
        // The application lets go of the transfers before they are stopped, so it holds no pointer
        // to them afterwards.
        mApp.transfers = nullptr;
        StopWeb();
        UseFaceItemLogicTest::TearDown();
    }
    // If no box opens, the ASSERT leaves this helper before OK is pressed, and the calling test
    // goes on.
    void Save() {
        Ui(UEC::SaveCast);
        ASSERT_TRUE(BoxShown());
        PressOk();
    }
    // Gives the parts of the latest upload by name, or an empty map when there was none. Reading a
    // missing name with [] yields an empty part, so a test for absence has to use count() instead.
    std::map<std::string, testservice::UploadedPart> Parts() {
        std::map<std::string, testservice::UploadedPart> parts;
        const auto uploads = web->GetUploads();
        if (uploads.empty()) return parts;
        for (const auto& part : uploads.back().parts) parts[part.name] = part;
        return parts;
    }

};

TEST_F(FaceUploadTest, AMovedPhotoIsUploadedAsA256JpegWithTheIdsAndTheFileIsGoneAfterwards) {
    const std::string path = Photo(300);
    // Loads the picture straight into the window, which skips the copy under the home folder. The
    // offset set next makes the face count as changed, so a picture is uploaded.
    Window().LoadPhotoImage(path, "");
    Window().mOx = 10.0f;
    web->SetReply("result=true;token=80;template_ids=801;item_ids=9801;price=20");
    Save();
    ASSERT_FALSE(logic.GetFacePicture().empty());
    // Kept now, because the logic empties this path when the upload ends, and the file's removal
    // is checked by it.
    const std::string picture = logic.GetFacePicture();
    ASSERT_TRUE(DeliverUntil([&] { return logic.GetFacePicture().empty(); }));
    EXPECT_FALSE(std::filesystem::exists(picture));
    auto parts = Parts();
    EXPECT_EQ(parts["head_id"].content, "801");
    EXPECT_EQ(parts["body_card_id"].content, std::to_string(kDefaultBody));
    EXPECT_EQ(parts["session_id"].content, "ab");
    EXPECT_EQ(parts["account_id"].content, "1000");
    const std::string& jpeg = parts["face_texture"].content;
    ASSERT_FALSE(jpeg.empty());
    gdi::Image decoded;
    ASSERT_TRUE(decoded.LoadFromMemory(reinterpret_cast<const uint8_t*>(jpeg.data()), jpeg.size()));
    // The size is fixed: a photo of 300 pixels a side still gives a picture of 256.
    EXPECT_EQ(decoded.GetWidth(), 256);
    EXPECT_EQ(decoded.GetHeight(), 256);
    EXPECT_EQ(Edited()->FindItemInfo(kFace)->GetId(), 9801);
}

// The stand-in's answer is delivered only after the time-out: the member is told, a second
// confirmation and a second save post nothing, and the late answer is applied and told once.
TEST_F(FaceUploadTest, AFaceAnsweredAfterTheTimeOutIsBoughtOnce) {
    // The member id and session are the ones the client sends with its uploads.
    web->SetMember(1000, "ab");
    for (const bool photo : {false, true}) {
        SCOPED_TRACE(photo ? "a face from a photo" : "the face item");
        testservice::FaceSale sale;
        // The service sells at 100 - 20 = 80 tokens left; a second sale would leave 60.
        sale.tokens = 100;
        sale.prices[kFace] = 20;
        sale.textureTemplateId = 9;
        web->SetFaceSale(sale);
        prompts.clear();
        const size_t uploads = web->GetUploads().size();
        UserInfo::GetInstance().mTokens = 100;
        if (photo) {
            Window().LoadPhotoImage(Photo(), "");
            Window().mOx = 5.0f;
        } else {
            // Puts the face back to unchanged, so the purchase goes out without a picture.
            Ui(UEC::ResetAllFace);
        }
        Save();
        // Waits until the host has the upload, for up to 5000 short sleeps, without delivering
        // anything to the client. The answer thus stays undelivered when the time-out comes.
        for (int wait = 0; wait < 5000 && web->GetUploads().size() == uploads; ++wait) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_EQ(web->GetUploads().size(), uploads + 1);
        // Moves the client's clock just past the limit, so the test does not have to wait that
        // long.
        mApp.Tick(static_cast<uint32_t>(gClientConst.ITEM_USE_TIMEOUT) + 1);
        EXPECT_EQ(PromptTexts(), (std::vector<std::string>{Text(782)}));
        // A second confirmation and then a second save, both while the answer is outstanding. Each
        // adds prompt 781 and neither reaches the host.
        Helper::SendEvent(EventType::Logic, LEC::BuyFaceReq);
        Ui(UEC::SaveCast);
        EXPECT_FALSE(BoxShown());
        EXPECT_EQ(PromptTexts(), (std::vector<std::string>{Text(782), Text(781), Text(781)}));
        ASSERT_TRUE(DeliverUntil([&] { return !logic.IsWaiting(); }));
        EXPECT_EQ(prompts.back().text, FormatResourceString(783, "圆脸"));
        // The time-out, the two refused attempts and the late success make four prompts; a fifth
        // would mean that the answer was handled twice.
        EXPECT_EQ(prompts.size(), 4u);
        EXPECT_EQ(web->GetUploads().size(), uploads + 1);
        EXPECT_EQ(web->GetFaceSale().tokens, 80);
        EXPECT_EQ(UserInfo::GetInstance().mTokens, 80);
        // The rebuilt figure of a face texture enables the studio again.
        Settle();
        DeliverQueued();
    }
}

TEST_F(FaceUploadTest, AnUntouchedFaceSendsNoFilePart) {
    // A face that counts as unchanged needs no picture, but its head id still has to be sent for
    // the purchase.
    Ui(UEC::ResetAllFace);
    web->SetReply("result=true;token=80");
    Save();
    ASSERT_TRUE(DeliverUntil([&] { return !logic.IsWaiting(); }));
    auto parts = Parts();
    EXPECT_EQ(parts.count("face_texture"), 0u);
    EXPECT_EQ(parts["head_id"].content, "801");
}

TEST_F(FaceUploadTest, AFailedUploadShowsPrompt294AndLeavesNoFile) {
    gdi::Image photo;
    ASSERT_TRUE(photo.Create(64, -64, 32));
    const std::string path = folder.string() + "/photo.png";
    ASSERT_TRUE(photo.Save(path));
    Window().LoadPhotoImage(path, "");
    Window().mOx = 3.0f;
    // Makes the host fail this one address, so the client gets an error in place of a reply text.
    web->SetFailure("/client/user/save_face_texture", testservice::Failure{});
    Save();
    // Read while the upload is still running; the picture file has to be removed after a failure
    // just as after a success.
    const std::string picture = logic.GetFacePicture();
    ASSERT_FALSE(picture.empty());
    ASSERT_TRUE(DeliverUntil([&] { return !prompts.empty(); }));
    EXPECT_EQ(PromptTexts(), (std::vector<std::string>{Text(294)}));
    EXPECT_FALSE(std::filesystem::exists(picture));
}

}  // namespace
}  // namespace tavlin::test

/*
 * Tests the face adjust panel and the image adjust window inside it through window messages,
 * injected mouse input and program events. The fixture records the scales, offsets, photo paths
 * and prompts the two send out but applies none of them, so a zoom or drag made here leaves the
 * window's own scale and offset as they were. Tests that need a certain placement therefore write
 * mSx, mSy, mOx and mOy directly and call Refresh when the slider has to follow. Photos are ready
 * as soon as LoadPhotoImage returns, while masks come through the resource manager and need its
 * services ticked first. Drawing is checked pixel by pixel on an off-screen bitmap.
 */
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "library/client/net/ItemInfo.h"
#include "library/client/net/NetworkEvent.h"
#include "library/client/resource/ImagePlus.h"
#include "library/client/resource/Model2dLoader.h"
#include "library/client/resource/ResourceManager.h"
#include "library/client/studio/logic/ItemDragManager.h"
#include "library/client/studio/window/FaceAdjustPanel.h"
#include "library/client/studio/window/ImageAdjustWnd.h"
#include "library/common/IniConfig.h"
#include "library/common/LEC.h"
#include "library/common/LayoutKeys.h"
#include "library/common/UEC.h"
#include "platform/gdi/Image.h"
#include "platform/gdi/WindowDc.h"
#include "platform/ui/CommonControlConstants.h"
#include "platform/ui/FileDialog.h"
#include "platform/win/Window.h"
#include "tests/library/client/resource/ResourceTestSupport.h"
#include "tests/library/client/studio/window/PanelTestSupport.h"

namespace tavlin {
namespace {

constexpr uint32_t kRed = 0xFFFF0000;
constexpr uint32_t kWhite = 0xFFFFFFFF;

// The face adjust panel at (100, 100) on the screen, its image adjust window at (26, 13) inside it
// (200 x 200), a resource manager for the masks and the photos in the program folder.
class FaceAdjustTest : public test::PanelFixture {
protected:
    // The order matters: the image loader is set before the manager's Init, the manager is
    // published in mApp before the panel exists, and both hooks are in place before Create so that
    // nothing sent during creation is lost.
    void SetUp() override {
        PanelFixture::SetUp();
        mServices = std::make_unique<test::TestServices>(mHome);
        mResources = ResourceManager::Create(*mServices, ResourceSettings{false, false, 5, 40});
        mResources->SetLoader(LoaderKind::Image, std::make_unique<ImageLoader>(mResources->GetPromisee(), *mResources));
        mResources->Init();
        mApp.resources = mResources.get();
        std::filesystem::create_directories(mHome + "res/image");
        mOnEvent = [this](Event* event) {
            if (event->GetType() != EventType::UserInterface) return;
            switch (event->GetCode()) {
                // The user data is a pointer belonging to the sender, so the value behind it is
                // copied into the list and stays valid after the event.
                case UEC::SetScaleFace: scales.push_back(*PointerParam<float>(event->GetUserData())); break;
                case UEC::OffsetFace: offsets.push_back(*PointerParam<win::POINT>(event->GetUserData())); break;
                case UEC::SelectUserPhoto: photos.push_back(*PointerParam<std::string>(event->GetUserData())); break;
                case UEC::LoadedFaceImage: loaded.push_back(*PointerParam<std::string>(event->GetUserData())); break;
                default: break;
            }
        };
        // The hook is shared state outside the fixture and captures `this`, which is why TearDown
        // has to clear it before the fixture goes away.
        Helper::Hooks().promptBox = [this](const std::string& text, win::HWND, bool, uint32_t) {
            prompts.push_back(text);
        };
        mPanel = std::make_unique<FaceAdjustPanel>();
        ASSERT_TRUE(mPanel->Create({0, 0, 370, 220}, &mHost, 10, 0, win::WS_CHILD | win::WS_VISIBLE));
        // A pointer into the panel: whoever replaces mPanel has to fetch it again, as the last
        // test does.
        mWnd = mPanel->mImageAdjustWnd;
        test::PumpMessages();
    }
    void TearDown() override {
        // The panel goes first, while the resource manager it may use is still published. The
        // manager follows, and the services it was created on go last.
        mPanel.reset();
        Helper::Hooks().promptBox = nullptr;
        mApp.resources = nullptr;
        mResources->Exit();
        mResources.reset();
        mServices.reset();
        PanelFixture::TearDown();
    }
    // A picture file in the program folder, filled by a function of the pixel (premultiplied BGRA;
    // with `alpha` the alpha bytes count).
    std::string Picture(const std::string& name, int32_t width, int32_t height,
                        const std::function<uint32_t(int32_t, int32_t)>& pixel = {}, bool alpha = false) {
        gdi::Image picture;
        // The negative height follows the DIB convention for rows stored from the top down.
        picture.Create(width, -height, 32, alpha ? gdi::Image::createAlphaChannel : 0);
        for (int32_t y = 0; y < height; ++y) {
            // Without a function the picture is solid kRed, the colour the drawing tests look for
            // where the photo should show.
            for (int32_t x = 0; x < width; ++x) picture.GetBitmap()->SetPixel(x, y, pixel ? pixel(x, y) : kRed);
        }
        const std::string path = mHome + name;
        // An ASSERT cannot be used in a function that returns a value, so a failed save is
        // recorded and the path is returned all the same.
        EXPECT_TRUE(picture.Save(path));
        return path;
    }
    // The window's picture as DrawImages makes it.
    gdi::BitmapPtr Drawn() {
        // The bitmap has the size of the image adjust window, so a pixel here has the same
        // coordinates as in the window's client area.
        gdi::BitmapPtr bitmap = gdi::Bitmap::Create(200, 200, true);
        gdi::Dc dc(bitmap);
        mWnd->DrawImages(dc);
        return bitmap;
    }
    int SliderPos() const { return mPanel->GetScaleBar().GetPos(); }
    std::pair<int, int> SliderRange() const {
        return {static_cast<int>(mPanel->GetScaleBar().SendMessage(ui::TBM_GETRANGEMIN)),
                static_cast<int>(mPanel->GetScaleBar().SendMessage(ui::TBM_GETRANGEMAX))};
    }
    // Makes the panel copy the window's current scale and bounds into the slider. Until this is
    // sent, a load or a direct write to mSx does not show in the slider's position or range.
    void Refresh() { Send(EventType::Logic, LEC::FaceTransfrom); }
    win::POINT ButtonCentre(win::UINT id) const {
        win::RECT rect{};
        win::GetWindowRect(mPanel->GetDlgItem(static_cast<int>(id)), &rect);
        return {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
    }

    std::unique_ptr<test::TestServices> mServices;
    std::shared_ptr<ResourceManager> mResources;
    std::unique_ptr<FaceAdjustPanel> mPanel;
    ImageAdjustWnd* mWnd = nullptr;
    // Filled by the hooks from SetUp in the order of arrival; tests index into them or clear them
    // between cases.
    std::vector<float> scales;
    std::vector<win::POINT> offsets;
    std::vector<std::string> photos;
    std::vector<std::string> loaded;
    std::vector<std::string> prompts;
};

// In screen coordinates: the host's corner, plus the window's place in the panel, plus half its
// side of 200, which gives (226, 213).
constexpr win::POINT kWindowCentre{100 + 26 + 100, 100 + 13 + 100};

TEST_F(FaceAdjustTest, TheChildrenSitAtTheirDefaultRectangles) {
    EXPECT_EQ(mWnd->GetWindowRect(), (win::RECT{126, 113, 326, 313}));
    struct Case {
        win::UINT id;
        win::RECT rect;
    };
    const Case cases[] = {{FaceAdjustPanel::kUpId, {394, 107, 428, 141}},
                          {FaceAdjustPanel::kLeftId, {360, 143, 394, 177}},
                          {FaceAdjustPanel::kRightId, {429, 143, 463, 177}},
                          {FaceAdjustPanel::kDownId, {394, 177, 428, 211}},
                          {FaceAdjustPanel::kResetPositionId, {394, 143, 428, 177}},
                          {FaceAdjustPanel::kResetAllId, {367, 218, 457, 248}},
                          {FaceAdjustPanel::kSelectPhotoId, {367, 251, 457, 281}},
                          {FaceAdjustPanel::kZoomInId, {331, 109, 356, 132}},
                          {FaceAdjustPanel::kZoomOutId, {331, 292, 356, 315}},
                          {FaceAdjustPanel::kScaleBarId, {331, 131, 356, 291}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        const win::HWND child = mPanel->GetDlgItem(static_cast<int>(c.id));
        ASSERT_NE(child, nullptr);
        EXPECT_TRUE(win::IsWindowVisible(child));
        win::RECT rect{};
        win::GetWindowRect(child, &rect);
        EXPECT_EQ(rect, c.rect);
    }
    FaceAdjustPanel* found = nullptr;
    // The panel answers by writing its own address through the pointer passed as user data.
    Send(EventType::Logic, LEC::GetFaceAdjustPanel, &found);
    EXPECT_EQ(found, mPanel.get());
}

// A slider position stands for a scale of 0.1 / 9, so a scale times 90 gives the position. The
// bounds 0.1 and 2.0 become 9 and 180, and the starting scale 1.0 becomes 90. The range stays at 0
// to 1 until the first refresh.
TEST_F(FaceAdjustTest, TheSliderFollowsTheWindowsScaleAndBounds) {
    EXPECT_EQ(SliderRange(), (std::pair{0, 1}));
    EXPECT_EQ(SliderPos(), 0);
    mWnd->LoadPhotoImage(Picture("small.png", 100, 80), "");
    EXPECT_EQ(mWnd->GetMaxScale(), 2.0f);
    EXPECT_EQ(mWnd->GetMinScale(), 0.1f);
    Refresh();
    EXPECT_EQ(SliderRange(), (std::pair{9, 180}));
    EXPECT_EQ(SliderPos(), 90);
    mWnd->mSx = 0.55f;
    Refresh();
    EXPECT_EQ(SliderPos(), 50);  // 49.5 rounded away from zero
}

// Zooming in lowers the position and with it the scale, because the scale counts photo pixels per
// window pixel. The positions run 90, 89, 90, 91, 82, 91: a button moves by one, a wheel notch by
// nine. Each of the five moves sends one scale, the first being 89 / 90, about 0.989.
TEST_F(FaceAdjustTest, ZoomButtonsMoveOnePositionAndTheWheelALine) {
    mWnd->LoadPhotoImage(Picture("small.png", 100, 80), "");
    Refresh();
    Click(ButtonCentre(FaceAdjustPanel::kZoomInId));
    EXPECT_EQ(SliderPos(), 89);
    Click(ButtonCentre(FaceAdjustPanel::kZoomOutId));
    Click(ButtonCentre(FaceAdjustPanel::kZoomOutId));
    EXPECT_EQ(SliderPos(), 91);
    // The wheel is injected as mouse input, so the cursor is placed over the image adjust window
    // first.
    MoveTo(kWindowCentre);
    win::InjectMouseWheel(120);
    test::PumpMessages();
    EXPECT_EQ(SliderPos(), 82);
    win::InjectMouseWheel(-120);
    test::PumpMessages();
    EXPECT_EQ(SliderPos(), 91);
    ASSERT_EQ(scales.size(), 5u);
    EXPECT_FLOAT_EQ(scales[0], 89 * 0.1f / 9);
    EXPECT_FLOAT_EQ(scales[3], 82 * 0.1f / 9);
}

// A line is nine positions in a range of 9 to 180. From 14 a step up would land on 5, and from 176
// a step down on 185; both are dropped whole instead of stopping at the end. The last step, from
// 176 to 167, fits and is taken.
TEST_F(FaceAdjustTest, ALineStepPastTheEndIsNotTaken) {
    mWnd->LoadPhotoImage(Picture("small.png", 100, 80), "");
    mWnd->mSx = mWnd->mSy = 14 * 0.1f / 9;
    Refresh();
    ASSERT_EQ(SliderPos(), 14);
    mPanel->SendMessage(ui::WM_VSCROLL, ui::SB_LINEUP, 0);
    EXPECT_EQ(SliderPos(), 14);
    mWnd->mSx = mWnd->mSy = 176 * 0.1f / 9;
    Refresh();
    mPanel->SendMessage(ui::WM_VSCROLL, ui::SB_LINEDOWN, 0);
    EXPECT_EQ(SliderPos(), 176);
    mPanel->SendMessage(ui::WM_VSCROLL, ui::SB_LINEUP, 0);
    EXPECT_EQ(SliderPos(), 167);
}

// Position 0 would work out as a scale of 0, so the window's lower bound is sent in its place. The
// first message has to come before the photo is loaded, while that bound is still 1.0; afterwards
// it is 0.1.
TEST_F(FaceAdjustTest, ASliderAtZeroAsksForTheWindowsSmallestScale) {
    mPanel->SendMessage(ui::WM_VSCROLL, ui::SB_LINEDOWN, 0);  // before the first refresh
    mWnd->LoadPhotoImage(Picture("small.png", 100, 80), "");
    Refresh();
    mPanel->SendMessage(ui::WM_VSCROLL, ui::MAKEWPARAM(ui::TB_THUMBTRACK, 0), 0);
    // The tracked position travels in the high word of wParam: 45 * 0.1 / 9 = 0.5.
    mPanel->SendMessage(ui::WM_VSCROLL, ui::MAKEWPARAM(ui::TB_THUMBTRACK, 45), 0);
    ASSERT_EQ(scales.size(), 3u);
    EXPECT_EQ(scales[0], 1.0f);  // no photo yet: the window's bounds are 1.0
    EXPECT_FLOAT_EQ(scales[1], 0.1f);
    EXPECT_FLOAT_EQ(scales[2], 0.5f);
}

// Both values feed the ratio of scale to slider position, with the zoom value as its divisor, so
// zero and negative settings are replaced by 0.1 and 9 just as missing ones are.
TEST_F(FaceAdjustTest, SliderUnitsThatAreNotPositiveFallBackToTheirDefaults) {
    struct Case {
        const char* store;
        float delta;
        int32_t zoom;
    };
    const Case cases[] = {{"", 0.1f, 9},
                          {"SCALE_BAR_DELTA=0.2\nZOOM_DELTA=5\n", 0.2f, 5},
                          {"SCALE_BAR_DELTA=0\nZOOM_DELTA=0\n", 0.1f, 9},
                          {"SCALE_BAR_DELTA=-1\nZOOM_DELTA=-3\n", 0.1f, 9}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.store);
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // IniConfig reads it. Opening it again for the next case empties the old file.
        std::ofstream(mHome + "keys.ini") << "[ConstOption]\n" << c.store;
        const IniConfig store(mHome + "keys.ini");
        const LayoutKeys keys(store);
        EXPECT_EQ(FaceAdjustPanel::ScaleBarDelta(keys), c.delta);
        EXPECT_EQ(FaceAdjustPanel::ZoomDelta(keys), c.zoom);
    }
}

// With the program's own options a press of a zoom button changes the photo's scale visibly.
TEST_F(FaceAdjustTest, TheShippedOptionsMakeAZoomPressATenthOfTheScale) {
    const IniConfig store(test::AssetsFolder() + "common/system.ini");
    const LayoutKeys keys(store);
    // The quotient is the scale change of one slider position, which is what one press moves. The
    // built-in defaults would give only 0.1 / 9, about 0.011.
    EXPECT_FLOAT_EQ(FaceAdjustPanel::ScaleBarDelta(keys) / static_cast<float>(FaceAdjustPanel::ZoomDelta(keys)), 0.1f);
}

TEST_F(FaceAdjustTest, ArrowsAskToMoveThePhotoAndRepeatWhileHeld) {
    struct Case {
        win::UINT id;
        win::POINT offset;
    };
    const Case cases[] = {{FaceAdjustPanel::kUpId, {0, -10}},
                          {FaceAdjustPanel::kLeftId, {-10, 0}},
                          {FaceAdjustPanel::kRightId, {10, 0}},
                          {FaceAdjustPanel::kDownId, {0, 10}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        offsets.clear();
        Click(ButtonCentre(c.id));
        EXPECT_EQ(offsets, std::vector<win::POINT>{c.offset});
    }
    offsets.clear();
    // Click would release the button at once, so the press is made by hand and held while time
    // passes.
    MoveTo(ButtonCentre(FaceAdjustPanel::kLeftId));
    Button(win::MouseButton::Left, true);
    // The clock advances in single steps with the messages pumped after each, so every repeat that
    // falls due is delivered. The press itself sends one offset and the 100 steps add 100 / 33 = 3
    // in integer division, four in all.
    for (int step = 0; step < 100; ++step) {
        ++mNow;
        test::PumpMessages();
    }
    Button(win::MouseButton::Left, false);
    EXPECT_EQ(offsets.size(), 1u + 100 / 33);
    for (const win::POINT& offset : offsets) EXPECT_EQ(offset, (win::POINT{-10, 0}));
    Click(ButtonCentre(FaceAdjustPanel::kResetAllId));
    Click(ButtonCentre(FaceAdjustPanel::kResetPositionId));
    EXPECT_EQ(Count(EventType::UserInterface, UEC::ResetAllFace), 1);
    EXPECT_EQ(Count(EventType::UserInterface, UEC::ResetOffsetFace), 1);
}

TEST_F(FaceAdjustTest, ThePhotoDialogOpensInTheProgramFolderAndACancelSendsNothing) {
    const std::string photo = Picture("me.png", 20, 20);
    const std::filesystem::path workingBefore = std::filesystem::current_path();
    std::vector<ui::FileDialogRequest> asked;
    std::optional<std::string> answer;
    // The answerer captures `answer` by reference: it is empty for the first click, which stands
    // for a cancel, and holds the photo's path for the second. It also refers to locals, so it is
    // removed before the test ends.
    ui::SetFileDialogAnswerer([&](const ui::FileDialogRequest& request) {
        asked.push_back(request);
        return answer;
    });
    Click(ButtonCentre(FaceAdjustPanel::kSelectPhotoId));
    answer = photo;
    Click(ButtonCentre(FaceAdjustPanel::kSelectPhotoId));
    ui::SetFileDialogAnswerer({});
    EXPECT_EQ(photos, std::vector<std::string>{photo});
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_TRUE(asked[0].open);
    EXPECT_EQ(asked[0].initialFolder, mHome);
    ASSERT_EQ(asked[0].filters.size(), 3u);
    EXPECT_EQ(asked[0].filters[0].patterns, (std::vector<std::string>{"*.jpg", "*.png"}));
    // Choosing a file must leave the process's working directory alone, even though the dialog
    // starts in the program folder.
    EXPECT_EQ(std::filesystem::current_path(), workingBefore);
}

// The image adjust window.

TEST_F(FaceAdjustTest, TheScaleBoundsFollowThePhotosSize) {
    mWnd->LoadPhotoImage(Picture("big.png", 800, 600), "");
    EXPECT_EQ(mWnd->GetMaxScale(), 8.0f);
    EXPECT_EQ(mWnd->GetMinScale(), 0.1f);
    EXPECT_EQ(mWnd->mSx, 1.0f);  // the scale itself stays
    EXPECT_EQ(loaded, std::vector<std::string>{mHome + "big.png"});
    // The same pair serves two questions: first it receives the smallest and largest scale, then
    // the horizontal and vertical scale. Only mSx was changed, so the second answer still ends in
    // 1.0.
    std::pair<float, float> answer;
    Send(EventType::UserInterface, UEC::GetMinMaxScale, &answer);
    EXPECT_EQ(answer, (std::pair{0.1f, 8.0f}));
    mWnd->mSx = 2.5f;
    Send(EventType::UserInterface, UEC::GetCurrScale, &answer);
    EXPECT_EQ(answer, (std::pair{2.5f, 1.0f}));
}

// ZoomImage subtracts its arguments from the scale. From 1.0, a step of 0.9 lands on the lower
// bound 0.1 and -1.0 on the upper bound 2.0, and both are taken. With (0.95, 0.5) the horizontal
// scale would be 0.05, so the vertical change is refused too and the two never drift apart through
// a half-applied zoom.
TEST_F(FaceAdjustTest, AZoomBeyondEitherBoundIsIgnoredWhole) {
    mWnd->LoadPhotoImage(Picture("small.png", 100, 80), "");  // bounds 0.1 and 2.0
    struct Case {
        float dx, dy;
        bool taken;
    };
    const Case cases[] = {{0.5f, 0.5f, true},    {0.9f, 0.9f, true},    {-1.0f, -1.0f, true}, {0.95f, 0.5f, false},
                          {0.5f, 1.0f, false},   {-1.1f, -0.5f, false}, {-0.5f, -1.1f, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dx);
        mWnd->mSx = mWnd->mSy = 1.0f;
        mWnd->ZoomImage(c.dx, c.dy);
        EXPECT_FLOAT_EQ(mWnd->mSx, c.taken ? 1.0f - c.dx : 1.0f);
        EXPECT_FLOAT_EQ(mWnd->mSy, c.taken ? 1.0f - c.dy : 1.0f);
    }
}

TEST_F(FaceAdjustTest, DraggingThePhotoReportsTheMoveAndTheOffsetFollowsAtTheScale) {
    mWnd->LoadPhotoImage(Picture("big.png", 800, 600), "");
    MoveTo(kWindowCentre);
    Button(win::MouseButton::Left, true);
    EXPECT_TRUE(mWnd->IsDragging());
    MoveTo({kWindowCentre.x + 10, kWindowCentre.y});
    MoveTo({kWindowCentre.x + 10, kWindowCentre.y - 4});
    Button(win::MouseButton::Left, false);
    EXPECT_FALSE(mWnd->IsDragging());
    MoveTo({kWindowCentre.x + 30, kWindowCentre.y});
    // Each report is the distance from the previous mouse position, not from where the press
    // began, and the move after the release adds nothing.
    EXPECT_EQ(offsets, (std::vector<win::POINT>{{10, 0}, {0, -4}}));
    mWnd->mSx = mWnd->mSy = 2.0f;
    // Arguments are window pixels while mOx counts photo pixels. Moving the photo 10 to the right
    // at scale 2.0 shifts the visible part of it 20 to the left, hence -20.
    mWnd->OffsetImage(10.0f, 0.0f);
    EXPECT_EQ(mWnd->mOx, -20.0f);
    EXPECT_EQ(mWnd->mOy, 0.0f);
}

// At scale 1.0 the 100 x 80 photo is centred in the 200 x 200 window and covers 50 to 150 across
// and 60 to 140 down. The samples lie a pixel or two on either side of those edges.
TEST_F(FaceAdjustTest, APhotoSmallerThanTheWindowLeavesTheBackgroundAround) {
    mWnd->LoadPhotoImage(Picture("small.png", 100, 80), "");
    const gdi::BitmapPtr drawn = Drawn();
    EXPECT_EQ(drawn->Pixel(100, 100) & 0xFFFFFF, kRed & 0xFFFFFF);
    EXPECT_EQ(drawn->Pixel(51, 61) & 0xFFFFFF, kRed & 0xFFFFFF);
    EXPECT_EQ(drawn->Pixel(148, 138) & 0xFFFFFF, kRed & 0xFFFFFF);
    for (const auto& [x, y] : {std::pair{49, 100}, {151, 100}, {100, 59}, {100, 141}, {0, 0}}) {
        EXPECT_EQ(drawn->Pixel(x, y) & 0xFFFFFF, 0xEBBF93u) << x << "," << y;  // 235, 191, 147
    }
}

TEST_F(FaceAdjustTest, TheMaskIsBlendedWhileThePhotoIsDragged) {
    mWnd->LoadPhotoImage(Picture("big.png", 800, 600), "");
    Picture("res/image/mask.png", 50, 50, [](int32_t, int32_t) { return kWhite; });
    mWnd->LoadMaskImage("res/image/mask.png", "");
    // The mask arrives through the resource manager, so the services are ticked until it is there.
    // The limit of ten turns a mask that never comes into a failed assertion, not an endless loop.
    for (int tick = 0; tick < 10 && !mWnd->GetMask(); ++tick) mServices->Tick();
    ASSERT_NE(mWnd->GetMask(), nullptr);
    // At rest the opaque white mask hides the red photo completely; only a held drag lets the
    // photo show through.
    EXPECT_EQ(Drawn()->Pixel(100, 100) & 0xFFFFFF, 0xFFFFFFu);
    MoveTo(kWindowCentre);
    Button(win::MouseButton::Left, true);
    // White at 179 / 255 over red: red stays 255, green and blue 179.
    EXPECT_EQ(Drawn()->Pixel(100, 100) & 0xFFFFFF, 0xFFB3B3u);
    Button(win::MouseButton::Left, false);
    EXPECT_EQ(Drawn()->Pixel(100, 100) & 0xFFFFFF, 0xFFFFFFu);
}

TEST_F(FaceAdjustTest, APhotoThatCannotBeUsedShowsPrompt110) {
    std::filesystem::create_directories(mHome + "p");
    {
        // The inner block closes the stream, so the text is written out before the file is loaded.
        std::ofstream(mHome + "p/text.png") << "not a picture";
    }
    {
        // A PNG header declaring 5000 x 4000 pixels, past the budget of 16 megapixels.
        const unsigned char header[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R',
                                        0, 0, 0x13, 0x88, 0, 0, 0x0f, 0xa0, 8, 6, 0, 0, 0, 0, 0, 0, 0};
        std::ofstream(mHome + "p/huge.png", std::ios::binary).write(reinterpret_cast<const char*>(header), sizeof header);
    }
    // Four ways to fail: no picture data, no file, a side that is too long, and too many pixels.
    // The tall picture has only 4 * 8193 = 32,772 pixels, far below the budget, so its height
    // alone rules it out; the huge one declares 20 million.
    const std::string paths[] = {mHome + "p/text.png", mHome + "p/missing.png", Picture("p/tall.png", 4, 8193),
                                 mHome + "p/huge.png"};
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        prompts.clear();
        mWnd->LoadPhotoImage(path, "");
        EXPECT_EQ(prompts, std::vector<std::string>{"打开" + path + "图片失败"});
        // A failed load leaves the item empty: no photo, not marked as loading, and no path kept.
        EXPECT_EQ(mWnd->GetPhoto(), nullptr);
        EXPECT_FALSE(mWnd->GetItem(ImageUseType::UserFace).loading);
        EXPECT_EQ(mWnd->GetItem(ImageUseType::UserFace).path, "");
    }
    EXPECT_TRUE(loaded.empty());
    prompts.clear();
    // The services refuse the download, so the missing mask fails only after some ticks. Its
    // prompt names the path as it was passed in, without the program folder.
    mServices->forward = [](const std::string&, const std::string&, DownloadCallbackListener&) { return false; };
    mWnd->LoadMaskImage("res/image/none.png", "");
    for (int tick = 0; tick < 10 && prompts.empty(); ++tick) mServices->Tick();
    EXPECT_EQ(prompts, std::vector<std::string>{"打开res/image/none.png图片失败"});
}

TEST_F(FaceAdjustTest, WithoutAPhotoThereIsNoFaceImageNorTransform) {
    dx::D3DXMATRIX matrix;
    // A mark that shows whether the matrix was touched: on failure the caller's values must
    // survive.
    matrix._11 = 7.0f;
    EXPECT_FALSE(mWnd->GetFaceTransform(matrix));
    EXPECT_EQ(matrix._11, 7.0f);
    EXPECT_EQ(mWnd->GetFaceImage(), nullptr);
}

TEST_F(FaceAdjustTest, TheFaceTransformMapsTheFaceAreaOntoThePhoto) {
    mWnd->LoadPhotoImage(Picture("square.png", 400, 400), "");
    struct Case {
        float ox, oy, scale;
        float sx, sy, tx, ty;
    };
    // FACE_VIEW_RECT 36, 68, 164, 196 in a 200 x 200 window.
    const Case cases[] = {
        {0, 0, 1.0f, 0.32f, 0.32f, 0.34f, 0.42f},
        {40, -20, 1.0f, 0.32f, 0.32f, 0.44f, 0.37f},
        {0, 0, 2.0f, 0.64f, 0.64f, 0.18f, 0.34f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scale);
        mWnd->mOx = c.ox;
        mWnd->mOy = c.oy;
        mWnd->mSx = mWnd->mSy = c.scale;
        dx::D3DXMATRIX m;
        ASSERT_TRUE(mWnd->GetFaceTransform(m));
        EXPECT_FLOAT_EQ(m._11, c.sx);
        EXPECT_FLOAT_EQ(m._22, c.sy);
        EXPECT_FLOAT_EQ(m._33, 0.0f);
        EXPECT_FLOAT_EQ(m._44, 1.0f);
        // The translation sits in the third row, not the fourth, as Direct3D takes it for texture
        // coordinates with two components.
        EXPECT_FLOAT_EQ(m._31, c.tx);
        EXPECT_FLOAT_EQ(m._32, c.ty);
        EXPECT_FLOAT_EQ(m._12 + m._13 + m._21 + m._23 + m._41 + m._42 + m._43, 0.0f);
    }
}

TEST_F(FaceAdjustTest, TheFaceImageIsThePhotoUnderTheFaceAreaAtTextureSize) {
    // Red counts columns and green rows, in steps of 2 photo pixels.
    mWnd->LoadPhotoImage(Picture("ramp.png", 512, 512,
                                 [](int32_t x, int32_t y) {
                                     return 0xFF000000u | uint32_t(x / 2) << 16 | uint32_t(y / 2) << 8 | 0x40u;
                                 }),
                         "");
    mWnd->mOx = 30.0f;
    mWnd->mOy = -10.0f;
    mWnd->mSx = mWnd->mSy = 1.5f;
    const std::unique_ptr<gdi::Image> face = mWnd->GetFaceImage();
    ASSERT_NE(face, nullptr);
    ASSERT_EQ(face->GetWidth(), 256);
    ASSERT_EQ(face->GetHeight(), 256);
    ASSERT_TRUE(face->Save(PicturePath("face_image.png")));
    // Source: left 36·1.5 − 150 + 256 + 30 = 190, top 68·1.5 − 150 + 256 − 10 = 198, 192 x 192 pixels.
    for (const auto& [u, v] : {std::pair{0, 0}, {128, 64}, {255, 255}, {40, 200}}) {
        // Each texture pixel is sampled at its centre and covers 192 / 256 = 0.75 photo pixels.
        // For u = 0 that is x = 190.375, so red should be near 95; the tolerance of 1.5 leaves
        // room for interpolation and for the ramp's steps of two pixels.
        const double x = 190 + (u + 0.5) * 192 / 256;
        const double y = 198 + (v + 0.5) * 192 / 256;
        const uint32_t pixel = face->GetBitmap()->Pixel(u, v);
        EXPECT_EQ(pixel >> 24, 0xFFu);
        EXPECT_NEAR(double((pixel >> 16) & 0xFF), x / 2, 1.5) << u << "," << v;
        EXPECT_NEAR(double((pixel >> 8) & 0xFF), y / 2, 1.5) << u << "," << v;
        EXPECT_EQ(pixel & 0xFF, 0x40u);
    }
}

// At scale 1.0 the face area covers the photo from -14 to 114 across and 8 to 136 down. Texture
// pixel (128, 128) falls near (50, 72), inside the photo; (2, 250) falls near (-13, 133), outside
// it, and gets the background at full alpha.
TEST_F(FaceAdjustTest, TheFaceAreaOutsideThePhotoIsTheBackground) {
    mWnd->LoadPhotoImage(Picture("small.png", 100, 80), "");
    const std::unique_ptr<gdi::Image> face = mWnd->GetFaceImage();
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->GetBitmap()->Pixel(128, 128), kRed);
    EXPECT_EQ(face->GetBitmap()->Pixel(2, 250), 0xFFEBBF93u);
}

TEST_F(FaceAdjustTest, HugePlacementsDrawWithoutUndefinedConversions) {
    mWnd->LoadPhotoImage(Picture("small.png", 100, 80), "");
    // Converting a float to an integer is undefined in C++ when the value does not fit or is not a
    // number, so such offsets have to be handled before any conversion. The drawn picture is not
    // compared here; the calls just have to return, and a face image must still come back.
    for (const float value : {1e30f, -1e30f, std::nanf("")}) {
        mWnd->mOx = value;
        mWnd->mOy = -value;
        Drawn();
        EXPECT_NE(mWnd->GetFaceImage(), nullptr);
    }
    mWnd->mOx = mWnd->mOy = 0.0f;
    // A zero scale on one axis is enough to leave nothing of the photo: only the background is
    // drawn and there is no face image.
    mWnd->mSx = 0.0f;
    EXPECT_EQ(Drawn()->Pixel(100, 100) & 0xFFFFFF, 0xEBBF93u);
    EXPECT_EQ(mWnd->GetFaceImage(), nullptr);
}

TEST_F(FaceAdjustTest, ThePanelAsAMemberSeesIt) {
    UseSampleSkin();
    // The panel from SetUp was created before the sample skin was loaded, so it is replaced by a
    // new one at the layout's own size, with the host resized to fit.
    mPanel.reset();
    const win::RECT rect = gLayout.FACE_ADJUST_PANEL_RECT;
    mHost.MoveWindow({100, 100, 100 + rect.Width(), 100 + rect.Height()});
    mPanel = std::make_unique<FaceAdjustPanel>();
    ASSERT_TRUE(mPanel->Create({0, 0, rect.Width(), rect.Height()}, &mHost, 10, 125, win::WS_CHILD | win::WS_VISIBLE));
    mWnd = mPanel->mImageAdjustWnd;
    // The sample figure's face as the member's photo, behind a mask that leaves the face area clear.
    const char* sources = std::getenv("TAVLIN_SOURCE_DIR");
    ASSERT_NE(sources, nullptr);
    ImagePlus face;
    ASSERT_EQ(face.Load(std::string(sources) + "/assets/res/texture/fface01.tga"), ImagePlus::S_OK);
    ASSERT_EQ(face.Save(mHome + "photo.png"), ImagePlus::S_OK);
    Picture("res/image/mask.png", 200, 200, [](int32_t x, int32_t y) {
        // A signed distance to an ellipse around (100, 132), 62 wide to each side and 62 / 1.1,
        // about 56, up and down. Clamping it to 0 to 1 gives a soft edge about a pixel wide: clear
        // inside, opaque outside.
        const double distance = std::hypot(x - 100.0, (y - 132.0) * 1.1) - 62.0;
        const double inside = std::clamp(-distance, 0.0, 1.0);
        const double alpha = 1.0 - inside;
        // Colours are stored premultiplied, so each channel is scaled by the alpha, and
        // channel(255) is the alpha byte itself. At alpha 0.5 the pixel holds 128, 55, 45 and 78.
        const auto channel = [alpha](int32_t value) { return static_cast<uint32_t>(std::lround(value * alpha)); };
        return channel(255) << 24 | channel(0x6E) << 16 | channel(0x5A) << 8 | channel(0x9B);
    }, true);
    mWnd->LoadPhotoImage(mHome + "photo.png", "");
    mWnd->LoadMaskImage("res/image/mask.png", "");
    for (int tick = 0; tick < 10 && !mWnd->GetMask(); ++tick) mServices->Tick();
    ASSERT_NE(mWnd->GetMask(), nullptr);
    // Where the window puts a figure's own face: over the face area.
    mWnd->mOx = gLayout.SYSTEM_TEXTURE_OFFSET.x;
    mWnd->mOy = gLayout.SYSTEM_TEXTURE_OFFSET.y;
    mWnd->mSx = gLayout.SYSTEM_TEXTURE_SCALE.x;
    mWnd->mSy = gLayout.SYSTEM_TEXTURE_SCALE.y;
    // The placement was written straight into the window, so the slider has to be told before the
    // panel is drawn.
    Refresh();
    win::InvalidateRect(mHost.GetSafeHwnd(), nullptr, true);
    WriteHostPng("face_adjust.png");
}

}  // namespace
}  // namespace tavlin

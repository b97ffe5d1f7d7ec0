/*
 * Checks how skinned buttons, statics, progress bars and radio buttons draw by counting pixels of
 * known flat colours. The fixture writes a picture strip into a temporary folder and loads that
 * folder as the skin; a test then ties a window to a picture number with SetWindowSkin and reads
 * its pixels. The skin library is one shared instance, so a loaded skin lasts until ExitSkin.
 * Tests that need another picture save it and load the folder again.
 */
#include <filesystem>

#include "platform/gdi/Image.h"
#include "platform/skin/SkinLibrary.h"
#include "platform/skin/SkinnedControls.h"
#include "platform/ui/CommonControlConstants.h"
#include "platform/ui/detail/Control.h"
#include "tests/platform/ui/ControlTestSupport.h"
#include "tests/support/TempFolder.h"

namespace {

namespace fs = std::filesystem;

// The colours stand in strip order and are indexed by the skin's part constants, so they must
// differ from one another for the counts to tell the parts apart.
constexpr gdi::ColorRef kParts[] = {win::RGB(200, 0, 0), win::RGB(0, 200, 0), win::RGB(0, 0, 200),
                                    win::RGB(90, 90, 90)};

// A skin folder with a four-state strip as element 500.
class SkinnedControlsTest : public ControlTest {
protected:
    void SetUp() override {
        ControlTest::SetUp();
        gdi::BitmapPtr strip = gdi::Bitmap::Create(40, 10, true);
        // Each part is 10 pixels wide, so x = 27 falls in part 2. The alpha byte is set to make
        // the pixels opaque.
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 40; ++x) strip->SetPixel(x, y, gdi::PixelOf(kParts[x / 10]) | 0xFF000000u);
        gdi::Image image;
        image.Attach(strip, false);
        ASSERT_TRUE(image.Save((folder / "500.png").string()));
        ASSERT_TRUE(skin::SkinLibrary::Instance().LoadSkin(folder.string()));
    }
    void TearDown() override {
        // The library outlives the test, so the skin is dropped here to keep it from the next one.
        skin::SkinLibrary::Instance().ExitSkin();
        ControlTest::TearDown();
    }
    tavlin::test::TempFolder temp{"skin27"};
    // Initialised from temp, which must therefore stay declared before it.
    fs::path folder = temp.Path();
};

TEST_F(SkinnedControlsTest, AButtonOfType208ShowsItsHoverAndPressedPictures) {
    win::HWND button = Make("Button", "", ui::BS_OWNERDRAW, {20, 20, 80, 44}, 3);
    skin::SkinLibrary::Instance().SetWindowSkin(button, skin::kButtonCut.type, 500, 0);
    const size_t area = 60 * 24;
    EXPECT_EQ(CountColour(Pixels(button), kParts[skin::kPartNormal]), area);
    MoveTo(button, 10, 10);
    EXPECT_EQ(CountColour(Pixels(button), kParts[skin::kPartHover]), area);
    Button(true);  // the press gives it the focus: its dotted cue lies inside the picture
    // The cue is an outline 3 pixels inside the 60 by 24 picture, so 54 by 18. Its length is 2 *
    // (54 + 18) - 4 = 140, the 4 being corners counted twice. Dots and gaps are both taken off,
    // which leaves 1440 - 140 = 1300 pixels of the picture.
    const size_t cue = 2 * ((60 - 6) + (24 - 6)) - 4;
    EXPECT_EQ(CountColour(Pixels(button), kParts[skin::kPartPressed]), area - cue);
    Button(false);
    // Taking the focus away removes the cue, so the disabled picture can fill the whole area
    // again.
    win::SetFocus(parent);
    win::EnableWindow(button, false);
    EXPECT_EQ(CountColour(Pixels(button), kParts[skin::kPartDisabled]), area);
}

TEST_F(SkinnedControlsTest, ASkinnedButtonShowsItsCaptionOverItsPicture) {
    win::HWND button = Make("Button", "Header", ui::BS_OWNERDRAW, {20, 20, 120, 44}, 3);
    skin::SkinLibrary::Instance().SetWindowSkin(button, skin::kButtonCut.type, 500, 0);
    const std::vector<uint32_t> pixels = Pixels(button);
    EXPECT_GT(CountColour(pixels, ui::detail::kTextColor), 10U);
    EXPECT_GT(CountColour(pixels, kParts[skin::kPartNormal]), pixels.size() / 2);
}

TEST_F(SkinnedControlsTest, AnExcludedWindowOrAMissingPictureDrawsThePlainLook) {
    win::HWND excluded = Make("Static", "", ui::SS_LEFT, {20, 20, 80, 44}, 3);
    skin::SkinLibrary::Instance().SetWindowSkin(excluded, skin::kStaticCut.type, 500, 0);
    // Four colours share the 60 columns, so each gets 15 columns of 24 rows, 360 pixels.
    EXPECT_EQ(CountColour(Pixels(excluded), kParts[0]), 60U * 24U / 4);  // the whole strip stretched
    skin::SkinLibrary::Instance().RemoveWindowSkin(excluded);
    win::InvalidateRect(excluded, nullptr, false);
    EXPECT_EQ(CountColour(Pixels(excluded), kParts[0]), 0U);
    win::HWND missing = Make("Static", "", ui::SS_LEFT, {100, 20, 160, 44}, 4);
    // SetUp saves only 500.png, so 501 names a picture the skin does not have.
    skin::SkinLibrary::Instance().SetWindowSkin(missing, skin::kStaticCut.type, 501, 0);
    EXPECT_EQ(CountColour(Pixels(missing), ui::detail::kFaceColor), 60U * 24U);
}

TEST_F(SkinnedControlsTest, ASkinnedButtonWithoutItsPictureShowsItsCaptionOnAPlainFrame) {
    win::HWND button = Make("Button", "Help", ui::BS_OWNERDRAW, {20, 20, 120, 44}, 3);
    skin::SkinLibrary::Instance().SetWindowSkin(button, skin::kButtonCut.type, 501, 0);
    const std::vector<uint32_t> pixels = Pixels(button);
    EXPECT_GT(CountColour(pixels, ui::detail::kTextColor), 10U);
    EXPECT_EQ(CountColour(pixels, ui::detail::kFaceColor), 0U);  // framed, not left to the parent's colour
    win::EnableWindow(button, false);
    EXPECT_GT(CountColour(Pixels(button), ui::detail::kGrayTextColor), 10U);
}

}  // namespace

TEST_F(SkinnedControlsTest, AProgressBarOfType207FillsItsShareWithTheSecondPicture) {
    gdi::BitmapPtr strip = gdi::Bitmap::Create(20, 10, true);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x) strip->SetPixel(x, y, gdi::PixelOf(kParts[x / 10]) | 0xFF000000u);
    gdi::Image image;
    image.Attach(strip, false);
    ASSERT_TRUE(image.Save((folder / "501.png").string()));
    // SetUp loaded the folder before 501.png was in it, so it is loaded again.
    ASSERT_TRUE(skin::SkinLibrary::Instance().LoadSkin(folder.string()));
    win::HWND bar = Make("msctls_progress32", "", 0, {10, 10, 110, 20}, 4);
    skin::SkinLibrary::Instance().SetWindowSkin(bar, skin::kProgressCut.type, 501, 0);
    win::SendMessage(bar, ui::PBM_SETPOS, 40, 0);
    // The bar is 100 pixels wide and 10 high, so position 40 fills 40 columns and leaves 60 to the
    // first picture.
    EXPECT_EQ(CountColour(Pixels(bar), kParts[1]), 40u * 10u);
    EXPECT_EQ(CountColour(Pixels(bar), kParts[0]), 60u * 10u);
}

// A radio button of type 225 shows the box of its look at its left, fitted to its height, and its
// own caption beside it.
TEST_F(SkinnedControlsTest, ARadioButtonOfType225ShowsItsBoxPictureAndItsCaption) {
    const gdi::ColorRef checkedNormal = win::RGB(200, 200, 0);
    gdi::BitmapPtr strip = gdi::Bitmap::Create(80, 10, true);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 80; ++x) {
            // Eight parts, of which part 4 gets a colour of its own. With the plain remainder it
            // would repeat part 0, and the checked and unchecked boxes would count alike.
            const int part = x / 10;
            strip->SetPixel(x, y, gdi::PixelOf(part == 4 ? checkedNormal : kParts[part % 4]) | 0xFF000000u);
        }
    gdi::Image image;
    image.Attach(strip, false);
    ASSERT_TRUE(image.Save((folder / "502.png").string()));
    ASSERT_TRUE(skin::SkinLibrary::Instance().LoadSkin(folder.string()));
    win::HWND radio = Make("Button", "Public", ui::BS_AUTORADIOBUTTON, {10, 10, 80, 22}, 5);
    skin::SkinLibrary::Instance().SetWindowSkin(radio, skin::kRadioBoxCut.type, 502, 0);
    std::vector<uint32_t> pixels = Pixels(radio);
    // The control is 70 by 12, so a square box fitted to its height is 12 by 12.
    EXPECT_EQ(CountColour(pixels, kParts[skin::kPartNormal]), 12u * 12u);
    EXPECT_GT(CountColour(pixels, ui::detail::kTextColor), 10U);
    win::SendMessage(radio, ui::BM_SETCHECK, ui::BST_CHECKED, 0);
    pixels = Pixels(radio);
    EXPECT_EQ(CountColour(pixels, checkedNormal), 12u * 12u);
    // None of the unchecked colour may remain: the checked box replaces the old one in full.
    EXPECT_EQ(CountColour(pixels, kParts[skin::kPartNormal]), 0u);
}

/*
 * Checks that keyboard focus can be seen on plain and skinned controls by comparing their pixels.
 * The fixture writes a small picture as 500.png into a temporary folder and loads that folder as
 * the skin, which gives element 500 something to draw. Each test captures a control once with the
 * focus on the parent and once with the focus on the control itself, and then looks at where the
 * two differ.
 */
#include <filesystem>

#include "platform/gdi/Image.h"
#include "platform/skin/SkinLibrary.h"
#include "platform/skin/SkinnedControls.h"
#include "platform/ui/CommonControlConstants.h"
#include "tests/platform/ui/ControlTestSupport.h"
#include "tests/support/TempFolder.h"

namespace {

namespace fs = std::filesystem;

// A skin folder whose element 500 is a plain four-state strip.
class FocusCueTest : public ControlTest {
protected:
    void SetUp() override {
        ControlTest::SetUp();
        // The strip has one colour throughout, so its states look alike and a change on focus
        // cannot come from the picture.
        gdi::BitmapPtr strip = gdi::Bitmap::Create(40, 10, true);
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 40; ++x) strip->SetPixel(x, y, 0xFF503020u);
        gdi::Image image;
        image.Attach(strip, false);
        ASSERT_TRUE(image.Save((folder / "500.png").string()));
        ASSERT_TRUE(skin::SkinLibrary::Instance().LoadSkin(folder.string()));
    }
    void TearDown() override {
        // The skin library is a single shared instance; a skin left loaded would reach the tests
        // that follow.
        skin::SkinLibrary::Instance().ExitSkin();
        ControlTest::TearDown();
    }
    // Has to stand before folder, which is initialised from it: members are set up in declaration
    // order.
    tavlin::test::TempFolder temp{"focus-cue"};
    fs::path folder = temp.Path();
};

TEST_F(FocusCueTest, AFocusedControlLooksDifferentInsideItsRectangle) {
    struct Case {
        const char* name;
        const char* className;
        win::DWORD style;
        int skinType;  // 0: plain
    };
    const Case cases[] = {
        {"push button", "Button", ui::BS_PUSHBUTTON, 0},
        {"check box", "Button", ui::BS_AUTOCHECKBOX, 0},
        {"radio button", "Button", ui::BS_AUTORADIOBUTTON, 0},
        {"slider", "msctls_trackbar32", 0, 0},
        {"skinned button", "Button", ui::BS_OWNERDRAW, skin::kButtonCut.type},
        {"skinned slider", "msctls_trackbar32", 0, skin::kSliderCut.type},
    };
    int id = 10;
    for (const Case& c : cases) {
        win::HWND control = Make(c.className, "Caption", c.style | win::WS_TABSTOP, {20, 20, 140, 44}, ++id);
        if (c.skinType) skin::SkinLibrary::Instance().SetWindowSkin(control, c.skinType, 500, 0);
        // Parking the focus on the parent makes the first capture a true unfocused one.
        win::SetFocus(parent);
        const std::vector<uint32_t> unfocused = Pixels(control);
        win::SetFocus(control);
        const std::vector<uint32_t> focused = Pixels(control);
        EXPECT_NE(focused, unfocused) << c.name;
        // Losing the focus must take the cue away completely, down to the last pixel.
        win::SetFocus(parent);
        EXPECT_EQ(Pixels(control), unfocused) << c.name;
        // The next case uses the same rectangle, so this control has to go first.
        win::DestroyWindow(control);
    }
}

TEST_F(FocusCueTest, TheCueOfASkinnedCheckBoxGoesRoundItsPictureNotThroughIt) {
    const win::HWND box = Make("Button", "", ui::BS_AUTOCHECKBOX | win::WS_TABSTOP, {20, 20, 140, 33}, 30);
    skin::SkinLibrary::Instance().SetWindowSkin(box, skin::kCheckCut.type, 500, 0);
    win::SetFocus(parent);
    const std::vector<uint32_t> unfocused = Pixels(box);
    win::SetFocus(box);
    const std::vector<uint32_t> focused = Pixels(box);
    EXPECT_NE(focused, unfocused);
    // The size follows from the rectangle passed to Make: 140 - 20 = 120 wide and 33 - 20 = 13
    // high.
    constexpr int32_t kWidth = 120, kHeight = 13;
    ASSERT_EQ(focused.size(), static_cast<size_t>(kWidth * kHeight));
    // Counts differing pixels for x from 1 to 118 and y from 1 to 11. Only the outermost ring, one
    // pixel wide, may change.
    int changedInside = 0;
    for (int32_t y = 1; y < kHeight - 1; ++y)
        for (int32_t x = 1; x < kWidth - 1; ++x) changedInside += focused[y * kWidth + x] != unfocused[y * kWidth + x];
    EXPECT_EQ(changedInside, 0);
    win::DestroyWindow(box);
}

}  // namespace

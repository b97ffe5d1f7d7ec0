/*
 * Checks windows that show one cached frame at a time, by reading pixels of the layered window.
 * Frames are plain colours or known patterns, so one pixel tells which frame is shown and how
 * opaque it is. The button tests move and press a simulated mouse, then compare the button's
 * state, its look and the number of callback runs. The others cover alpha, the cutting of a skin
 * strip into frames, the report about missing frames and the drag image.
 */
#include "library/client/ui/TransparentFrameWnd.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "library/client/ui/ImageWnd.h"
#include "library/common/Assert.h"
#include "platform/win/Constants.h"
#include "tests/library/client/ui/LayeredFixture.h"

namespace {

using tavlin::ButtonState;
using tavlin::TransparentFrameButton;

// Kept outside the fixture because RecordAssert is a plain function without access to a test
// object. The test that uses it clears it first.
std::vector<std::string> gAsserts;
void RecordAssert(const std::string& text) { gAsserts.push_back(text); }

// Shows its first cached frame.
class FirstFrameWnd : public tavlin::TransparentFrameWnd {
public:
    void UpdateFrame(uint8_t alpha) override { UpdateCacheFrame(alpha, 0); }
};

// The pixel value has its alpha in the top byte: 0xFF000010 is an opaque, very dark blue. The
// image is created with an alpha channel so that this byte counts.
std::unique_ptr<gdi::Image> Plain(int32_t width, int32_t height, uint32_t pixel) {
    auto image = std::make_unique<gdi::Image>();
    image->Create(width, -height, 32, gdi::Image::createAlphaChannel);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) image->GetBitmap()->SetPixel(x, y, pixel);
    return image;
}

class TransparentFrameWndTest : public tavlin::test::LayeredFixture {
protected:
    // The assertion switch and hook are shared by the whole process, so they are reset here, which
    // also covers a test that stops early at a failed ASSERT.
    void TearDown() override {
        tavlin::Assertion::SetEnabled(false);
        tavlin::Assertion::SetPromptHook(nullptr);
        LayeredFixture::TearDown();
    }
    // A button at (100, 100) of 40 x 20 whose four looks are plain colours, fully shown.
    void MakeButton(TransparentFrameButton& button) {
        ASSERT_TRUE(button.Create(win::SIZE{40, 20}));
        // Frames are added in the order of kLooks, which must match the numbering of ButtonState,
        // as the tests look up the expected colour by state.
        for (uint32_t look : kLooks) button.AddCacheImage(Plain(40, 20, look));
        button.MoveTo({100, 100});
        button.SetClickCallback([this] { ++mClicks; });
        // A new window starts at alpha 0 and would show nothing. The alpha is raised after the
        // frames are added, so there is a frame to draw.
        button.SetAlpha(100);
        button.ShowWindow(win::SW_SHOWNOACTIVATE);
    }
    uint32_t Shown(const ui::Wnd& window) { return PixelAt(Look(window.GetSafeHwnd()), 5, 5); }

    // The looks differ only in blue and are opaque, so at full alpha the pixel read from the
    // window equals the entry exactly.
    static constexpr uint32_t kLooks[] = {0xFF000010, 0xFF000020, 0xFF000030, 0xFF000040};
    int mClicks = 0;
};

TEST_F(TransparentFrameWndTest, AlphaPercentBecomesAClampedConstantAlpha) {
    FirstFrameWnd window;
    ASSERT_TRUE(window.Create(win::SIZE{4, 4}));
    window.AddCacheImage(Plain(4, 4, 0xFFFFFFFF));
    EXPECT_EQ(window.GetAlpha(), 0.0f);
    // The picture is opaque white, so the pixel's alpha is the window's constant alpha. 50 percent
    // gives 127.5, cut to 127. Values out of range are clamped first: 101 percent would be 257,
    // which wraps to 1 in a byte and would make the window almost invisible.
    const std::pair<float, uint32_t> cases[] = {{50, 127}, {100, 255}, {0, 0}, {150, 255}, {101, 255}, {-5, 0}};
    for (const auto& [percent, alpha] : cases) {
        window.SetAlpha(percent);
        EXPECT_EQ(PixelAt(Look(window.GetSafeHwnd()), 1, 1) >> 24, alpha) << percent;
    }
    // The last case set -5, so the clamped value is what is stored, not the one passed in.
    EXPECT_EQ(window.GetAlpha(), 0.0f);
    EXPECT_TRUE(win::IsWindow(window.GetSafeHwnd()));
    window.MoveTo({30, 40});
    EXPECT_EQ(window.GetPosition().x, 30);
    EXPECT_EQ(window.GetPosition().y, 40);
    // Index 7 is past the single cached frame. Alpha 255 would make a drawn frame visible, so the
    // 0 read next proves that the call left the window as it was.
    window.UpdateCacheFrame(255, 7);  // beyond the cache: nothing
    EXPECT_EQ(PixelAt(Look(window.GetSafeHwnd()), 1, 1), 0u);
    window.DestroyWindow();
}

TEST_F(TransparentFrameWndTest, AStripIsCutIntoWholeFramesTopFirst) {
    // Row y of the strip has blue value y % 256.
    for (const auto& [id, height] : {std::pair{246, 324}, std::pair{248, 329}}) {
        gdi::Image strip;
        strip.Create(46, -height, 32);
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < 46; ++x) strip.GetBitmap()->SetPixel(x, y, 0xFF000000u | uint32_t(y % 256));
        // Saved before LoadSkin, so that the strip is there when the skin is loaded.
        ASSERT_TRUE(strip.Save(mHome + "/skin/" + std::to_string(id) + ".png"));
        LoadSkin({{247, 0xFFFF0000}});
        FirstFrameWnd window;
        ASSERT_TRUE(window.SetCacheSkin(id, 247, gdi::Size{46, height}, 6));
        ASSERT_EQ(window.GetCacheSize(), 6u) << height;
        for (size_t i = 0; i < 6; ++i) {
            const gdi::Image* frame = window.GetCacheImage(i);
            EXPECT_EQ(frame->GetWidth(), 46);
            EXPECT_EQ(frame->GetHeight(), 54);
            // Frame i starts at strip row i * 54. Frame 5 starts at row 270, whose blue value is
            // 270 - 256 = 14, so a wrong order or an offset of one row shows up.
            EXPECT_EQ(frame->GetBitmap()->Pixel(3, 0), 0xFF000000u | uint32_t(i * 54 % 256)) << i;
            EXPECT_EQ(frame->GetBitmap()->Pixel(3, 53), 0xFF000000u | uint32_t((i * 54 + 53) % 256)) << i;
        }
        // Zero frames is a valid request: it succeeds and empties the cache, which also shows that
        // a second call replaces the old frames.
        EXPECT_TRUE(window.SetCacheSkin(id, 247, gdi::Size{46, height}, 0));
        EXPECT_EQ(window.GetCacheSize(), 0u);
    }
}

TEST_F(TransparentFrameWndTest, ButtonLooksFollowTheMouse) {
    TransparentFrameButton button;
    MakeButton(button);
    EXPECT_EQ(Shown(button), kLooks[ButtonState::Normal]);
    // The button covers (100, 100) to (140, 120), so this point is inside it.
    MouseTo({110, 110});
    EXPECT_EQ(button.GetState(), ButtonState::Hover);
    EXPECT_EQ(Shown(button), kLooks[ButtonState::Hover]);
    EXPECT_EQ(win::GetCursor(), static_cast<win::HCURSOR>(TransparentFrameButton::kHandCursor));

    // Pressed inside, released outside: the callback runs, the look is normal.
    Button(true);
    EXPECT_EQ(Shown(button), kLooks[ButtonState::Pressed]);
    // The press captured the mouse, so the button still gets the release out here and treats it as
    // a click.
    MouseTo({300, 300});
    Button(false);
    EXPECT_EQ(mClicks, 1);
    EXPECT_EQ(button.GetState(), ButtonState::Normal);
    EXPECT_EQ(Shown(button), kLooks[ButtonState::Normal]);

    // Released after another window took the capture: nothing runs.
    MouseTo({110, 110});
    Button(true);
    ui::Wnd other;
    ASSERT_TRUE(other.CreateEx(0, "", "", win::WS_POPUP | win::WS_VISIBLE, {0, 0, 10, 10}, nullptr, 0));
    // Taking the capture and giving it up again leaves the button pressed but without the capture,
    // so the next release must not count as a click.
    win::SetCapture(other.GetSafeHwnd());
    win::ReleaseCapture();
    // Sent straight to the button in client coordinates; (10, 10) is the screen point (110, 110),
    // where the mouse is, hence the Hover state.
    button.SendMessage(win::WM_LBUTTONUP, 0, win::MAKELPARAM(10, 10));
    EXPECT_EQ(mClicks, 1);
    EXPECT_EQ(button.GetState(), ButtonState::Hover);
    // The release above was only a message. This lifts the simulated mouse button itself, so that
    // the next press starts afresh, and it adds no click either.
    Button(false);

    // Disabled: clicks are ignored and the arrow shows.
    button.Enable(false);
    // Leaving and entering again makes the disabled button choose its cursor anew.
    MouseTo({300, 300});
    MouseTo({110, 110});
    EXPECT_EQ(win::GetCursor(), static_cast<win::HCURSOR>(tavlin::PiercedWnd::kArrowCursor));
    Button(true);
    Button(false);
    EXPECT_EQ(mClicks, 1);
    // A disabled button must not take the capture on a press, or it would keep mouse input from
    // other windows.
    EXPECT_EQ(win::GetCapture(), nullptr);
    button.UpdateFrame(255);
    EXPECT_EQ(Shown(button), kLooks[ButtonState::Disabled]);
    button.Enable(true);
    // Enabling gives the Normal state although the mouse is still over the button.
    EXPECT_EQ(button.GetState(), ButtonState::Normal);
    other.DestroyWindow();
    button.DestroyWindow();
}

TEST_F(TransparentFrameWndTest, AClickCallbackMayDeleteItsButton) {
    auto button = std::make_unique<TransparentFrameButton>();
    MakeButton(*button);
    const win::HWND hwnd = button->GetSafeHwnd();
    // Runs inside the button's own mouse handling and destroys both the button and the callback
    // stored in it, so the button must not touch its members once the callback returns. The handle
    // is copied beforehand for the check below.
    button->SetClickCallback([&button] { button.reset(); });
    MouseTo({110, 110});
    Button(true);
    Button(false);
    EXPECT_FALSE(button);
    EXPECT_FALSE(win::IsWindow(hwnd));
}

TEST_F(TransparentFrameWndTest, AButtonWithoutFourFramesReportsAndShowsWhatItHas) {
    tavlin::Assertion::SetEnabled(true);
    tavlin::Assertion::SetPromptHook(RecordAssert);
    gAsserts.clear();
    TransparentFrameButton button;
    ASSERT_TRUE(button.Create(win::SIZE{4, 4}));
    button.AddCacheImage(Plain(4, 4, 0xFF000010));
    // One frame is fewer than the four states need. The button reports this once through the
    // assertion hook, then goes on and draws the frame it has.
    button.UpdateFrame(255);
    ASSERT_EQ(gAsserts.size(), 1u);
    // Looks for the text of the failed condition, so rewording that condition in the button needs
    // a change here too.
    EXPECT_NE(gAsserts[0].find("mCacheImages.size() == ButtonState::Num"), std::string::npos) << gAsserts[0];
    EXPECT_EQ(PixelAt(Look(button.GetSafeHwnd()), 1, 1), 0xFF000010u);
    button.DestroyWindow();
}

TEST_F(TransparentFrameWndTest, TheDragImageShowsTheMiddleOfItsPictureAtThreeQuarters) {
    // White at (25, 5) of a black 100 x 60 picture.
    auto picture = Plain(100, 60, 0xFF000000);
    picture->GetBitmap()->SetPixel(25, 5, 0xFFFFFFFF);
    tavlin::ImageWnd window;
    // The window is 50 x 50 and shows the middle of the picture, so its corner is at ((100 - 50) /
    // 2, (60 - 50) / 2) = (25, 5), the white pixel.
    ASSERT_TRUE(window.Create(*picture, {10, 10, 60, 60}, nullptr));
    const win::WindowImage look = Look(window.GetSafeHwnd());
    // Three quarters opaque is alpha 0xC0. Colours are stored multiplied by alpha, so white
    // becomes 0xC0 in each channel and black keeps only the alpha.
    EXPECT_EQ(PixelAt(look, 0, 0), 0xC0C0C0C0u);
    EXPECT_EQ(PixelAt(look, 1, 0), 0xC0000000u);
    EXPECT_EQ(PixelAt(look, 49, 49), 0xC0000000u);
    window.DestroyWindow();
}

}  // namespace

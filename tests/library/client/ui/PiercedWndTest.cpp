/*
 * Checks layered windows whose shape comes from the alpha of their picture, and the name tag built
 * on them. Draw items supply images, UpdateFrame puts these together and pushes the result to the
 * window, and Look reads back the pixels on show. A tag also follows a sprite: it asks for the
 * head point and places itself above it. Options and skins have to be in place before the items
 * and tags that use them are made.
 */
#include "library/client/ui/ImagePiercedWnd.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "library/client/ui/WndMethod.h"
#include "platform/gdi/ScreenShot.h"
#include "platform/win/Constants.h"
#include "tests/library/client/ui/LayeredFixture.h"
#include "tests/support/Pictures.h"

namespace {

using tavlin::ImagePiercedWnd;
using tavlin::SceneNameWnd;
using tavlin::TextDrawStrategy;

class PiercedWndTest : public tavlin::test::LayeredFixture {};

// A sprite that only has a head point.
class FakeSprite : public tavlin::ObservedSceneSprite {
public:
    void GetPopPoint(dx::D3DXVECTOR2& point) override { point = head; }
    void GetHeadPopPoint(dx::D3DXVECTOR2& point) override { point = head; }
    void DetachObserver(tavlin::ISceneSpriteObserver* observer) override {
        ++detaches;
        observer->mObserved = nullptr;
    }
    dx::D3DXVECTOR2 head;
    int detaches = 0;
};

// An item that never makes a picture.
class FailingItem : public tavlin::WndDrawStrategy {
public:
    // Leaves the image empty as well as returning false, so a caller sees the failure either way.
    bool GetDrawImage(gdi::Image& image) override {
        image.Destroy();
        return false;
    }
};

TEST_F(PiercedWndTest, TextRectanglesAreWidenedToEvenSides) {
    const struct {
        const char* height;
        const char* text;
        gdi::Size measured;
        gdi::Size expected;
    } cases[] = {{"12", "abcdefi", {35, 13}, {36, 14}}, {"13", "Tavlini", {36, 14}, {36, 14}}};
    // Odd sides grow by one, 35 x 13 to 36 x 14, while even ones stay as they are.
    for (const auto& c : cases) {
        WriteOptions(std::string("TextPiercedWndHeight=") + c.height + "\n");
        // The font is measured here on its own, apart from TextDrawStrategy. If the installed font
        // gives other sizes, the ASSERTs below stop the test before the widened sizes are
        // compared.
        gdi::LogFont logFont;
        logFont.lfHeight = std::atoi(c.height);
        logFont.lfWeight = 500;
        logFont.lfFaceName = "宋体";
        logFont.lfQuality = gdi::NONANTIALIASED_QUALITY;
        gdi::Font font;
        font.CreateFontIndirect(logFont);
        gdi::Image scratch;
        scratch.Create(8, 8, 32);
        scratch.GetDC()->SelectFont(font);
        gdi::Rect raw{0, 0, 8, 8};
        // DT_CALCRECT writes the size into raw and draws nothing.
        scratch.GetDC()->DrawText(c.text, raw, gdi::DT_CALCRECT | gdi::DT_SINGLELINE);
        scratch.ReleaseDC();
        scratch.ReleaseDC();
        ASSERT_EQ(raw.Width(), c.measured.cx) << c.text;
        ASSERT_EQ(raw.Height(), c.measured.cy) << c.text;

        TextDrawStrategy text;
        text.SetText(c.text);
        const gdi::Rect rect = text.CalcTextRect();
        EXPECT_EQ(rect.Width(), c.expected.cx) << c.text;
        EXPECT_EQ(rect.Height(), c.expected.cy) << c.text;
    }
}

TEST_F(PiercedWndTest, OutlinePixelsAreDarkAndTextPixelsOpaqueWhite) {
    // Default outline colour, then black (which leaves no outline).
    for (const char* options : {"", "TextPiercedWndShadowTextColor=0,0,0\n"}) {
        WriteOptions(options);
        TextDrawStrategy text;
        text.SetText("Wm");
        gdi::Image image;
        ASSERT_TRUE(text.GetDrawImage(image));
        ASSERT_TRUE(image.HasAlphaChannel());
        int shadows = 0, texts = 0, others = 0;
        for (int32_t y = 0; y < image.GetHeight(); ++y) {
            for (int32_t x = 0; x < image.GetWidth(); ++x) {
                // Text must be exactly opaque white and the outline exactly one value, with 0 for
                // the rest; a blended edge would land in others.
                const uint32_t pixel = image.GetBitmap()->Pixel(x, y);
                if (pixel == 0xFFFFFFFF) ++texts;
                else if (pixel == 0xC0000001) ++shadows;
                else if (pixel != 0) ++others;
            }
        }
        EXPECT_GT(texts, 0) << options;
        EXPECT_EQ(others, 0) << options;
        if (*options) EXPECT_EQ(shadows, 0);
        else EXPECT_GT(shadows, 0);
    }
}

TEST_F(PiercedWndTest, AnEmptyCompositionPushesNothingAndKeepsThePicture) {
    ImagePiercedWnd window;
    ASSERT_TRUE(window.Create(win::SIZE{4, 4}));
    EXPECT_TRUE(win::GetWindowLongPtr(window.GetSafeHwnd(), win::GWL_EXSTYLE) & win::WS_EX_LAYERED);
    gdi::Image picture;
    picture.Create(3, 2, 32, gdi::Image::createAlphaChannel);
    picture.GetBitmap()->SetPixel(1, 1, 0x80402010);
    // The picture that has to last: 3 x 2 with a single set pixel. UpdateFrame then runs once with
    // no items and once with two that yield no image, and neither run may replace it.
    window.UpdateImage(picture);
    window.UpdateFrame();  // no items
    auto failing = std::make_shared<tavlin::ImageDrawStrategy>();
    failing->SetSkin(1, 2, gdi::Size{0, 0});
    window.AddDrawItem(failing);
    window.AddDrawItem(std::make_shared<FailingItem>());
    window.UpdateFrame();
    const win::WindowImage look = Look(window.GetSafeHwnd());
    EXPECT_EQ(look.screenRect.Width(), 3);
    EXPECT_EQ(look.screenRect.Height(), 2);
    EXPECT_EQ(PixelAt(look, 1, 1), 0x80402010u);
    window.DestroyWindow();
}

TEST_F(PiercedWndTest, AnIconTextTagIsTheUnionOfIconAndText) {
    LoadSkin({{SceneNameWnd::kIconColorSkinId, 0xFF00FF00}, {SceneNameWnd::kIconMaskSkinId, 0xFFFF0000}});
    SceneNameWnd tag;
    ASSERT_TRUE(tag.CreateIconText("abcdefg"));  // 39 x 13, widened to 40 x 14, outlined 42 x 16 at (21, 2)
    tag.UpdateFrame();
    const win::WindowImage look = Look(tag.GetSafeHwnd());
    // The icon covers 20 x 20 and the text reaches x 21 + 42 = 63 and y 2 + 16 = 18, so the union
    // is 63 x 20.
    ASSERT_EQ(look.screenRect.Width(), 63);
    ASSERT_EQ(look.screenRect.Height(), 20);
    EXPECT_EQ(PixelAt(look, 0, 0), 0xFF00FF00u);
    EXPECT_EQ(PixelAt(look, 19, 19), 0xFF00FF00u);
    // Column 20 is the gap between the icon's last column, 19, and the text's first, 21.
    EXPECT_EQ(PixelAt(look, 20, 0), 0u);
    bool text = false;
    for (int32_t y = 2; y < 18; ++y)
        for (int32_t x = 21; x < 63; ++x) text = text || PixelAt(look, x, y) == 0xFFFFFFFF;
    EXPECT_TRUE(text);
    // The text box takes rows 2 to 17, so the rows above and below it stay clear.
    for (int32_t y : {0, 1, 18, 19}) EXPECT_EQ(PixelAt(look, 40, y), 0u);
    tag.DestroyWindow();
}

// A figure's name tag in a chat room, with the program's own options and skin: the name is white in a
// dark outline on every side, so that it reads over a light and a dark desktop, and its middle is the
// badge's.
TEST_F(PiercedWndTest, ANameTagIsOutlinedAndSharesItsBadgesMiddle) {
    constexpr int32_t kBadgeSide = 20;
    const std::string assets = std::string(std::getenv("TAVLIN_SOURCE_DIR")) + "/assets/";
    std::filesystem::copy_file(assets + "common/system.ini", mHome + "/common/system.ini",
                               std::filesystem::copy_options::overwrite_existing);
    // Drops the options already read, so that the copied system.ini is used from here on.
    tavlin::ConfigInstance::DestroyInstance();
    const std::string skin = "res/skin/domains/1/tavlin.urf";
    std::filesystem::create_directories(mHome + "/res/skin/domains/1");
    std::filesystem::copy_file(assets + skin, mHome + "/" + skin);
    ASSERT_TRUE(mApp.skins->LoadLocalSkinFile(skin));
    std::vector<std::unique_ptr<ui::Wnd>> panels;
    std::vector<std::unique_ptr<SceneNameWnd>> tags;
    // A light and a dark panel stand side by side, x 10 to 210 and 210 to 410, and each gets two
    // tags, at y 40 and 80: four in all.
    for (const auto& [colour, left] : {std::pair{0x00FFF5ECu, 40}, std::pair{0x00303030u, 240}}) {
        auto panel = std::make_unique<ui::Wnd>();
        const std::string panelClass = ui::AfxRegisterWndClass(0, 0, true, colour);
        ASSERT_TRUE(panel->CreateEx(0, panelClass, "", win::WS_POPUP | win::WS_VISIBLE, {left - 30, 20, left + 170, 120},
                                    nullptr, 0));
        panels.push_back(std::move(panel));
        int32_t top = 40;
        for (const char* name : {"ana", "塔维林 Tavlin"}) {
            auto tag = std::make_unique<SceneNameWnd>();
            ASSERT_TRUE(tag->CreateIconText(name));
            tag->UpdateFrame();
            tavlin::WndMethod::MoveTo(tag->GetSafeHwnd(), left, top);
            tag->ShowWindow(win::SW_SHOWNOACTIVATE);
            top += 40;
            tags.push_back(std::move(tag));
        }
    }
    for (const auto& tag : tags) {
        const win::WindowImage look = Look(tag->GetSafeHwnd());
        const int32_t width = look.screenRect.Width(), height = look.screenRect.Height();
        ASSERT_EQ(height, kBadgeSide);
        // Start values that the first text pixel replaces; a bottom still at -1 means that no text
        // was found.
        int32_t top = height, bottom = -1, bare = 0;
        for (int32_t y = 0; y < height; ++y) {
            // Starts past the badge, so only the name and its outline are measured.
            for (int32_t x = kBadgeSide; x < width; ++x) {
                if (PixelAt(look, x, y) == 0) continue;
                top = std::min(top, y);
                bottom = std::max(bottom, y);
                if (PixelAt(look, x, y) != 0xFFFFFFFF) continue;
                // Looks at the 3 x 3 block round a white pixel. A neighbour that is clear or
                // outside the window counts as bare, so 0 means that the outline closes every
                // side, corners included.
                for (int32_t dy = -1; dy <= 1; ++dy) {
                    for (int32_t dx = -1; dx <= 1; ++dx) {
                        const bool inside = x + dx >= 0 && x + dx < width && y + dy >= 0 && y + dy < height;
                        bare += !inside || PixelAt(look, x + dx, y + dy) == 0;
                    }
                }
            }
        }
        ASSERT_GE(bottom, 0);
        EXPECT_EQ(bare, 0) << "text pixels beside the desktop";
        // Both middles are doubled to stay in whole numbers: rows 2 to 17 give 2 + 17 + 1 = 20,
        // the same as the badge. A difference of 1 allows half a pixel.
        EXPECT_LE(std::abs((top + bottom + 1) - kBadgeSide), 1) << top << " " << bottom;
    }
    tavlin::test::PumpMessages();
    EXPECT_TRUE(gdi::WriteScreenPng(tavlin::test::PicturePath("name_tags.png")));
    for (const auto& tag : tags) tag->DestroyWindow();
    mApp.skins->Release();
}

TEST_F(PiercedWndTest, TheTagFloatsCentredAboveTheRoundedHeadPoint) {
    // Halves go away from zero: -2.5 gives -3, where adding 0.5 and truncating would give -2.
    EXPECT_EQ(SceneNameWnd::Round(100.5f), 101);
    EXPECT_EQ(SceneNameWnd::Round(50.4f), 50);
    EXPECT_EQ(SceneNameWnd::Round(-2.5f), -3);
    EXPECT_EQ(SceneNameWnd::Round(0.0f), 0);

    FakeSprite sprite;
    {
        // The tag ends inside this block, before the sprite, so the count below covers both
        // DestroyWindow and the destructor: one detach in all.
        SceneNameWnd tag;
        ASSERT_TRUE(tag.Create(win::SIZE{10, 10}));
        gdi::Image picture;
        picture.Create(20, 6, 32, gdi::Image::createAlphaChannel);
        tag.UpdateImage(picture);
        tag.mObserved = &sprite;
        const struct {
            dx::D3DXVECTOR2 head;
            win::POINT bottomMiddle;
        } cases[] = {{{100.5f, 50.4f}, {101, 50}}, {{-2.5f, 0.0f}, {-3, 0}}};
        for (const auto& c : cases) {
            sprite.head = c.head;
            // The tag goes to the sprite's head point even though the positions passed are 0, 0.
            // For (100.5, 50.4) the 20 x 6 window spans x 91 to 111 and y 44 to 50.
            tag.OnSceneSpriteMove({0, 0}, {0, 0});
            const win::RECT rect = tavlin::WndMethod::GetWindowRect(tag.GetSafeHwnd());
            EXPECT_EQ(rect.left + 10, c.bottomMiddle.x);
            EXPECT_EQ(rect.bottom, c.bottomMiddle.y);
        }
        tag.OnSceneSpriteShow(true);
        EXPECT_TRUE(tag.IsWindowVisible());
        EXPECT_EQ(win::GetActiveWindow(), nullptr);
        tag.OnSceneSpriteShow(false);
        EXPECT_FALSE(tag.IsWindowVisible());
        tag.DestroyWindow();
    }
    EXPECT_EQ(sprite.detaches, 1);
}

TEST_F(PiercedWndTest, OnlyActivationStatesReachTheZOrderManager) {
    tavlin::PiercedWnd pierced;
    ASSERT_TRUE(pierced.Create(win::SIZE{10, 10}));
    ui::Wnd other;
    ASSERT_TRUE(other.CreateEx(win::WS_EX_TOPMOST, "", "", win::WS_POPUP | win::WS_VISIBLE, {0, 0, 10, 10}, nullptr, 0));
    mApp.zorder->AddWnd(other.GetSafeHwnd(), "figure", 0, 1);
    mApp.zorder->AddWnd(pierced.GetSafeHwnd(), "figure", 1, 1);
    // Puts pierced on top without activating it, so that the order starts out against the managed
    // one.
    win::SetWindowPos(pierced.GetSafeHwnd(), win::HWND_TOPMOST, 0, 0, 0, 0,
                      win::SWP_NOMOVE | win::SWP_NOSIZE | win::SWP_NOACTIVATE);
    auto otherOnTop = [&] {
        // The list runs from the top of the z-order down, so the earlier entry is the higher
        // window.
        const auto order = win::GetTopLevelWindows();
        return std::find(order.begin(), order.end(), other.GetSafeHwnd()) <
               std::find(order.begin(), order.end(), pierced.GetSafeHwnd());
    };
    ASSERT_FALSE(otherOnTop());
    // The activation states are 0 to 2, so 3 must leave the order alone; WA_ACTIVE then makes the
    // manager put other back above.
    pierced.SendMessage(win::WM_ACTIVATE, 3, 0);
    EXPECT_FALSE(otherOnTop());
    pierced.SendMessage(win::WM_ACTIVATE, win::WA_ACTIVE, 0);
    EXPECT_TRUE(otherOnTop());

    pierced.DestroyWindow();
    EXPECT_FALSE(mApp.zorder->IsManaged(pierced.GetSafeHwnd()));
    other.DestroyWindow();
}

TEST_F(PiercedWndTest, ThePiercedWindowShowsTheArrowAndLetsTransparentPixelsThrough) {
    ui::Wnd below;
    ASSERT_TRUE(below.CreateEx(0, "", "", win::WS_POPUP | win::WS_VISIBLE, {0, 0, 100, 100}, nullptr, 0));
    tavlin::PiercedWnd pierced;
    ASSERT_TRUE(pierced.Create(win::SIZE{10, 10}));
    // Made outside the screen to the left, where it stays until MoveTo.
    EXPECT_EQ(pierced.GetWindowRect().left, -128);
    gdi::Image picture;
    picture.Create(20, 10, 32, gdi::Image::createAlphaChannel);
    // Only the right half is opaque. With the window at (10, 10), screen point (15, 15) falls on
    // the clear picture pixel (5, 5), and (25, 15) on the white one at (15, 5).
    for (int32_t y = 0; y < 10; ++y)
        for (int32_t x = 10; x < 20; ++x) picture.GetBitmap()->SetPixel(x, y, 0xFFFFFFFF);
    ASSERT_TRUE(pierced.PushImage(picture, 255));
    tavlin::WndMethod::MoveTo(pierced.GetSafeHwnd(), 10, 10);
    pierced.ShowWindow(win::SW_SHOWNOACTIVATE);
    EXPECT_EQ(win::WindowFromPoint({15, 15}), below.GetSafeHwnd());
    EXPECT_EQ(win::WindowFromPoint({25, 15}), pierced.GetSafeHwnd());
    win::InjectMouseMove({25, 15});
    tavlin::test::PumpMessages();
    EXPECT_EQ(win::GetCursor(), static_cast<win::HCURSOR>(tavlin::PiercedWnd::kArrowCursor));
    win::InjectMouseButton(win::MouseButton::Left, true);
    win::InjectMouseButton(win::MouseButton::Left, false);
    tavlin::test::PumpMessages();
    // A click on an opaque pixel must not activate the window.
    EXPECT_NE(win::GetActiveWindow(), pierced.GetSafeHwnd());
    pierced.DestroyWindow();
    below.DestroyWindow();
}

}  // namespace

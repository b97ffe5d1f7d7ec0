/*
 * Exercises the static window helpers against a headless display, so that moves, styles and
 * painted pixels can be read back without a screen. The fixture installs the display, registers a
 * window class whose procedure counts position messages, and afterwards destroys the windows
 * before it closes the skin library. A test that needs skins or z-order groups first builds a
 * SkinApplication, which supplies both managers, and loads one-colour pictures when their content
 * matters. Results are read from the window itself, its registered skin, its painted picture or
 * the captured log.
 */
#include "library/client/ui/WndMethod.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "library/client/ui/SkinManager.h"
#include "library/client/ui/WndZOrderManager.h"
#include "platform/skin/SkinLibrary.h"
#include "platform/ui/ControlConstants.h"
#include "platform/win/Constants.h"
#include "platform/win/Display.h"
#include "platform/win/Window.h"
#include "tests/library/common/LogCapture.h"
#include "tests/library/common/TestApplication.h"
#include "tests/support/MessagePump.h"
#include "tests/support/TempFolder.h"

namespace {
using tavlin::WndMethod;

// Global because a window procedure is a plain function pointer and cannot reach the fixture.
// SetUp clears it for each test.
int gPositionChanges = 0;

// Counted messages are still passed on, so the window otherwise behaves like a plain one.
win::LRESULT CountingProc(win::HWND hwnd, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
    if (message == win::WM_MOVE || message == win::WM_SIZE) ++gPositionChanges;
    return win::DefWindowProc(hwnd, message, wParam, lParam);
}

// Building one as a local is all a test does to give WndMethod its managers. The members are
// public so that tests can add windows and inspect the counts afterwards.
class SkinApplication : public tavlin::test::TestApplication {
public:
    tavlin::SkinManager* GetSkinManager() override { return skins.get(); }
    tavlin::WndZOrderManager* GetWndZOrderManager() override { return zorder.get(); }
    std::unique_ptr<tavlin::SkinManager> skins = std::make_unique<tavlin::SkinManager>();
    std::unique_ptr<tavlin::WndZOrderManager> zorder = std::make_unique<tavlin::WndZOrderManager>();
};

class WndMethodTest : public ::testing::Test {
protected:
    void SetUp() override {
        win::UseDisplayBackend(win::CreateHeadlessBackend(800, 600));
        win::WNDCLASS plain;
        plain.lpszClassName = "wndmethod";
        plain.lpfnWndProc = &CountingProc;
        win::RegisterClass(plain);
        gPositionChanges = 0;
    }
    void TearDown() override {
        // Windows go before ExitSkin because the library holds skin entries for window handles.
        // Child buttons disappear with their parent, so listing the top-level windows is enough.
        for (win::HWND hwnd : win::GetTopLevelWindows()) win::DestroyWindow(hwnd);
        skin::SkinLibrary::Instance().ExitSkin();
    }
    // A borderless window whose client is width x height at (10, 20).
    win::HWND Popup(int32_t width, int32_t height, win::DWORD exStyle = 0) {
        return win::CreateWindowEx(exStyle, "wndmethod", "", win::WS_POPUP | win::WS_VISIBLE, 10, 20, width, height,
                                   nullptr, 0, nullptr);
    }
    // A skin folder of one-colour pictures.
    void LoadSkin(const std::vector<std::pair<int32_t, uint32_t>>& pictures) {
        mFolder = mTemp.Dir();
        for (const auto& [id, color] : pictures) {
            gdi::Image picture;
            // The negative height asks for a top-down bitmap, as in a Windows DIB.
            picture.Create(4, -4, 32);
            for (int32_t y = 0; y < 4; ++y)
                for (int32_t x = 0; x < 4; ++x) picture.GetBitmap()->SetPixel(x, y, color);
            // The file name is the picture's skin id, so id 84 becomes 84.png.
            ASSERT_TRUE(picture.Save(mFolder + "/" + std::to_string(id) + ".png"));
        }
        ASSERT_TRUE(skin::SkinLibrary::Instance().LoadSkin(mFolder));
    }

    tavlin::test::TempFolder mTemp{"tavlin-wndmethod"};
    std::string mFolder;
};

// The target is the point plus the offset, (190 + 10, 295 + 5) = (200, 300). Kinds 0 to 3 put the
// middle of the right, left, bottom or top edge there, and kinds 4 to 7 the bottom right, top
// right, bottom left or top left corner. The odd size 101 x 51 shows the rounding: the halves are
// 50 and 25.
TEST_F(WndMethodTest, MoveAnchoredPutsEachAnchorOnTheTarget) {
    win::HWND hwnd = Popup(101, 51);
    const std::pair<int32_t, win::POINT> cases[] = {
        {0, {200 - 101, 300 - 25}}, {1, {200, 300 - 25}}, {2, {200 - 50, 300 - 51}}, {3, {200 - 50, 300}},
        {4, {200 - 101, 300 - 51}}, {5, {200 - 101, 300}}, {6, {200, 300 - 51}},     {7, {200, 300}},
    };
    for (const auto& [kind, expected] : cases) {
        WndMethod::MoveAnchored(hwnd, {190, 295}, kind, {10, 5});
        const win::RECT rect = WndMethod::GetWindowRect(hwnd);
        EXPECT_EQ(rect.left, expected.x) << kind;
        EXPECT_EQ(rect.top, expected.y) << kind;
    }
}

TEST_F(WndMethodTest, MovingToTheCurrentPlaceSendsNoPositionChange) {
    win::HWND hwnd = Popup(101, 51);
    // Creating the window may already have counted messages, so counting starts afresh here.
    gPositionChanges = 0;
    WndMethod::MoveTo(hwnd, 10, 20);
    // The target is (5 + 5, 10 + 10) = (10, 20), and kind 7 puts the top left corner there, which
    // is where Popup placed the window.
    WndMethod::MoveAnchored(hwnd, {5, 10}, 7, {5, 10});
    WndMethod::ResizeTo(hwnd, 101, 51);
    EXPECT_EQ(gPositionChanges, 0);
    WndMethod::MoveTo(hwnd, 11, 20);
    EXPECT_EQ(gPositionChanges, 1);
}

// No SkinApplication is built here, so the helpers find no managers. They must answer false or 0
// and leave the window's extended style as it was.
TEST_F(WndMethodTest, WithoutManagersTheHelpersDoNothing) {
    win::HWND hwnd = Popup(10, 10);
    EXPECT_FALSE(WndMethod::SkinWindow(hwnd, 101, 80));
    EXPECT_FALSE(WndMethod::NoSkinWindow(hwnd));
    EXPECT_EQ(WndMethod::SkinBkCreate(111), 0);
    gdi::Image image;
    image.Create(2, -2, 32);
    EXPECT_FALSE(WndMethod::SkinBkDrawToImage(111, image));
    EXPECT_EQ(WndMethod::GetSkinBackgroundColor(111), 0U);
    WndMethod::SetTopmost(hwnd, true, false);
    EXPECT_EQ(win::GetWindowLongPtr(hwnd, win::GWL_EXSTYLE) & win::WS_EX_TOPMOST, 0);
}

TEST_F(WndMethodTest, SkinsButtonsOwnerDrawnOnlyWhenTheyArePushButtons) {
    SkinApplication app;
    ui::Wnd parent;
    ASSERT_TRUE(parent.Attach(Popup(200, 100)));
    ui::Button push, check, plain, preferred;
    // The skin id is 116 here, while the plain button below passes 0 and must end up with no skin.
    ASSERT_TRUE(WndMethod::CreateButton(push, {0, 0, 50, 20}, &parent, 1, 0, 116, true, 0));
    ASSERT_TRUE(check.Create("", ui::BS_CHECKBOX, {0, 30, 50, 50}, &parent, 2));
    WndMethod::SkinButton(check.GetSafeHwnd(), 117);
    ASSERT_TRUE(preferred.Create("", ui::BS_DEFPUSHBUTTON, {60, 0, 110, 20}, &parent, 4));
    WndMethod::SkinButton(preferred.GetSafeHwnd(), 116);
    ASSERT_TRUE(WndMethod::CreateButton(plain, {0, 60, 50, 80}, &parent, 3, 0, 0, false, 0));
    // The low four bits hold the button type as one value, not as separate flags: 0x0B is
    // BS_OWNERDRAW, 0x02 BS_CHECKBOX and 0x00 BS_PUSHBUTTON. Turning a check box owner drawn would
    // therefore erase its type, so it gets its skin without a style change.
    auto kind = [](const ui::Button& b) { return win::GetWindowLongPtr(b.GetSafeHwnd(), win::GWL_STYLE) & 0x0F; };
    EXPECT_EQ(kind(push), 0x0B);
    EXPECT_EQ(kind(preferred), 0x0B) << "the default push button is drawn by its skin too";
    EXPECT_EQ(kind(check), 0x02);
    EXPECT_EQ(kind(plain), 0x00);
    auto skinned = [](const ui::Button& b) { return skin::SkinLibrary::Instance().GetWindowSkin(b.GetSafeHwnd()); };
    ASSERT_TRUE(skinned(check).has_value());
    EXPECT_EQ(skinned(check)->type, WndMethod::kButtonSkinType);
    EXPECT_FALSE(skinned(plain).has_value());
    EXPECT_TRUE(win::IsWindowVisible(push.GetSafeHwnd()));
    // Gives the popup's handle back before the wrapper ends, which leaves the window for TearDown
    // to destroy.
    parent.Detach();
}

// A window in a group stays topmost even when asked to drop it, while a window outside any group
// follows the flag both ways.
TEST_F(WndMethodTest, SetTopmostLetsTheGroupDecide) {
    SkinApplication app;
    win::HWND grouped = Popup(10, 10, win::WS_EX_TOPMOST), other = Popup(10, 10);
    app.zorder->AddWnd(grouped, "figure", 0, 0);
    WndMethod::SetTopmost(grouped, false, false);
    EXPECT_NE(win::GetWindowLongPtr(grouped, win::GWL_EXSTYLE) & win::WS_EX_TOPMOST, 0);
    WndMethod::SetTopmost(other, true, false);
    EXPECT_NE(win::GetWindowLongPtr(other, win::GWL_EXSTYLE) & win::WS_EX_TOPMOST, 0);
    WndMethod::SetTopmost(other, false, false);
    EXPECT_EQ(win::GetWindowLongPtr(other, win::GWL_EXSTYLE) & win::WS_EX_TOPMOST, 0);
}

// White under a mask whose red is 0x80 gives alpha 0x80, and each colour becomes 0xFF * 0x80 /
// 0xFF = 0x80, hence 0x80808080. The target is larger than the 4 x 4 pictures, so the loop also
// proves that it is covered completely.
TEST_F(WndMethodTest, DrawImageTakesAlphaFromTheMaskAndPremultiplies) {
    SkinApplication app;
    LoadSkin({{84, 0xFFFFFFFF}, {87, 0xFF800000}});
    gdi::Image image;
    ASSERT_TRUE(image.Create(8, -8, 32));
    ASSERT_TRUE(WndMethod::SkinBkDrawImage(84, 87, image));
    for (int32_t y = 0; y < 8; ++y)
        for (int32_t x = 0; x < 8; ++x) ASSERT_EQ(image.GetBitmap()->Pixel(x, y), 0x80808080U) << x << "," << y;
    // Drawing must not leave a reference on either the picture or its mask.
    EXPECT_EQ(app.skins->GetBkRefCount(84), 0);
    EXPECT_EQ(app.skins->GetBkRefCount(87), 0);
    EXPECT_EQ(WndMethod::GetSkinBackgroundColor(87), gdi::Rgb(0x80, 0, 0));
}

TEST_F(WndMethodTest, AButtonWhosePictureIsMissingShowsItsCaptionAndTheIdIsLoggedOnce) {
    SkinApplication app;
    // Must exist before the buttons are created, or a line logged during creation would be missed.
    tavlin::test::LogCapture log;
    LoadSkin({{116, 0xFF2040C0}});  // 117 is missing
    ui::Wnd parent;
    ASSERT_TRUE(parent.Attach(Popup(200, 100)));
    ui::Button shown, missing, again;
    ASSERT_TRUE(WndMethod::CreateButton(shown, {10, 10, 90, 34}, &parent, 1, 0, 116, true, 0));
    ASSERT_TRUE(WndMethod::CreateButton(missing, {100, 10, 180, 34}, &parent, 2, 0, 117, true, 0));
    ASSERT_TRUE(WndMethod::CreateButton(again, {100, 50, 180, 74}, &parent, 3, 0, 117, true, 0));
    missing.SetWindowText("Help");

    // Painting happens while messages are handled, so the queue is run before the picture is
    // taken. The caption is set before that and is therefore part of it.
    tavlin::test::PumpMessages();
    win::WindowImage image;
    ASSERT_TRUE(win::GetWindowImage(parent.GetSafeHwnd(), &image));
    // Dark words on a light frame, where nothing at all was drawn before.
    size_t text = 0, light = 0;
    for (int32_t y = 10; y < 34; ++y) {
        for (int32_t x = 100; x < 180; ++x) {
            // The popup is 200 pixels wide and has no border, so the button's client coordinates
            // index the picture directly. The mask drops alpha, which leaves only red above bit
            // 16.
            const uint32_t pixel = image.pixels[static_cast<size_t>(y * 200 + x)] & 0xFFFFFF;
            text += pixel == 0;
            light += (pixel & 0xFF) > 0xC0 && ((pixel >> 8) & 0xFF) > 0xC0 && (pixel >> 16) > 0xC0;
        }
    }
    EXPECT_GT(text, 10U);
    // The button covers 80 x 24 = 1920 pixels, and more than 960 of them must be light.
    EXPECT_GT(light, 80U * 24U / 2);

    EXPECT_EQ(app.skins->GetMissingIds(), std::set<int32_t>{117});
    // Two buttons ask for 117, yet only one line may name it.
    size_t lines = 0;
    for (const auto& line : log.Lines()) lines += line.text.find("skinId=117") != std::string::npos;
    EXPECT_EQ(lines, 1U);
    EXPECT_TRUE(log.Has(tavlin::LogLevel::Notice, "no skin picture skinId=117"));
    parent.Detach();
}

}  // namespace

/*
 * Checks the skin library against a small skin written to a temporary folder. A skin is loaded by
 * its .urf path or by its folder, and its pictures are files in that folder named after their ids.
 * Backgrounds are requested with kBackgroundIdOffset added to the picture id and drawn through the
 * handle that comes back. The tests also cover the limit on decoded bytes, the plain-colour
 * fallback and the skin records kept per window.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/gdi/Image.h"
#include "platform/skin/SkinLibrary.h"
#include "platform/win/Display.h"
#include "platform/win/Window.h"
#include "tests/support/TempFolder.h"

namespace skin {
namespace {

namespace fs = std::filesystem;

class SkinLibraryTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(mDir / "blue");
        // Element 111: a 2 x 1 picture, black then white.
        gdi::Image picture;
        ASSERT_TRUE(picture.Create(2, 1, 32));
        picture.GetBitmap()->SetPixel(0, 0, gdi::Bgra(0, 0, 0, 255));
        picture.GetBitmap()->SetPixel(1, 0, gdi::Bgra(255, 255, 255, 255));
        ASSERT_TRUE(picture.Save((mDir / "blue" / "111.png").string()));
        // The .urf file holds only the word "skin"; the pictures come from the folder beside it
        // with the same base name.
        std::ofstream((mDir / "blue.urf").string()) << "skin";
    }

    // Declaration order matters: mDir is initialised from mTemp, and the library, declared last,
    // is destroyed before the temporary folder.
    tavlin::test::TempFolder mTemp{"skin_test"};
    fs::path mDir = mTemp.Path();
    SkinLibrary mLibrary;
};

TEST_F(SkinLibraryTest, PictureByIdIsStretchedOverTheRectangle) {
    ASSERT_TRUE(mLibrary.LoadSkin((mDir / "blue.urf").string()));
    EXPECT_EQ(mLibrary.Folder(), (mDir / "blue").string());
    const int32_t handle = mLibrary.CreateBackground(111 + kBackgroundIdOffset);
    ASSERT_NE(handle, 0);
    gdi::Dc dc(gdi::Bitmap::Create(6, 2, true));
    // The 2 x 1 picture is doubled both ways into this 4 x 2 area: columns 1 and 2 become black, 3
    // and 4 white. Columns 0 and 5 lie outside and stay 0.
    const gdi::Rect rect{1, 0, 5, 2};
    ASSERT_TRUE(mLibrary.DrawBackground(handle, dc, &rect));
    const auto& bm = *dc.GetBitmap();
    EXPECT_EQ(bm.Pixel(0, 0), 0u);
    EXPECT_EQ(bm.Pixel(1, 1), gdi::Bgra(0, 0, 0, 255));
    EXPECT_EQ(bm.Pixel(4, 1), gdi::Bgra(255, 255, 255, 255));
    EXPECT_EQ(bm.Pixel(5, 0), 0u);
    EXPECT_EQ(dc.GetStretchBltMode(), gdi::BLACKONWHITE);  // the caller's mode is restored
    EXPECT_FALSE(mLibrary.DrawBackground(handle, dc, nullptr));
}

TEST_F(SkinLibraryTest, PicturesPastTheBudgetAreMissingPictures) {
    // Elements 120 (100 x 100) and 121 (300 x 300): 40,000 and 360,000 bytes decoded.
    for (const auto& [id, side] : {std::pair{120, 100}, std::pair{121, 300}}) {
        gdi::Image picture;
        ASSERT_TRUE(picture.Create(side, side, 32));
        ASSERT_TRUE(picture.Save((mDir / "blue" / (std::to_string(id) + ".png")).string()));
    }
    ASSERT_TRUE(mLibrary.LoadSkin((mDir / "blue").string()));
    // Picture 121 alone is larger than this budget, so it is refused whatever else is held, and
    // the refusal must leave the byte count at picture 120's 40,000.
    mLibrary.SetPictureBudget(200000);
    ASSERT_TRUE(mLibrary.ControlPicture(120));
    EXPECT_TRUE(mLibrary.ControlPicture(120) == mLibrary.ControlPicture(120));  // decoded once
    EXPECT_EQ(mLibrary.PictureBytes(), 40000u);
    EXPECT_FALSE(mLibrary.ControlPicture(121));
    EXPECT_EQ(mLibrary.PictureBytes(), 40000u);
    // As a background it is the plain colour.
    mLibrary.SetPlainColor(gdi::Rgb(1, 2, 3));
    const int32_t handle = mLibrary.CreateBackground(121 + kBackgroundIdOffset);
    gdi::Dc dc(gdi::Bitmap::Create(3, 3, false));
    const gdi::Rect all{0, 0, 3, 3};
    ASSERT_TRUE(mLibrary.DrawBackground(handle, dc, &all));
    EXPECT_EQ(dc.GetBitmap()->Pixel(1, 1), gdi::Bgra(3, 2, 1, 255));
    // A new skin starts a new count.
    mLibrary.SetPictureBudget(SkinLibrary::kDefaultPictureBudget);
    // Loading again must clear both the byte count and the earlier refusal of 121, which fits the
    // default budget.
    ASSERT_TRUE(mLibrary.LoadSkin((mDir / "blue").string()));
    EXPECT_EQ(mLibrary.PictureBytes(), 0u);
    EXPECT_TRUE(mLibrary.ControlPicture(121));
}

TEST_F(SkinLibraryTest, MissingPictureIsAPlainColourAndHandlesAreDistinct) {
    mLibrary.SetPlainColor(gdi::Rgb(1, 2, 3));
    // There is no picture 999, yet a handle is still given and draws the plain colour. Asking
    // twice for one id gives two handles, so releasing one leaves the other in place.
    const int32_t a = mLibrary.CreateBackground(999 + kBackgroundIdOffset);
    const int32_t b = mLibrary.CreateBackground(999 + kBackgroundIdOffset);
    ASSERT_NE(a, 0);
    EXPECT_NE(a, b);
    gdi::Dc dc(gdi::Bitmap::Create(3, 3, false));
    const gdi::Rect all{0, 0, 3, 3};
    ASSERT_TRUE(mLibrary.DrawBackground(a, dc, &all));
    EXPECT_EQ(dc.GetBitmap()->Pixel(2, 2), gdi::Bgra(3, 2, 1, 255));
    // An id without the offset is not accepted as a background, and 0 means no handle.
    EXPECT_EQ(mLibrary.CreateBackground(5), 0);
    mLibrary.ReleaseBackground(a);
    EXPECT_FALSE(mLibrary.DrawBackground(a, dc, &all));
    // Only b is left after a is released; ExitSkin below then drops it too.
    EXPECT_EQ(mLibrary.BackgroundCount(), 1u);
    EXPECT_FALSE(mLibrary.LoadSkin((mDir / "none.urf").string()));
    mLibrary.ExitSkin();
    EXPECT_EQ(mLibrary.BackgroundCount(), 0u);
}

TEST_F(SkinLibraryTest, WindowSkinsAreRecordedPerWindow) {
    win::UseDisplayBackend(win::CreateHeadlessBackend(100, 100));
    win::WNDCLASS plain;
    plain.lpszClassName = "skin_plain";
    plain.lpfnWndProc = &win::DefWindowProc;
    win::RegisterClass(plain);
    win::HWND hwnd = win::CreateWindowEx(0, "skin_plain", "", win::WS_POPUP, 0, 0, 10, 10, nullptr, 0, nullptr);
    ASSERT_TRUE(hwnd);
    EXPECT_FALSE(mLibrary.GetWindowSkin(hwnd));
    EXPECT_TRUE(mLibrary.SetWindowSkin(hwnd, 101, 80, 1));
    // The button skin goes into the record SetWindowSkin made, leaving its type 101 and id 80
    // unchanged.
    EXPECT_TRUE(mLibrary.SetFrameButtonSkin(hwnd, 227, 12, 0));
    auto skin = mLibrary.GetWindowSkin(hwnd);
    ASSERT_TRUE(skin);
    EXPECT_EQ(skin->type, 101);
    EXPECT_EQ(skin->id, 80);
    EXPECT_EQ(skin->frameButtonId, 12);
    EXPECT_TRUE(mLibrary.RemoveWindowSkin(hwnd));
    // Removal keeps a record marked as excluded, which differs from a window that never had a
    // skin, where the lookup comes back empty.
    EXPECT_TRUE(mLibrary.GetWindowSkin(hwnd)->excluded);
    EXPECT_FALSE(mLibrary.SetWindowSkin(nullptr, 101, 80, 1));
    win::DestroyWindow(hwnd);
}

}  // namespace
}  // namespace skin

/*
 * Checks a render target whose picture is shown by a layered window: what reaches the desktop,
 * which frames are pushed and which are skipped, and when the window counts as out of sight. Most
 * frames are drawn through one helper, which takes a render item through its steps from the start
 * of the frame to the push. What arrived is read from the composed screen. The derived fixtures
 * pass in a display of their own, one to count what reaches it and one to change its size under a
 * live window.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "library/client/render/PiercedWrapper.h"
#include "library/client/render/RenderItem.h"
#include "library/common/ClientOptions.h"
#include "library/common/IniConfig.h"
#include "platform/gdi/Bitmap.h"
#include "platform/win/Display.h"
#include "tests/library/client/render/RenderTestSupport.h"

namespace tavlin::test {
namespace {

constexpr SIZE kScreen{400, 300};

class PiercedWrapperTest : public ::testing::Test {
protected:
    explicit PiercedWrapperTest(std::unique_ptr<win::DisplayBackend> screen = nullptr) : mApp(kScreen, std::move(screen)) {}
    void SetUp() override {
        ASSERT_TRUE(mEngine.CreateDevice());
        SetPiercedWndCreator([this](SIZE size) { return std::make_unique<LayeredWindow>(size, mApp.mainWindow); });
    }
    void TearDown() override { SetPiercedWndCreator(nullptr); }

    // One frame with an opaque green square over the middle of the doubled (or single) picture.
    bool DrawSquareFrame(RenderWrapper& wrapper, uint32_t colour = 0xFF20C040) {
        // The order of the steps matters: the square is drawn between the two multisample calls,
        // MultiSampleToNormalSample then brings the picture to the window's size, and PresentEnd
        // pushes it and tells whether that succeeded.
        RenderHelper helper;
        helper.wrapper = &wrapper;
        DirectRenderItem item;
        item.mHelper = &helper;
        item.OneFrameBegin();
        item.MultiSampleRenderBegin();
        struct Vertex {
            float x, y, z, rhw;
            uint32_t colour;
        };
        const float scale = wrapper.IsMultiSample() ? 2.0f : 1.0f;
        // With multisampling the square runs from 40 to 88 in a picture twice the size and comes
        // out at 20 to 44; without it, it is drawn there directly.
        const float a = 20 * scale, b = 44 * scale;
        const Vertex quad[4] = {{a, a, 0.5f, 1, colour}, {b, a, 0.5f, 1, colour}, {b, b, 0.5f, 1, colour},
                                {a, b, 0.5f, 1, colour}};
        d3d::IDirect3DDevice9* device = mEngine.Device();
        device->SetRenderState(d3d::D3DRS_LIGHTING, d3d::FALSE);
        device->SetTexture(0, nullptr);
        // XYZRHW vertices are already in target pixels, so no matrix affects the square, and with
        // no texture set its colour is that of the vertices.
        device->SetFVF(d3d::D3DFVF_XYZRHW | d3d::D3DFVF_DIFFUSE);
        device->DrawPrimitiveUP(d3d::D3DPT_TRIANGLEFAN, 2, quad, sizeof(Vertex));
        item.MultiSampleRenderEnd();
        item.MultiSampleToNormalSample();
        item.PresentBegin();
        // Kept until after OneFrameEnd, so that the frame is closed even when the push fails.
        const bool presented = item.PresentEnd();
        item.OneFrameEnd();
        return presented;
    }
    static uint32_t At(const std::vector<uint32_t>& screen, int x, int y) { return screen[y * kScreen.cx + x]; }

    ScriptGuard mScript;
    SystemIni mIni{"[DebugOption]\nIsMultiSample=1\n"};
    LogCapture mLog{LogLevel::Error};
    RenderApplication mApp;
    RenderEngine& mEngine = *mApp.engine;
};

TEST_F(PiercedWrapperTest, OnlyTheFigureCoversTheDesktopWhateverTheClearColourAndMultisampling) {
    for (const char* multiSample : {"1", "0"}) {
        gSysCfg->SetString("DebugOption", "IsMultiSample", multiSample);
        PiercedWrapper target(64, 64);
        ASSERT_TRUE(target.GetHwnd());
        EXPECT_TRUE(win::IsWindowVisible(target.GetHwnd()));
        for (D3DCOLOR clear : {D3DCOLOR{0x000000}, D3DCOLOR{0x0000FF}, D3DCOLOR{0xFFFFFF}}) {
            target.SetClearColor(clear);
            target.mUpdateTopLeft = {100, 50};
            EXPECT_TRUE(DrawSquareFrame(target)) << multiSample;
            const std::vector<uint32_t> screen = win::ComposeScreen(kScreen);
            // With the window at (100, 50), (132, 82) is its pixel (32, 32), inside the square.
            // The three points below are its pixels (1, 1), (63, 63) and (10, 50), outside the
            // square, where the black desktop has to show instead of the clear colour.
            EXPECT_EQ(At(screen, 132, 82) & 0xFFFFFF, 0x20C040u) << multiSample << " " << clear;
            for (auto [x, y] : {std::pair{101, 51}, std::pair{163, 113}, std::pair{110, 100}}) {
                EXPECT_EQ(At(screen, x, y), 0xFF000000u) << multiSample << " " << clear << " " << x << "," << y;
            }
        }
    }
}

TEST_F(PiercedWrapperTest, MovingTheTopLeftMovesTheWindowAtTheNextPresent) {
    PiercedWrapper target(64, 64);
    target.mUpdateTopLeft = {10, 20};
    DrawSquareFrame(target);
    target.mUpdateTopLeft = {200, 150};
    // The new position is only stored so far, so the window still stands at the old one. The next
    // frame applies it together with the new size: 200 + 80 = 280 and 150 + 70 = 220.
    win::RECT rect;
    win::GetWindowRect(target.GetHwnd(), &rect);
    EXPECT_EQ((win::POINT{10, 20}), (win::POINT{rect.left, rect.top}));
    target.SetSize({80, 70});
    DrawSquareFrame(target);
    win::GetWindowRect(target.GetHwnd(), &rect);
    EXPECT_EQ((win::RECT{200, 150, 280, 220}), rect);
}

// The headless screen, counting the pictures pushed to the screen and the windows' moves.
class CountingScreen : public win::DisplayBackend {
public:
    explicit CountingScreen(int* presents) : mPresents(presents) {}
    std::string Name() const override { return "headless"; }
    SIZE ScreenSize() const override { return kScreen; }
    void Present(win::HWND, const RECT&) override { ++*mPresents; }
    void WindowChanged(win::HWND) override { ++*mPresents; }

private:
    int* mPresents;
};

class PiercedPushTest : public PiercedWrapperTest {
protected:
    PiercedPushTest() : PiercedWrapperTest(std::make_unique<CountingScreen>(&sPresents)) {}
    // Static, so it exists before the base constructor hands the display to the application. It is
    // not reset between tests, so only differences count.
    static inline int sPresents = 0;
};

TEST_F(PiercedPushTest, AFrameIsPushedOnlyWhenItsPictureOrPlaceChanged) {
    PiercedWrapper target(64, 64);
    target.mUpdateTopLeft = {10, 20};
    ASSERT_TRUE(DrawSquareFrame(target));
    int pushes = sPresents;
    EXPECT_GT(pushes, 0);
    EXPECT_TRUE(DrawSquareFrame(target));
    EXPECT_EQ(sPresents, pushes);  // the same picture in the same place

    // The picture is the same as before, so comparing pixels alone would wrongly skip this frame.
    target.mUpdateTopLeft = {30, 20};
    EXPECT_TRUE(DrawSquareFrame(target));
    EXPECT_GT(sPresents, pushes);
    pushes = sPresents;
    win::RECT rect;
    win::GetWindowRect(target.GetHwnd(), &rect);
    EXPECT_EQ(30, rect.left);

    EXPECT_TRUE(DrawSquareFrame(target, 0xFF3050E0));
    EXPECT_GT(sPresents, pushes);
    EXPECT_EQ(At(win::ComposeScreen(kScreen), 62, 52) & 0xFFFFFF, 0x3050E0u);
    pushes = sPresents;
    EXPECT_TRUE(DrawSquareFrame(target, 0xFF3050E0));
    EXPECT_EQ(sPresents, pushes);
}

class PiercedSightTest : public PiercedWrapperTest {
protected:
    // The comma expression restores the full size first, since sScreen is static and an earlier
    // test may have left it smaller.
    PiercedSightTest()
        : PiercedWrapperTest((sScreen = kScreen, std::make_unique<ResizableScreen>(&sScreen))) {}
    // The square's pixels within the screen as it is now.
    static int SquarePixels() {
        // The composed image keeps the full 400 x 300 whatever sScreen says, and At counts on rows
        // of 400, so sScreen must not grow beyond kScreen.
        const std::vector<uint32_t> screen = win::ComposeScreen(kScreen);
        int count = 0;
        for (int y = 0; y < sScreen.cy; ++y)
            for (int x = 0; x < sScreen.cx; ++x) count += (At(screen, x, y) & 0xFFFFFF) == 0x20C040u;
        return count;
    }
    // An opaque window over the rectangle, shown without activation.
    static win::HWND Cover(const RECT& rect, DWORD exStyle = win::WS_EX_TOPMOST) {
        const win::HWND window =
            win::CreateWindowEx(exStyle, "render_test_window", "cover", win::WS_POPUP, rect.left, rect.top,
                                rect.right - rect.left, rect.bottom - rect.top, nullptr, 0, nullptr);
        win::ShowWindow(window, win::SW_SHOWNOACTIVATE);
        return window;
    }
    static inline SIZE sScreen = kScreen;
};

TEST_F(PiercedSightTest, AWindowOffTheScreenIsMovedThereAndItsFramesComeBackWhole) {
    PiercedWrapper target(64, 64);
    target.mUpdateTopLeft = {250, 150};
    ASSERT_FALSE(target.OutOfSight());
    ASSERT_TRUE(DrawSquareFrame(target));
    const int square = SquarePixels();
    // The square is 24 x 24, 576 pixels; the lower bound of 400 leaves room for edge pixels of
    // another colour.
    ASSERT_GT(square, 20 * 20);

    sScreen = {240, 160};  // the window now lies beyond the screen's corner
    EXPECT_TRUE(target.OutOfSight());
    // Columns run from 0 to 239, so 240 is the first one off the screen. OutOfSight itself moves
    // the window there, as no frame is drawn before the rectangle is read.
    target.mUpdateTopLeft = {240, 20};
    EXPECT_TRUE(target.OutOfSight());
    win::RECT rect{};
    win::GetWindowRect(target.GetHwnd(), &rect);
    EXPECT_EQ((win::RECT{240, 20, 304, 84}), rect);
    EXPECT_EQ(0, SquarePixels());  // nothing left behind on the screen
    target.mUpdateTopLeft = {239, 20};
    EXPECT_FALSE(target.OutOfSight());  // one column on the screen

    // Smaller frames to come: the window still shows its present picture at its present size.
    target.SetSize({16, 16});
    // The window is still 64 wide, so at -40 it reaches to 24; judged by the new size of 16 it
    // would already be gone. At -64 its right edge is at 0 and nothing remains.
    target.mUpdateTopLeft = {-40, 20};
    EXPECT_FALSE(target.OutOfSight());
    target.mUpdateTopLeft = {-64, 20};
    EXPECT_TRUE(target.OutOfSight());

    // Back on the screen, the same picture at the old place is pushed again.
    sScreen = kScreen;
    target.SetSize({64, 64});
    target.mUpdateTopLeft = {250, 150};
    EXPECT_FALSE(target.OutOfSight());
    ASSERT_TRUE(DrawSquareFrame(target));
    win::GetWindowRect(target.GetHwnd(), &rect);
    EXPECT_EQ((win::RECT{250, 150, 314, 214}), rect);
    EXPECT_EQ(square, SquarePixels());
    EXPECT_EQ(At(win::ComposeScreen(kScreen), 282, 182) & 0xFFFFFF, 0x20C040u);
}

TEST_F(PiercedSightTest, AWindowUnderOpaqueWindowsAboveItIsOutOfSight) {
    PiercedWrapper target(64, 64);
    // The target covers x from 100 to 164 and y from 50 to 114, the ends not included.
    target.mUpdateTopLeft = {100, 50};
    ASSERT_TRUE(DrawSquareFrame(target));
    // A normal window: the target, topmost, is above it.
    const win::HWND below = Cover({90, 40, 180, 130}, 0);
    EXPECT_FALSE(target.OutOfSight());
    const win::HWND left = Cover({90, 40, 140, 130});
    EXPECT_FALSE(target.OutOfSight());
    const win::HWND see = Cover({139, 40, 180, 130}, win::WS_EX_TOPMOST | win::WS_EX_LAYERED);
    EXPECT_FALSE(target.OutOfSight());  // a layered window may let it through
    // left hides x up to 140 and right hides the rest, so neither covers the target alone: the
    // opaque windows have to be judged together. see would have closed the gap already, if layered
    // windows counted.
    const win::HWND right = Cover({140, 40, 180, 130});
    EXPECT_TRUE(target.OutOfSight());
    EXPECT_EQ(0, SquarePixels());
    win::ShowWindow(right, win::SW_HIDE);
    EXPECT_FALSE(target.OutOfSight());
    win::ShowWindow(right, win::SW_SHOWNOACTIVATE);
    // Raised over them, the target is in sight again.
    win::SetWindowPos(target.GetHwnd(), win::HWND_TOPMOST, 0, 0, 0, 0,
                      win::SWP_NOSIZE | win::SWP_NOMOVE | win::SWP_NOACTIVATE);
    EXPECT_FALSE(target.OutOfSight());
    for (win::HWND window : {below, left, see, right}) win::DestroyWindow(window);
}

TEST_F(PiercedWrapperTest, WithoutAWindowThePushFails) {
    SetPiercedWndCreator(nullptr);
    PiercedWrapper target(64, 64);
    EXPECT_EQ(nullptr, target.GetHwnd());
    EXPECT_FALSE(target.HasPiercedWnd());
    EXPECT_FALSE(DrawSquareFrame(target));
    EXPECT_TRUE(mLog.Has(LogLevel::Error, "create error"));
}

TEST_F(PiercedWrapperTest, SecondPushFormShowsABitmapRectangle) {
    PiercedWrapper target(32, 32);
    gdi::BitmapPtr bitmap = gdi::Bitmap::Create(64, 64, true);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) bitmap->SetPixel(x, y, x >= 16 && x < 48 && y >= 16 && y < 48 ? 0xFF3050E0 : 0xFFFF0000);
    target.mUpdateTopLeft = {300, 200};
    // The rectangle leaves out its right and bottom ends, so it takes just the inner 32 x 32
    // square. Bitmap pixel (16, 16) lands at (300, 200) and (47, 47) at (331, 231); a wrong offset
    // would show the red border.
    ASSERT_TRUE(target.PresenceToWnd(nullptr, bitmap, RECT{16, 16, 48, 48}));
    const std::vector<uint32_t> screen = win::ComposeScreen(kScreen);
    EXPECT_EQ(At(screen, 300, 200), 0xFF3050E0u);
    EXPECT_EQ(At(screen, 331, 231), 0xFF3050E0u);
    EXPECT_EQ(At(screen, 332, 232), 0xFF000000u);
}

TEST_F(PiercedWrapperTest, FactoryKindZeroMakesTheLayeredTargetOfTheOptionSize) {
    // Zero sizes take the option's 128 x 128. The factory returns a bare pointer that the caller
    // has to own.
    std::unique_ptr<RenderWrapper> made(mEngine.CreateWrapper(RenderTargetKind::Pierced, 0, 0));
    auto* target = dynamic_cast<PiercedWrapper*>(made.get());
    ASSERT_NE(nullptr, target);
    EXPECT_EQ((SIZE{128, 128}), *target->GetSize());
    EXPECT_TRUE(target->GetHwnd());
}

}  // namespace
}  // namespace tavlin::test

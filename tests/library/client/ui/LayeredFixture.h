/*
 * Gives layered window tests a repeatable world in which time, mouse, options and skin pictures
 * are all under the test's control. A test writes options or loads generated pictures, creates its
 * windows, then moves the clock or the mouse and inspects the resulting pixels. The time and input
 * helpers pump messages before returning, so the effects can be checked straight away. The
 * display, time source, cursor hook, skin and configuration are shared beyond the fixture.
 */
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "library/client/net/TvThreadManager.h"
#include "library/client/ui/SkinManager.h"
#include "library/client/ui/WndZOrderManager.h"
#include "library/common/ConfigInstance.h"
#include "library/common/Helper.h"
#include "platform/gdi/Image.h"
#include "platform/skin/SkinLibrary.h"
#include "platform/win/Display.h"
#include "platform/win/Window.h"
#include "tests/library/common/TestApplication.h"
#include "tests/support/MessagePump.h"
#include "tests/support/TempFolder.h"

namespace tavlin::test {

// The managers the layered windows reach through the Helper.
class LayeredApplication : public TestApplication {
public:
    SkinManager* GetSkinManager() override { return skins.get(); }
    WndZOrderManager* GetWndZOrderManager() override { return zorder.get(); }
    // Not owned, and null until a test points transfers at its own manager.
    TvThreadManager* GetThreadManager() override { return transfers; }
    TvThreadManager* transfers = nullptr;
    std::unique_ptr<SkinManager> skins = std::make_unique<SkinManager>();
    std::unique_ptr<WndZOrderManager> zorder = std::make_unique<WndZOrderManager>();
};

// Headless screen, a private program folder with its "common/system.ini", a skin of plain
// pictures, a test clock and cursors whose handle is their resource id.
class LayeredFixture : public ::testing::Test {
protected:
    void SetUp() override {
        win::UseDisplayBackend(win::CreateHeadlessBackend(800, 600));
        // The lambda reads mNow through this, so TearDown must replace the source before the
        // fixture goes away.
        win::SetTimeSource([this] { return mNow; });
        mHome = mTemp.Dir();
        std::filesystem::create_directories(mHome + "/common");
        std::filesystem::create_directories(mHome + "/skin");
        WriteOptions("");
        Helper::Hooks().cursor = [](uint32_t id) { return static_cast<win::HCURSOR>(id); };
    }
    void TearDown() override {
        // Releases a button that a test may have left pressed.
        win::InjectMouseButton(win::MouseButton::Left, false);
        // Windows go first, while the skin, configuration and clock their handlers may use are
        // still there; the pump then clears what is left in the queue.
        for (win::HWND hwnd : win::GetTopLevelWindows()) win::DestroyWindow(hwnd);
        PumpMessages();
        Helper::Hooks().cursor = nullptr;
        skin::SkinLibrary::Instance().ExitSkin();
        ::unsetenv("TAVLIN_HOME");
        ConfigInstance::DestroyInstance();
        win::SetTimeSource({});
    }
    void WriteOptions(const std::string& debugOptions) {
        // Each call replaces the whole file. The stream is a temporary, so the file is flushed and
        // closed by the end of this statement.
        std::ofstream(mHome + "/common/system.ini") << "[DebugOption]\n" << debugOptions;
        ::setenv("TAVLIN_HOME", mHome.c_str(), 1);
        // Drops the current instance so that the next use starts from the new file.
        ConfigInstance::DestroyInstance();
    }
    // Skin elements of one colour each (0xAARRGGBB as saved), `side` pixels square unless given.
    void LoadSkin(const std::vector<std::pair<int32_t, uint32_t>>& pictures, int32_t side = 4) {
        for (const auto& [id, color] : pictures) {
            gdi::Image picture;
            // A negative height is the GDI way to ask for rows from top to bottom.
            picture.Create(side, -side, 32);
            for (int32_t y = 0; y < side; ++y)
                for (int32_t x = 0; x < side; ++x) picture.GetBitmap()->SetPixel(x, y, color);
            // The file name carries the element id, so id 7 is saved as 7.png. All pictures must
            // be on disk before the folder is loaded below.
            ASSERT_TRUE(picture.Save(mHome + "/skin/" + std::to_string(id) + ".png"));
        }
        ASSERT_TRUE(skin::SkinLibrary::Instance().LoadSkin(mHome + "/skin"));
    }
    void Advance(win::DWORD milliseconds) {
        // Pumps once at the current time and again after every millisecond, so timers come due in
        // order instead of all at the end. Advance(3) pumps four times and takes 1000 to 1003;
        // Advance(0) only pumps.
        for (win::DWORD step = 0; step <= milliseconds; ++step) {
            if (step) ++mNow;
            PumpMessages();
        }
    }
    void MouseTo(win::POINT point) {
        win::InjectMouseMove(point);
        PumpMessages();
    }
    void Button(bool down) {
        win::InjectMouseButton(win::MouseButton::Left, down);
        PumpMessages();
    }
    // The window as it looks (premultiplied, constant alpha applied).
    static win::WindowImage Look(win::HWND hwnd) {
        win::WindowImage image;
        win::GetWindowImage(hwnd, &image);
        return image;
    }
    static uint32_t PixelAt(const win::WindowImage& image, int32_t x, int32_t y) {
        // Coordinates count from the image's top left corner and must lie inside it. Rows follow
        // one another: in an image 4 wide, x 1 and y 2 give index 9.
        return image.pixels[static_cast<size_t>(y) * image.screenRect.Width() + x];
    }

    LayeredApplication mApp;
    // The folder lives as long as the fixture, so the paths built from mHome hold for the whole
    // test.
    TempFolder mTemp{"tavlin-layered"};
    std::string mHome;
    win::DWORD mNow = 1000;
};

}  // namespace tavlin::test

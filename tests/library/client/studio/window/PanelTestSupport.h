#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "library/client/net/TvThreadManager.h"
#include "library/client/resource/ResourceManager.h"
#include "library/client/ui/DialogManager.h"
#include "library/client/ui/SkinArchive.h"
#include "library/client/ui/SkinManager.h"
#include "library/common/ConfigInstance.h"
#include "library/common/UserInfo.h"
#include "platform/gdi/ScreenShot.h"
#include "platform/gdi/WindowDc.h"
#include "platform/skin/SkinLibrary.h"
#include "platform/ui/Wnd.h"
#include "platform/win/Constants.h"
#include "platform/win/Display.h"
#include "tests/library/client/net/LinkTestSupport.h"
#include "tests/library/client/session/SessionTestSupport.h"
#include "tests/library/client/ui/PageTestSupport.h"
#include "tests/support/Pictures.h"
#include "tests/support/TempFolder.h"

namespace tavlin::test {

// The session's modules with the transfers and the skins the panels use, when a test sets them.
class PanelApplication : public SessionApplication {
public:
    TvThreadManager* GetThreadManager() override { return transfers; }
    SkinManager* GetSkinManager() override { return skins; }
    ResourceManager* GetResourceManager() override { return resources; }
    TvThreadManager* transfers = nullptr;
    SkinManager* skins = nullptr;
    ResourceManager* resources = nullptr;
};

// The session fixture (headless display, the program's Chinese strings) with a signed-in member of
// 100 points, a log of the user-interface and logic channels with a callback that sees each of
// their events during its delivery, a shown top-level window at (100, 100) to hold the panel under
// test, and a program folder whose system store a test may fill.
class PanelFixture : public SessionTest<PanelApplication> {
protected:
    void SetUp() override {
        SessionTest::SetUp();
        UserInfo& user = UserInfo::GetInstance();
        user.mAccountName = "ann";
        user.mAccountId = 1000;
        user.mSessionId = "s1";
        user.mTokens = 100;
        mHome = mTemp.Path();
        std::filesystem::create_directories(mHome + "common");
        ::setenv("TAVLIN_HOME", mHome.c_str(), 1);
        ConfigInstance::DestroyInstance();
        win::SetTimeSource([this] { return mNow; });
        ASSERT_TRUE(mHost.CreateEx(0, "", "panels", win::WS_POPUP | win::WS_VISIBLE, {100, 100, 900, 700}, nullptr, 0));
    }
    void TearDown() override {
        win::InjectMouseButton(win::MouseButton::Left, false);
        win::InjectMouseButton(win::MouseButton::Right, false);
        PumpMessages();
        if (mHost.GetSafeHwnd()) mHost.DestroyWindow();
        win::SetTimeSource({});
        mApp.skins = nullptr;
        ::unsetenv("TAVLIN_HOME");
        ConfigInstance::DestroyInstance();
        DialogManager::GetInstance().DestroyAllDialogs();
        SessionTest::TearDown();
    }
    int Count(int32_t channel, int32_t code) const { return mEvents.Count(channel, code); }
    // Writes the program's system store; read by what is constructed afterwards.
    void WriteSystemStore(const std::string& text) {
        std::ofstream(mHome + "common/system.ini") << text;
        ConfigInstance::DestroyInstance();
    }
    static void MoveTo(win::POINT screen) {
        win::InjectMouseMove(screen);
        PumpMessages();
    }
    // A press comes a second after the last one, so that two are never a double click.
    void Button(win::MouseButton button, bool down) {
        if (down) mNow += 1000;
        win::InjectMouseButton(button, down);
        PumpMessages();
    }
    void Click(win::POINT screen, win::MouseButton button = win::MouseButton::Left) {
        MoveTo(screen);
        Button(button, true);
        Button(button, false);
    }

    EventLog mEvents{mApp.dispatcher, {EventType::Logic, EventType::UserInterface}};
    std::function<void(Event*)> mOnEvent;
    EventProbe mUiProbe{mApp.dispatcher, EventType::UserInterface, [this](Event* e) { if (mOnEvent) mOnEvent(e); }};
    EventProbe mLogicProbe{mApp.dispatcher, EventType::Logic, [this](Event* e) { if (mOnEvent) mOnEvent(e); }};
    // A file name in the folder TAVLIN_PICTURE_DIR names, else in the program folder.
    std::string PicturePath(const std::string& name) const { return test::PicturePath(name, mHome); }

    // The sample skin in force, for pictures a member would look at.
    void UseSampleSkin() {
        static const TempFolder temp("tavlin-panel-skin");
        static const std::string folder = [] {
            const char* sources = std::getenv("TAVLIN_SOURCE_DIR");
            const std::string made = temp.File("skin");
            std::string error;
            const bool unpacked =
                sources && UnpackSkinArchive(std::string(sources) + "/assets/res/skin/domains/1/tavlin.urf", made, error);
            return unpacked ? made : std::string();
        }();
        ASSERT_FALSE(folder.empty());
        ASSERT_TRUE(skin::SkinLibrary::Instance().LoadSkin(folder));
        gdi::InstallWindowDcHooks();
        mApp.skins = &mSkins;
    }
    // The host window as it shows, written as a PNG file (see PicturePath).
    void WriteHostPng(const std::string& name) {
        PumpMessages();
        win::WindowImage image;
        ASSERT_TRUE(win::GetWindowImage(mHost.GetSafeHwnd(), &image));
        const std::string path = PicturePath(name);
        EXPECT_TRUE(gdi::WritePixelsPng(path, image.pixels, {image.screenRect.Width(), image.screenRect.Height()}))
            << path;
    }

    SkinManager mSkins;
    win::DWORD mNow = 100000;  // the window system's clock
    ui::Wnd mHost;
    TempFolder mTemp{"tavlin-panel"};
    std::string mHome;
};

}  // namespace tavlin::test

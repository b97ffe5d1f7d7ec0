/*
 * Gives bubble tests a running client without a real screen: an application object that hands out
 * the skin, z-order, random and bubble modules, and a gtest fixture that prepares and clears the
 * process-wide state around them. SetUp makes the bubble pool last, once skins and z-order are
 * ready, and TearDown gives it up first. Tests then move time with TickUntil, which advances the
 * clock and pumps window messages together.
 */
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "library/client/chat/BubbbleWndManager.h"
#include "library/client/chat/BubbleFrameWnd.h"
#include "library/client/ui/SkinManager.h"
#include "library/client/ui/WndZOrderManager.h"
#include "library/common/ConfigInstance.h"
#include "library/common/Helper.h"
#include "library/common/HelperHooks.h"
#include "library/common/Random.h"
#include "library/common/RedirectUrl.h"
#include "platform/skin/SkinLibrary.h"
#include "platform/ui/StringTable.h"
#include "platform/win/Constants.h"
#include "platform/win/Display.h"
#include "platform/win/Window.h"
#include "tavlin_client/resources/ProgramResources.h"
#include "tests/library/common/LogCapture.h"
#include "tests/library/common/TestApplication.h"
#include "tests/support/MessagePump.h"
#include "tests/support/TempFolder.h"

namespace tavlin::test {

// The modules the bubbles reach through the Helper; the bubble manager is made by the fixture.
class BubbleApplication : public TestApplication {
public:
    SkinManager* GetSkinManager() override { return &skins; }
    WndZOrderManager* GetWndZOrderManager() override { return &zorder; }
    BubbbleWndManager* GetBubbleWndManager() override { return bubbles.get(); }
    Random* GetRandom() override { return &random; }

    SkinManager skins;
    WndZOrderManager zorder;
    // The fixed seed makes draws repeatable; the colour test builds its own Random(7) and expects
    // the same first draw.
    Random random{7};
    // Null before SetUp has made it and after TearDown has reset it, so GetBubbleWndManager gives
    // no pool outside that span.
    std::unique_ptr<BubbbleWndManager> bubbles;
};

// A headless screen of 1024 x 768, a private program folder holding the sample skin and the given
// system options, the Chinese strings, cursors whose handle is their id and the pool initialised.
class BubbleFixture : public ::testing::Test {
protected:
    void SetUp() override {
        win::UseDisplayBackend(win::CreateHeadlessBackend(1024, 768));
        ASSERT_TRUE(mApp.clock.Start());
        resources::RegisterProgramResources();
        ui::SetStringLanguage(ui::kLanguageChinese);
        Helper::SetStringResourceSource([](int32_t id) { return ui::LoadString(id); });
        Helper::Hooks().cursor = [](uint32_t id) { return static_cast<win::HCURSOR>(id); };
        mHomeFolder = std::make_unique<TempFolder>("tavlin_bubble");
        mHome = mHomeFolder->Path();
        std::filesystem::create_directories(mHome + "common");
        std::filesystem::create_directories(mHome + "res/skin/domains/1");
        std::filesystem::copy_file(std::string(std::getenv("TAVLIN_SOURCE_DIR")) + "/assets/res/skin/domains/1/tavlin.urf",
                                   mHome + "res/skin/domains/1/tavlin.urf");
        // Even without options this points TAVLIN_HOME at the private folder, so it comes before
        // the skin is loaded by a relative path.
        WriteOptions("");
        ASSERT_TRUE(mApp.skins.LoadLocalSkinFile("res/skin/domains/1/tavlin.urf"));
        mApp.zorder.Initialize();
        mApp.bubbles = std::make_unique<BubbbleWndManager>();
        mApp.bubbles->Init();
    }
    void TearDown() override {
        // Release runs while the application can still hand out the manager, and before the
        // z-order and skin modules close.
        mApp.bubbles->Release();
        mApp.bubbles.reset();
        mApp.zorder.Uninitialize();
        win::InjectMouseButton(win::MouseButton::Left, false);
        for (win::HWND hwnd : win::GetTopLevelWindows()) win::DestroyWindow(hwnd);
        PumpMessages();
        mApp.skins.Release();
        skin::SkinLibrary::Instance().ExitSkin();
        Helper::Hooks().cursor = nullptr;
        Helper::SetStringResourceSource(nullptr);
        ::unsetenv("TAVLIN_HOME");
        ConfigInstance::DestroyInstance();
        mHomeFolder.reset();
    }
    void WriteOptions(const std::string& debugOptions) {
        // The temporary stream closes at the end of the statement, so the file is complete before
        // the old configuration is dropped. Opening it truncates, so a second call replaces the
        // earlier options.
        std::ofstream(mHome + "common/system.ini") << "[DebugOption]\n" << debugOptions;
        ::setenv("TAVLIN_HOME", mHome.c_str(), 1);
        ConfigInstance::DestroyInstance();
    }
    // Ticks of the loop of the given length until the condition holds (at most `limit` ticks).
    template <class Condition>
    bool TickUntil(Condition condition, int limit = 2000, uint32_t milliseconds = 33) {
        // Testing before each tick means a condition that already holds costs no time. The
        // defaults allow 2000 x 33 ms, or 66 s of test clock.
        for (int i = 0; i < limit; ++i) {
            if (condition()) return true;
            mApp.Tick(milliseconds);
            PumpMessages();
        }
        return condition();
    }
    BubbbleWndManager& Bubbles() { return *mApp.bubbles; }

    std::unique_ptr<TempFolder> mHomeFolder;  // a fresh one at each SetUp
    std::string mHome;                        // ends with '/'
    BubbleApplication mApp;
};

}  // namespace tavlin::test

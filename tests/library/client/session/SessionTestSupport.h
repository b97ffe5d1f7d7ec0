#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "library/client/net/NetworkEvent.h"
#include "library/client/session/MainWnd.h"
#include "library/client/session/PresenceHandler.h"
#include "library/client/session/SessionHooks.h"
#include "library/client/ui/SkinManager.h"
#include "library/common/ConfigInstance.h"
#include "library/common/Event.h"
#include "library/common/EventDispatcher.h"
#include "library/common/Helper.h"
#include "library/common/IEventHandler.h"
#include "library/common/UserInfo.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/StringTable.h"
#include "platform/ui/Tray.h"
#include "platform/win/Display.h"
#include "platform/win/Window.h"
#include "tavlin_client/resources/ProgramResources.h"
#include "tests/library/common/TestApplication.h"
#include "tests/support/EventRecorder.h"
#include "tests/support/TempFolder.h"

namespace tavlin::test {

// A private runtime folder for the process, so that published windows of parallel tests do not meet.
inline void UsePrivateRuntimeFolder() {
    static const TempFolder folder("tavlin-session-run");
    static const bool set = !folder.Path().empty() && setenv("XDG_RUNTIME_DIR", folder.Dir().c_str(), 1) == 0;
    (void)set;
}

// The test application with the session's modules: the presence handler and the main window.
class SessionApplication : public TestApplication {
public:
    PresenceHandler* GetPresenceHandler() override { return presence; }
    MainWnd* GetMainWnd() override { return mainWnd; }
    SkinManager* GetSkinManager() override { return skins; }
    PresenceHandler* presence = nullptr;
    MainWnd* mainWnd = nullptr;
    SkinManager* skins = nullptr;
};

// Every event of the channels it listens to; its texts are "channel/code" and what the test wants to see.
using EventLog = EventRecorder;

// Headless display and tray, the program's resources, the login status hook and empty session
// hooks; TearDown restores them.
template <class App = SessionApplication>
class SessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        UsePrivateRuntimeFolder();
        // A program folder of the test's own: what the windows write there stays out of the build tree.
        ::setenv("TAVLIN_HOME", mProgramFolder.Path().c_str(), 1);
        ConfigInstance::DestroyInstance();
        win::UseDisplayBackend(win::CreateHeadlessBackend(1024, 768));
        ui::UseTrayBackend(ui::CreateHeadlessTray());
        resources::RegisterProgramResources();
        ui::SetStringLanguage(ui::kLanguageChinese);
        Helper::SetStringResourceSource([](int32_t id) { return ui::LoadString(id); });
        ASSERT_TRUE(mApp.clock.Start());
        Helper::Hooks().presenceLoginStatus = [](PresenceHandler& presence) {
            return static_cast<int32_t>(presence.GetLoginStatus());
        };
        mSavedHooks = GetSessionHooks();
        GetSessionHooks() = SessionHooks();
        GetSessionHooks().openUrl = [this](const std::string& address) {
            opened.push_back(address);
            return true;
        };
        mSavedUser = UserInfo::GetInstance();
        ui::SetModalAnswerer([this](uint32_t templateId) -> std::optional<intptr_t> {
            ++boxes;
            (void)templateId;
            return boxAnswer;
        });
    }
    void TearDown() override {
        ui::SetModalAnswerer(nullptr);
        for (win::HWND hwnd : win::GetTopLevelWindows()) win::DestroyWindow(hwnd);
        GetSessionHooks() = mSavedHooks;
        Helper::Hooks().presenceLoginStatus = nullptr;
        Helper::SetStringResourceSource(nullptr);
        UserInfo::GetInstance() = mSavedUser;
        ui::UseTrayBackend(nullptr);
        ::unsetenv("TAVLIN_HOME");
        ConfigInstance::DestroyInstance();
    }
    // Sends a channel-2/1/5 event with the payloads as Helper::SendEvent stores them.
    void Send(int32_t channel, int32_t code, const UserData& p1 = {}, const UserData& p2 = {},
              const UserData& p3 = {}) {
        Event* event = Event::Acquire();
        event->SetType(channel);
        event->SetCode(code);
        event->SetUserData(p1);
        event->SetPayload2(p2);
        event->SetPayload3(p3);
        mApp.dispatcher.Send(event);
    }

    TempFolder mProgramFolder{"tavlin-session-home"};
    App mApp;
    std::vector<std::string> opened;
    int boxes = 0;
    intptr_t boxAnswer = 1;  // IDOK

private:
    SessionHooks mSavedHooks;
    UserInfo mSavedUser{"/nonexistent/"};
};

}  // namespace tavlin::test

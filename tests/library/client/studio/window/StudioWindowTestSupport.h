/*
 * Gives the studio's window tests a complete environment: a display, a signed-in member,
 * configuration, hooks and a hidden main window. The web hosts live as long as the process, while
 * the rest is set up for each test, so requests pile up across tests and have to be read from a
 * mark onwards. The fixture changes process-wide singletons and installs callbacks that point to
 * itself, which is why its teardown must run in full before the object goes. Tests act through
 * direct sends or through the main window, then pump messages and events until the effect can be
 * seen.
 */
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "library/client/net/TvThreadManager.h"
#include "library/client/session/MainWnd.h"
#include "library/client/session/SessionHooks.h"
#include "library/client/studio/window/StudioWindowHooks.h"
#include "library/client/studio/window/TavlinWnd.h"
#include "library/client/ui/HtmlView.h"
#include "library/client/ui/PromptBox.h"
#include "library/client/ui/SkinManager.h"
#include "library/common/Assert.h"
#include "library/common/ConfigInstance.h"
#include "library/common/Helper.h"
#include "library/common/HelperHooks.h"
#include "library/common/RedirectUrl.h"
#include "library/common/UserInfo.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/StringTable.h"
#include "platform/ui/Tray.h"
#include "platform/web/HeadlessEngine.h"
#include "platform/win/Display.h"
#include "platform/win/Window.h"
#include "tavlin_client/resources/ProgramResources.h"
#include "tests/library/client/session/SessionTestSupport.h"
#include "tests/library/client/ui/PageTestSupport.h"
#include "tests/support/TempFolder.h"
#include "tests/support/Wait.h"
#include "tools/testservice/web/WebHost.h"

namespace tavlin::test {

// The id and the session are registered with the web host, stored in the user info and built into
// the expected addresses. The three uses have to agree.
constexpr int32_t kMemberId = 1000;
constexpr const char* kMemberSession = "demo-session";

// The process's stand-in web host (the options name it) and a host of another origin.
struct StudioHosts {
    // Members are initialised in the order of declaration: the folder must exist before its path
    // is taken, and the path before the hosts receive it.
    TempFolder temp{"tavlin-studio-web"};
    std::string folder = temp.Dir();
    testservice::WebHost web{folder}, foreign{folder};
    StudioHosts() {
        web.Start();
        foreign.Start();
        // Only this host knows the member. The foreign one serves the same files but has no
        // session for him.
        web.SetMember(kMemberId, kMemberSession);
    }
};

// Built on first use and kept until the process ends, so the address written into each test's
// options stays valid.
inline StudioHosts& TheStudioHosts() {
    static StudioHosts hosts;
    return hosts;
}

// Pumps the messages and the queued events until done.
inline ::testing::AssertionResult PumpUntil(EventDispatcher& dispatcher, const std::function<bool()>& done) {
    return WaitUntil(done, [&] {
        PumpMessages();
        dispatcher.DispatchAll();
    });
}

// The session's modules with the skin manager the studio draws through and, when a test sets them,
// the transfers.
class StudioApplication : public SessionApplication {
public:
    // Null until a test sets the transfers.
    TvThreadManager* GetThreadManager() override { return transfers.get(); }
    SkinManager* GetSkinManager() override { return &skins; }
    ResourceManager* GetResourceManager() override { return resources; }
    std::unique_ptr<TvThreadManager> transfers;
    SkinManager skins;
    // Not owned: a test that sets it keeps the manager alive for as long as the application may
    // ask for it.
    ResourceManager* resources = nullptr;
};

// A signed-in member, the headless display and tray, the program's resources, a program folder
// whose options name the stand-in web host, the studio's hooks and a hidden main window. Every
// window is destroyed at the end.
class StudioTest : public ::testing::Test {
protected:
    void SetUp() override {
        UsePrivateRuntimeFolder();
        mHome = mHomeFolder.Path();
        std::filesystem::create_directories(mHome + "common");
        // The options are written before the old configuration instance is dropped, so that one
        // created later can find this test's host under TAVLIN_HOME.
        std::ofstream(mHome + "common/system.ini")
            << "[ServerOption]\nWebHost=" << TheStudioHosts().web.GetHostOption() << "\n";
        ::setenv("TAVLIN_HOME", mHome.c_str(), 1);
        ConfigInstance::DestroyInstance();
        // Set before the first assertion that can end the setup, so that TearDown also runs after
        // a failure there. A derived fixture that skips before calling this method leaves it
        // false.
        mSetUp = true;
        ASSERT_TRUE(UseDisplay());
        ui::UseTrayBackend(ui::CreateHeadlessTray());
        resources::RegisterProgramResources();
        ui::SetStringLanguage(ui::kLanguageChinese);
        Helper::SetStringResourceSource([](int32_t id) { return ui::LoadString(id); });
        HtmlView::RegisterRuntimeClass();
        // Tests sign in, rename and change sessions on the singleton itself. The copy lets
        // TearDown put back what was there before.
        mSavedUser = UserInfo::GetInstance();
        UserInfo& user = UserInfo::GetInstance();
        user.mAccountId = kMemberId;
        user.mSessionId = kMemberSession;
        user.mAccountName = "demo";
        user.mDomainId = 1;
        mSavedHooks = GetSessionHooks();
        // Starts from empty hooks, so that nothing an earlier user installed takes part. The two
        // assigned below are the ones set here before the studio adds its own.
        GetSessionHooks() = SessionHooks();
        GetSessionHooks().isDefaultLoaded = [] { return true; };
        // Records the address instead of opening a browser. The true result reports success to the
        // caller.
        GetSessionHooks().openUrl = [this](const std::string& address) {
            opened.push_back(address);
            return true;
        };
        // This callback and the one above capture the fixture, which lives for one test. TearDown
        // has to replace them, or a later call would reach a destroyed object.
        Helper::Hooks().promptBox = [this](const std::string& text, win::HWND, bool, uint32_t) {
            prompts.push_back(text);
        };
        InstallStudioWindowHooks();
        // The flag belongs to the process, so without the reset only the first test to open the
        // news page would see its initial value.
        TavlinWnd::ResetNewsFlagForTests();
        mainWnd = new MainWnd();
        ASSERT_TRUE(mainWnd->CreateHidden());
        mApp.mainWnd = mainWnd;
    }
    void TearDown() override {
        if (!mSetUp) return;
        // Works on the list as it stood at the start.
        for (win::HWND hwnd : win::GetTopLevelWindows()) win::DestroyWindow(hwnd);
        // Delivers what the destruction left behind while the hooks and the main window pointer
        // are still in place.
        PumpMessages();
        mApp.dispatcher.DispatchAll();
        mApp.mainWnd = nullptr;
        RemoveStudioWindowHooks();
        Helper::Hooks().promptBox = nullptr;
        GetSessionHooks() = mSavedHooks;
        Helper::SetStringResourceSource(nullptr);
        UserInfo::GetInstance() = mSavedUser;
        ui::UseTrayBackend(nullptr);
        ::unsetenv("TAVLIN_HOME");
        ConfigInstance::DestroyInstance();
    }

    // The display the windows live on.
    virtual bool UseDisplay() { return win::UseDisplayBackend(win::CreateHeadlessBackend(1024, 768)); }

    // The studio as the main window opens it.
    TavlinWnd* OpenStudio(int32_t usingType, const std::string& argument = "", int32_t categoryType = 0) {
        // Selecting a tab goes through the event queue, so the dispatch that follows is what makes
        // the panel exist on return. The result is null if no studio is open.
        mainWnd->ShowTavlinWnd(usingType, argument, categoryType);
        mApp.dispatcher.DispatchAll();
        return Helper::GetTavlinWnd();
    }
    // Delivers the event before returning, unlike the queue that DispatchAll empties. Callers can
    // therefore check the effect on the next line and may pass pointers to their own locals.
    void Send(int32_t channel, int32_t code, const UserData& p1 = {}, const UserData& p3 = {}) {
        Event* event = Event::Acquire();
        event->SetType(channel);
        event->SetCode(code);
        event->SetUserData(p1);
        event->SetPayload3(p3);
        mApp.dispatcher.Send(event);
    }
    // The targets of the web host's requests since the mark, as sent.
    std::vector<std::string> RequestsSince(size_t mark) const {
        std::vector<std::string> targets;
        const auto requests = TheStudioHosts().web.GetRequests();
        // The mark is a count of earlier requests and so the index of the first new one. With a
        // mark of 3 and five requests, the targets at 3 and 4 are returned.
        for (size_t i = mark; i < requests.size(); ++i) targets.push_back(requests[i].target);
        return targets;
    }
    // Take it before the action under test, or a fast request could fall in front of the mark and
    // be missed.
    size_t RequestMark() const { return TheStudioHosts().web.GetRequests().size(); }
    // Waits until the web host has received a request for the path.
    bool WaitForRequest(size_t mark, const std::string& prefix) {
        return PumpUntil(mApp.dispatcher, [&] {
            for (const std::string& target : RequestsSince(mark)) {
                // Searching backwards from position 0 can match only at the start, so this is a
                // prefix test. A target with further query text still counts.
                if (target.rfind(prefix, 0) == 0) return true;
            }
            return false;
        });
    }
    // The path under which the host redirects a signed-in member to a page; for the member here it
    // begins with "/client/user/redirect/1000/". The session is encoded as well, since one such as
    // "new/session" would otherwise add a path segment.
    static std::string RedirectOf(const std::string& path, const std::string& session = kMemberSession) {
        return "/client/user/redirect/" + std::to_string(kMemberId) + "/" + Helper::PercentEncode(session) +
               "/?url=" + Helper::PercentEncode(path);
    }
    // The prompt boxes on screen.
    static std::vector<PromptBox*> Prompts() {
        std::vector<PromptBox*> found;
        for (win::HWND hwnd : win::GetTopLevelWindows()) {
            // The cast gives null for windows of other classes, which are skipped. A prompt that
            // is still fading counts for as long as its window is visible.
            auto* prompt = dynamic_cast<PromptBox*>(ui::Wnd::FromHandlePermanent(hwnd));
            if (prompt && win::IsWindowVisible(hwnd)) found.push_back(prompt);
        }
        return found;
    }

    StudioApplication mApp;
    MainWnd* mainWnd = nullptr;
    std::vector<std::string> opened;
    std::vector<std::string> prompts;

private:
    bool mSetUp = false;
    TempFolder mHomeFolder{"tavlin-studio-home"};
    std::string mHome;
    SessionHooks mSavedHooks;
    // Built from a path only because a value is needed before SetUp; it is then overwritten with
    // the real user info.
    UserInfo mSavedUser{"/nonexistent/"};
};

}  // namespace tavlin::test

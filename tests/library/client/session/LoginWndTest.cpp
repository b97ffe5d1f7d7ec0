#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "library/client/session/AutoLoginLogic.h"
#include "library/client/session/LoginWnd.h"
#include "library/common/ConfigInstance.h"
#include "library/common/Md5.h"
#include "platform/gdi/ScreenShot.h"
#include "platform/web/External.h"
#include "platform/web/HeadlessEngine.h"
#include "tests/library/client/net/LinkTestSupport.h"
#include "tests/library/client/session/SessionTestSupport.h"
#include "tools/testservice/PresenceServer.h"
#include "tools/testservice/web/WebHost.h"

namespace tavlin {
namespace {

using com::Variant;

constexpr int32_t kAccountId = 1000;
constexpr const char* kSession = "page-session";
constexpr const char* kPagePath = "/client/user/sign_in/1_1_8";

testservice::PresenceScript MemberScript() {
    testservice::PresenceScript script;
    script.accountId = kAccountId;
    script.sessionId = kSession;
    script.domain = DomainRsp{1, "skin/default", ""};
    script.role.nickName = "demo";
    return script;
}

// The options of the process name the web host once, so the program folder and its web host live
// as long as the process.
struct LoginHome {
    std::string folder;
    testservice::WebHost web{""};

    LoginHome() : folder(MakeFolder()), web(folder) {
        web.Start();
        std::filesystem::create_directories(folder + "/common");
        std::ofstream(folder + "/common/system.ini") << "[ServerOption]\nWebHost=" << web.GetHostOption() << "\n";
    }
    static std::string MakeFolder() {
        char pattern[] = "/tmp/tavlin-login-XXXXXX";
        return std::string(::mkdtemp(pattern)) + "/";
    }
};

LoginHome& TheHome() {
    static LoginHome home;
    return home;
}

// The login window over the stand-in's sign-in page, with the program folder naming the web host,
// and the presence handler with the real link against the stand-in presence server.
class LoginWndTest : public LoopbackTest {
protected:
    void SetUp() override {
        LoopbackTest::SetUp();
        test::UsePrivateRuntimeFolder();
        win::UseDisplayBackend(win::CreateHeadlessBackend(1024, 768));
        ui::UseTrayBackend(ui::CreateHeadlessTray());
        resources::RegisterProgramResources();
        ui::SetStringLanguage(ui::kLanguageChinese);
        Helper::SetStringResourceSource([](int32_t id) { return ui::LoadString(id); });
        Helper::Hooks().presenceLoginStatus = [](PresenceHandler& presence) {
            return static_cast<int32_t>(presence.GetLoginStatus());
        };
        mSavedUser = UserInfo::GetInstance();
        ASSERT_TRUE(mApp.clock.Start());
        ASSERT_TRUE(mServer.Start());
        ::setenv("TAVLIN_HOME", TheHome().folder.c_str(), 1);
        ConfigInstance::DestroyInstance();
        std::filesystem::remove(TheHome().folder + "common/LoginHistory");
        mWeb.ClearFailure(kPagePath);
        mApp.presence = &mPresence;
        mPresence.RegisterEvents();
    }
    void TearDown() override {
        for (win::HWND hwnd : win::GetTopLevelWindows()) win::DestroyWindow(hwnd);
        Pump();
        mPresence.UnregisterEvents();
        mApp.presence = nullptr;
        mLink.Fini();
        mServer.Stop();
        ui::UseTrayBackend(nullptr);
        Helper::Hooks().presenceLoginStatus = nullptr;
        Helper::SetStringResourceSource(nullptr);
        UserInfo::GetInstance() = mSavedUser;
        ::unsetenv("TAVLIN_HOME");
        ConfigInstance::DestroyInstance();
        LoopbackTest::TearDown();
    }
    static void Pump() {
        win::MSG msg;
        while (win::PeekMessage(&msg, nullptr, 0, 0, win::PM_REMOVE)) {
            if (ui::WalkPreTranslateTree(&msg)) continue;
            win::TranslateMessage(&msg);
            win::DispatchMessage(&msg);
        }
    }
    static web::HeadlessEngine& EngineOf(HtmlView& view) {
        return dynamic_cast<web::HeadlessEngine&>(*view.GetEngine());
    }
    // Opens the window and pumps until its page has settled.
    LoginWnd* Open() {
        LoginWnd::Open();
        LoginWnd* window = Find();
        EXPECT_NE(window, nullptr);
        if (window) Settle(*window->GetPage());
        return window;
    }
    static LoginWnd* Find() {
        for (win::HWND hwnd : win::GetTopLevelWindows()) {
            if (auto* window = dynamic_cast<LoginWnd*>(ui::Wnd::FromHandlePermanent(hwnd))) return window;
        }
        return nullptr;
    }
    static void Settle(HtmlView& view) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        do {
            Pump();
            if (!EngineOf(view).IsBusy()) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        } while (std::chrono::steady_clock::now() < deadline);
        ADD_FAILURE() << "the page did not settle";
    }
    // The page's scripts as the window calls them; the two inputs hold name and password.
    void GiveScript(LoginHtml& page) {
        mScript = com::Ref<web::External>(web::External::Create());
        mScript->AddMethod("getTextValue", {com::VarType::String}, com::VarType::String,
                           [this](const std::vector<Variant>& args, Variant* result) {
                               *result = Variant(mFields[args[0].String()]);
                               return com::S_OK;
                           });
        mScript->AddMethod("setTextValue", {com::VarType::String, com::VarType::String}, com::VarType::Empty,
                           [this](const std::vector<Variant>& args, Variant*) {
                               mFields[args[0].String()] = args[1].String();
                               calls.push_back("set " + args[0].String() + " " + args[1].String());
                               return com::S_OK;
                           });
        for (const char* flag : {"setAutoLogin", "setSavePwd"}) {
            mScript->AddMethod(flag, {com::VarType::Int}, com::VarType::Empty,
                               [this, flag](const std::vector<Variant>& args, Variant*) {
                                   calls.push_back(std::string(flag) + " " + std::to_string(args[0].Int()));
                                   return com::S_OK;
                               });
        }
        mScript->AddMethod("autoLogin", {}, com::VarType::Empty, [this](const std::vector<Variant>&, Variant*) {
            calls.push_back("autoLogin");
            return com::S_OK;
        });
        EngineOf(page).SetScriptForTests(mScript.Get());
    }
    com::HRESULT CallFromPage(LoginHtml& page, const std::string& name, const std::vector<Variant>& args) {
        Variant result;
        return EngineOf(page).CallExternalFromPage(name, args, &result);
    }
    bool RunUntil(const std::function<bool()>& done) {
        for (int i = 0; i < 50 && !done(); ++i) {
            if (!TickWhenDelivered(mLink, kWaitMs)) return false;
            mApp.dispatcher.DispatchAll();
        }
        return done();
    }

    test::SessionApplication mApp;
    PresenceLinkman mLink{mApp.dispatcher};
    PresenceHandler mPresence;
    testservice::PresenceServer mServer{MemberScript()};
    testservice::WebHost& mWeb = TheHome().web;
    UserInfo mSavedUser{"/nonexistent/"};
    com::Ref<web::External> mScript;
    std::map<std::string, std::string> mFields;
    std::vector<std::string> calls;
};

TEST_F(LoginWndTest, ThePageOfTheWebHostShowsWithoutConnectingText) {
    LoginWnd* window = Open();
    ASSERT_NE(window, nullptr);
    const std::string url = LoginWnd::MakeSignInUrl();
    EXPECT_EQ(url, "http://" + mWeb.GetHostOption() + "/client/user/sign_in/1_1_8");
    EXPECT_TRUE(window->GetPage()->IsWindowVisible());
    EXPECT_TRUE(window->IsWindowVisible());
    EXPECT_FALSE(window->GetStatus().IsWindowVisible());
    EXPECT_EQ(window->GetDotsTaskId(), 0);
    const win::RECT place = window->GetWindowRect();
    EXPECT_EQ(place.Width(), LoginWnd::kWidth);
    EXPECT_EQ(place.Height(), LoginWnd::kHeight);
    const std::string png = ::testing::TempDir() + "login_window.png";
    EXPECT_TRUE(gdi::WriteScreenPng(png)) << png;
}

TEST_F(LoginWndTest, OneDotsTaskCountsWhileThePageLoads) {
    mWeb.SetFailure(kPagePath, {testservice::Failure::Slow, "<html></html>", 300});
    LoginWnd::Open();
    LoginWnd* window = Find();
    ASSERT_NE(window, nullptr);
    const int32_t task = window->GetDotsTaskId();
    ASSERT_NE(task, 0);
    window->NavigateLoginPage();  // a second navigation keeps the one task
    EXPECT_EQ(window->GetDotsTaskId(), task);
    const std::string text = Helper::LoadResourceString(LoginWnd::kConnectingStringId);
    EXPECT_EQ(window->GetStatus().GetWindowText(), text);
    for (const char* dots : {".", "..", "...", "....", "", "."}) {
        mApp.Tick(LoginWnd::kDotsPeriod);
        EXPECT_EQ(window->GetStatus().GetWindowText(), text + dots);
    }
    Settle(*window->GetPage());
}

TEST_F(LoginWndTest, ALinkErrorKeepsThePageHiddenAndOffersRelink) {
    mWeb.SetFailure(kPagePath, {testservice::Failure::NotFound, "", 0});
    LoginWnd* window = Open();
    ASSERT_NE(window, nullptr);
    LoginHtml& page = *window->GetPage();
    bool cancel = false;
    page.OnPageNavigateError(&cancel);  // as an engine with an error page reports it
    EXPECT_TRUE(cancel);
    page.OnPageDocumentComplete();  // the engine's complete for the cancelled page
    EXPECT_FALSE(page.IsWindowVisible());
    EXPECT_TRUE(window->GetRelinkButton().IsWindowVisible());
    EXPECT_TRUE(window->GetStatus().IsWindowVisible());
    EXPECT_EQ(window->GetStatus().GetWindowText(), Helper::LoadResourceString(287));
    EXPECT_EQ(window->GetDotsTaskId(), 0);

    window->SendMessage(win::WM_COMMAND, LoginWnd::kRelinkButtonId, 0);
    EXPECT_FALSE(window->GetRelinkButton().IsWindowVisible());
    EXPECT_NE(window->GetDotsTaskId(), 0);
    Settle(page);  // the page is still missing
    EXPECT_TRUE(window->GetRelinkButton().IsWindowVisible());
    EXPECT_FALSE(page.IsWindowVisible());
}

TEST_F(LoginWndTest, EscapeAndEnterLeaveItOpenAndClosingEndsTheProgramOnlyBeforeSignIn) {
    struct Case {
        bool signedIn;
        bool byPage;
        int stops;
    };
    const Case cases[] = {{false, false, 1}, {false, true, 1}, {true, false, 0}};
    for (const Case& c : cases) {
        const int before = mApp.stops;
        if (c.signedIn) {
            UserInfo::GetInstance().mServerHost.clear();
            mPresence.ConnectPresenceServer(kAccountId, kSession, "127.0.0.1", mServer.Port(), 1);
            ASSERT_TRUE(RunUntil([&] { return mPresence.GetLoginStatus() == LoginStatus::Login; }));
        }
        LoginWnd* window = Open();
        ASSERT_NE(window, nullptr);
        const win::HWND hwnd = window->GetSafeHwnd();
        win::SetForegroundWindow(hwnd);
        for (win::UINT key : {win::VK_ESCAPE, win::VK_RETURN}) {
            win::InjectKey(key, true, key == win::VK_RETURN ? '\r' : 0x1B);
            Pump();
            win::InjectKey(key, false);
            Pump();
        }
        ASSERT_TRUE(win::IsWindow(hwnd));
        if (c.byPage) {
            EXPECT_EQ(CallFromPage(*window->GetPage(), "OnClose", {}), com::S_OK);
        } else {
            win::SendMessage(hwnd, win::WM_SYSCOMMAND, win::SC_CLOSE, 0);
        }
        Pump();
        EXPECT_FALSE(win::IsWindow(hwnd));
        EXPECT_EQ(mApp.stops - before, c.stops) << c.signedIn << c.byPage;
    }
}

TEST_F(LoginWndTest, OnLoginFromThePageSignsInAndHidesTheWindow) {
    LoginWnd* window = Open();
    ASSERT_NE(window, nullptr);
    LoginHtml& page = *window->GetPage();
    GiveScript(page);
    mFields = {{"account_name", "demo"}, {"password", "secret"}};
    EXPECT_EQ(CallFromPage(page, "OnAlert", {Variant("hello")}), com::S_OK);
    EXPECT_TRUE(window->IsWindowVisible());
    EXPECT_EQ(CallFromPage(page, "OnLogin",
                           {Variant(kAccountId), Variant(kSession), Variant("demo"), Variant("127.0.0.1"),
                            Variant(mServer.Port())}),
              com::S_OK);
    const UserInfo& user = UserInfo::GetInstance();
    EXPECT_EQ(user.mPasswordDigest, Helper::GetMD5String("secret"));
    EXPECT_EQ(user.mPasswordDigest, "5ebe2294ecd0e0f08eab7690d2a6ee69");
    EXPECT_EQ(user.mAccountName, "demo");
    EXPECT_EQ(user.mAccountId, kAccountId);
    EXPECT_FALSE(window->IsWindowVisible());
    EXPECT_EQ(window->GetLogic()->GetHistory().password, "secret");
    ASSERT_TRUE(RunUntil([&] { return mPresence.GetLoginStatus() == LoginStatus::Login; }));
}

// A page of another host gets no window.external: it cannot sign the client in anywhere.
TEST_F(LoginWndTest, APageOfAnotherHostCannotCallTheClient) {
    UserInfo::GetInstance().mPasswordDigest.clear();
    testservice::WebHost foreign(::testing::TempDir());
    ASSERT_TRUE(foreign.Start());
    std::ofstream(::testing::TempDir() + "/foreign.html") << "<html><body>foreign</body></html>";
    LoginWnd* window = Open();
    ASSERT_NE(window, nullptr);
    LoginHtml& page = *window->GetPage();
    page.Navigate2("http://" + foreign.GetHostOption() + "/foreign.html");
    Settle(page);
    EXPECT_NE(CallFromPage(page, "OnLogin",
                           {Variant(kAccountId), Variant(kSession), Variant("demo"), Variant("127.0.0.1"),
                            Variant(mServer.Port())}),
              com::S_OK);
    EXPECT_EQ(UserInfo::GetInstance().mPasswordDigest, "");
    EXPECT_EQ(mPresence.GetLoginStatus(), LoginStatus::UnLogin);
    EXPECT_TRUE(window->IsWindowVisible());
}

}  // namespace
}  // namespace tavlin

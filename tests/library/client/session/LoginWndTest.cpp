/*
 * Drives the login window against a local web host and a local presence server, first with a
 * headless display and engine and scripted page calls, then on an Xvfb display with real mouse and
 * key input. The base fixture starts the servers, points the program folder at the web host and
 * registers the presence events before a test opens a window. Tests move things along themselves
 * by pumping messages, ticking the clock and running the presence link, so their waits are bounded
 * loops around those steps. The derived fixture swaps the display and engine and reuses the rest.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>
#include <sys/wait.h>
#include <unistd.h>

#include "library/client/session/AutoLoginLogic.h"
#include "library/client/session/LoginWnd.h"
#include "library/common/ConfigInstance.h"
#include "library/common/Md5.h"
#include "library/client/ui/SkinArchive.h"
#include "library/client/ui/WndMethod.h"
#include "platform/gdi/ScreenShot.h"
#include "platform/gdi/WindowDc.h"
#include "platform/skin/SkinLibrary.h"
#include "platform/web/External.h"
#include "platform/web/HeadlessEngine.h"
#include "tests/library/client/net/LinkTestSupport.h"
#include "tests/library/client/session/SessionTestSupport.h"
#include "tools/testservice/PresenceServer.h"
#include "tools/testservice/web/WebHost.h"
#include "tests/platform/web/webkit/WebKitTestSupport.h"

// Xlib's macros clash with GoogleTest's names: included last.
#include "tests/platform/web/webkit/ScreenCapture.h"
#include "tests/support/MessagePump.h"
#include "tests/support/Pictures.h"
#include "tests/support/TempFolder.h"

namespace tavlin {
namespace {

using com::Variant;
using test::PicturePath;

constexpr int32_t kAccountId = 1000;
constexpr const char* kSession = "page-session";
constexpr const char* kPagePath = "/client/user/sign_in/1_1_8";

// The tests hand the same account and session constants to the page's OnLogin and to the direct
// connect, so the script and those calls have to change together.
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
    // Members initialise in this order: the folder exists before its path is read, and the host is
    // built from that path. The constructor's web(folder) takes the place of the default
    // initialiser below. Destruction runs in reverse, so the host goes before the folder it was
    // given.
    test::TempFolder temp{"tavlin-login"};
    std::string folder = temp.Path();
    testservice::WebHost web{""};

    LoginHome() : web(folder) {
        web.Start();
        std::filesystem::create_directories(folder + "/common");
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before a config instance can read it.
        std::ofstream(folder + "/common/system.ini") << "[ServerOption]\nWebHost=" << web.GetHostOption() << "\n";
    }
};

// Tests in the process share this one object, so a failure set on its web host outlasts the test
// that set it, until SetUp clears it.
LoginHome& TheHome() {
    static LoginHome home;
    return home;
}

// The login window over the stand-in's sign-in page, with the program folder naming the web host,
// and the presence handler with the real link against the stand-in presence server.
class LoginWndTest : public LoopbackTest {
protected:
    void SetUp() override {
        test::UsePrivateRuntimeFolder();  // before any thread starts: setenv races a reader of the environment
        LoopbackTest::SetUp();
        ASSERT_TRUE(UseDisplay());
        ui::UseTrayBackend(ui::CreateHeadlessTray());
        resources::RegisterProgramResources();
        ui::SetStringLanguage(ui::kLanguageChinese);
        Helper::SetStringResourceSource([](int32_t id) { return ui::LoadString(id); });
        Helper::Hooks().presenceLoginStatus = [](PresenceHandler& presence) {
            return static_cast<int32_t>(presence.GetLoginStatus());
        };
        // A copy, not a reference: a test's sign-in writes to the shared user record, and TearDown
        // assigns this copy back.
        mSavedUser = UserInfo::GetInstance();
        ASSERT_TRUE(mApp.clock.Start());
        ASSERT_TRUE(mServer.Start());
        ::setenv("TAVLIN_HOME", TheHome().folder.c_str(), 1);
        // Dropped after TAVLIN_HOME is set, so the next use builds an instance under the new
        // program folder instead of keeping one made earlier.
        ConfigInstance::DestroyInstance();
        std::filesystem::remove(TheHome().folder + "common/LoginHistory");
        mWeb.ClearFailure(kPagePath);
        mApp.presence = &mPresence;
        mPresence.RegisterEvents();
    }
    void TearDown() override {
        // Windows go first, while the presence handler, link and string source they may use are
        // still in place. The pump after it lets the messages left by their destruction run.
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
    // Virtual because SetUp calls it in the middle of its sequence: a derived fixture changes the
    // display without repeating the steps around it.
    virtual bool UseDisplay() { return win::UseDisplayBackend(win::CreateHeadlessBackend(1024, 768)); }
    static void Pump() { test::PumpLikeTheLoop(); }
    // The cast is to a reference, so it throws std::bad_cast when the view runs another engine.
    // This and its callers Settle, GiveScript and CallFromPage therefore work only with the
    // headless engine.
    static web::HeadlessEngine& EngineOf(HtmlView& view) {
        return dynamic_cast<web::HeadlessEngine&>(*view.GetEngine());
    }
    // Opens the window and pumps until its page has settled.
    LoginWnd* Open() {
        LoginWnd::Open();
        LoginWnd* window = Find();
        EXPECT_NE(window, nullptr);
        // EXPECT_NE does not leave the function, so a missing window has to be skipped here. The
        // null goes back to the caller, which asserts on it.
        if (window) Settle(*window->GetPage());
        return window;
    }
    // Returns the first top-level window whose C++ object is a LoginWnd, or null when none is
    // open.
    static LoginWnd* Find() {
        for (win::HWND hwnd : win::GetTopLevelWindows()) {
            if (auto* window = dynamic_cast<LoginWnd*>(ui::Wnd::FromHandlePermanent(hwnd))) return window;
        }
        return nullptr;
    }
    // Pumps before the first check, so messages already queued are handled before the engine can
    // count as idle. After ten seconds it records a failure but still returns, and the test goes
    // on.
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
        // The callbacks added below capture this fixture, so the script may be called only while
        // the test object lives.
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
        // Each callback captures flag by value. A reference would dangle once the loop moves on,
        // while the copied pointer keeps pointing at a string literal.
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
    // Plays the page's part by calling through the engine. The call's result value is dropped and
    // the status returned: tests compare it with S_OK to tell an accepted call from a refused one.
    com::HRESULT CallFromPage(LoginHtml& page, const std::string& name, const std::vector<Variant>& args) {
        Variant result;
        return EngineOf(page).CallExternalFromPage(name, args, &result);
    }
    // Each round waits for the link to deliver something and then dispatches it. A round without a
    // delivery ends the wait at once with false. A condition that already holds costs no round,
    // and the last call of done() counts what the fiftieth round brought.
    bool RunUntil(const std::function<bool()>& done) {
        for (int i = 0; i < 50 && !done(); ++i) {
            if (!TickWhenDelivered(mLink, kWaitMs)) return false;
            mApp.dispatcher.DispatchAll();
        }
        return done();
    }

    // Declared before the link, whose constructor takes this application's dispatcher, and so
    // destroyed after it.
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
    // Zero means that no dots task is running: the task has ended by the time the page shows.
    EXPECT_EQ(window->GetDotsTaskId(), 0);
    const win::RECT place = window->GetWindowRect();
    EXPECT_EQ(place.Width(), LoginWnd::kWidth);
    EXPECT_EQ(place.Height(), LoginWnd::kHeight);
    const std::string png = PicturePath("login_window.png");
    EXPECT_TRUE(gdi::WriteScreenPng(png)) << png;
}

TEST_F(LoginWndTest, OneDotsTaskCountsWhileThePageLoads) {
    mWeb.SetFailure(kPagePath, {testservice::Failure::Slow, "<html></html>", 300});
    // Called directly because the fixture's Open waits for the page to settle, and by then the
    // dots would be over.
    LoginWnd::Open();
    LoginWnd* window = Find();
    ASSERT_NE(window, nullptr);
    const int32_t task = window->GetDotsTaskId();
    ASSERT_NE(task, 0);
    window->NavigateLoginPage();  // a second navigation keeps the one task
    EXPECT_EQ(window->GetDotsTaskId(), task);
    const std::string text = Helper::LoadResourceString(LoginWnd::kConnectingStringId);
    EXPECT_EQ(window->GetStatus().GetWindowText(), text);
    // Six ticks cover a full cycle and its restart: the dots grow from one to four, the fifth tick
    // clears them and the sixth shows one again. A second task adding dots of its own would break
    // the sequence.
    for (const char* dots : {".", "..", "...", "....", "", "."}) {
        mApp.Tick(LoginWnd::kDotsPeriod);
        EXPECT_EQ(window->GetStatus().GetWindowText(), text + dots);
    }
    // Waits for the delayed reply, so the load does not run on into TearDown.
    Settle(*window->GetPage());
}

TEST_F(LoginWndTest, ALinkErrorKeepsThePageHiddenAndOffersRelink) {
    mWeb.SetFailure(kPagePath, {testservice::Failure::NotFound, "", 0});
    LoginWnd* window = Open();
    ASSERT_NE(window, nullptr);
    LoginHtml& page = *window->GetPage();
    // Starts as false, so the check after the call proves that the handler itself set it.
    bool cancel = false;
    page.OnPageNavigateError(&cancel);  // as an engine with an error page reports it
    EXPECT_TRUE(cancel);
    // The order matters: this completion arrives after the error and must not undo the notice by
    // showing the view.
    page.OnPageDocumentComplete();  // the engine's complete for the cancelled page
    EXPECT_FALSE(page.IsWindowVisible());
    EXPECT_TRUE(window->GetRelinkButton().IsWindowVisible());
    EXPECT_TRUE(window->GetStatus().IsWindowVisible());
    EXPECT_EQ(window->GetStatus().GetWindowText(), Helper::LoadResourceString(287));
    EXPECT_EQ(window->GetDotsTaskId(), 0);

    // A close of its own beside the relink: the page's close is hidden with the page.
    const win::HWND close = window->GetDlgItem(LoginWnd::kCloseButtonId);
    EXPECT_TRUE(win::IsWindowVisible(close));
    EXPECT_EQ(win::GetWindowText(close), Helper::LoadResourceString(LoginWnd::kCloseStringId));
    EXPECT_GE(window->GetWindowRect().bottom, tavlin::WndMethod::GetWindowRect(close).bottom);

    // A command message with the button's id stands for a click on it. Relinking hides both
    // buttons and starts a new dots task, and because the failure is still set on the host, the
    // second load ends in the same notice.
    window->SendMessage(win::WM_COMMAND, LoginWnd::kRelinkButtonId, 0);
    EXPECT_FALSE(window->GetRelinkButton().IsWindowVisible());
    EXPECT_FALSE(win::IsWindowVisible(close));
    EXPECT_NE(window->GetDotsTaskId(), 0);
    Settle(page);  // the page is still missing
    EXPECT_TRUE(window->GetRelinkButton().IsWindowVisible());
    EXPECT_FALSE(page.IsWindowVisible());

    // Closing before anybody signed in ends the program, as the page's close does.
    const win::HWND hwnd = window->GetSafeHwnd();
    // From here on the test asks only about the handle, since the window object may not outlive
    // its close.
    const int before = mApp.stops;
    win::SendMessage(hwnd, win::WM_COMMAND, LoginWnd::kCloseButtonId, 0);
    Pump();
    EXPECT_FALSE(win::IsWindow(hwnd));
    EXPECT_EQ(mApp.stops - before, 1);
}

TEST_F(LoginWndTest, EscapeAndEnterLeaveItOpenAndClosingEndsTheProgramOnlyBeforeSignIn) {
    struct Case {
        bool signedIn;
        bool byPage;
        int stops;
    };
    // The signed-in row must stay last: nothing here signs out again, so a row after it would
    // start signed in whatever its flag says.
    const Case cases[] = {{false, false, 1}, {false, true, 1}, {true, false, 0}};
    for (const Case& c : cases) {
        // The count runs on across the rows, so each row compares the difference. The first leaves
        // it at 1, the second starts from 1 and ends at 2, and both give one stop.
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
        // Escape and Enter are the keys that cancel or confirm a standard dialog, which would
        // close it. Pumping after each press and each release lets the window act on one before
        // the next arrives.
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
        // The window is checked only after a pump, so a close that is posted and carried out later
        // counts as well.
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
    // The password is not among OnLogin's arguments. The window has to fetch it from the page
    // through getTextValue, so the digest and history checks below depend on this entry.
    mFields = {{"account_name", "demo"}, {"password", "secret"}};
    EXPECT_EQ(CallFromPage(page, "OnAlert", {Variant("hello")}), com::S_OK);
    EXPECT_TRUE(window->IsWindowVisible());
    EXPECT_EQ(CallFromPage(page, "OnLogin",
                           {Variant(kAccountId), Variant(kSession), Variant("demo"), Variant("127.0.0.1"),
                            Variant(mServer.Port())}),
              com::S_OK);
    const UserInfo& user = UserInfo::GetInstance();
    EXPECT_EQ(user.mPasswordDigest, Helper::GetMD5String("secret"));
    // The literal pins the digest itself. The comparison above would still pass if GetMD5String
    // changed, because both sides would change together.
    EXPECT_EQ(user.mPasswordDigest, "5eb65d433a752f20d1da4eb86c784c8a");
    EXPECT_EQ(user.mAccountName, "demo");
    EXPECT_EQ(user.mAccountId, kAccountId);
    // Checked before the link has run: the window hides when the page hands over the sign-in, not
    // when the presence server answers.
    EXPECT_FALSE(window->IsWindowVisible());
    EXPECT_EQ(window->GetLogic()->GetHistory().password, "secret");
    ASSERT_TRUE(RunUntil([&] { return mPresence.GetLoginStatus() == LoginStatus::Login; }));
}

// A page of another host gets no window.external: it cannot sign the client in anywhere.
TEST_F(LoginWndTest, APageOfAnotherHostCannotCallTheClient) {
    // Starts from a known empty digest, so the comparison below fails only if something in this
    // test writes one.
    UserInfo::GetInstance().mPasswordDigest.clear();
    const test::TempFolder foreignFolder("tavlin-foreign");
    testservice::WebHost foreign(foreignFolder.Path());
    ASSERT_TRUE(foreign.Start());
    foreignFolder.Write("foreign.html", "<html><body>foreign</body></html>");
    LoginWnd* window = Open();
    ASSERT_NE(window, nullptr);
    LoginHtml& page = *window->GetPage();
    // The same view first loads the window's own page and then leaves it, so the refusal has to
    // follow from the page now shown.
    page.Navigate2("http://" + foreign.GetHostOption() + "/foreign.html");
    Settle(page);
    // These are the arguments that sign the client in from the window's own page in the test
    // above.
    EXPECT_NE(CallFromPage(page, "OnLogin",
                           {Variant(kAccountId), Variant(kSession), Variant("demo"), Variant("127.0.0.1"),
                            Variant(mServer.Port())}),
              com::S_OK);
    EXPECT_EQ(UserInfo::GetInstance().mPasswordDigest, "");
    EXPECT_EQ(mPresence.GetLoginStatus(), LoginStatus::UnLogin);
    EXPECT_TRUE(window->IsWindowVisible());
}

// ---- on an X display, with the script-capable engine ----

// One 1024 x 768 X server for the program; empty when Xvfb cannot start.
const std::string& LoginDisplay() {
    static Xvfb server("1024x768x24");
    return server.Name();
}

// Returns the first reason the X tests cannot run, or an empty string when they can. The display
// is checked first because the sandbox check needs its name.
std::string WhyNoEngine() {
    if (LoginDisplay().empty()) return "Xvfb is not available";
    if (::access("/usr/bin/xdotool", X_OK) != 0) return "xdotool is not installed";
    const std::string why = web::webkit::SandboxBlocker(LoginDisplay());
    return why.empty() ? why : "the engine's sandbox cannot start: " + why;
}

// The rows of a rectangle of the screen that hold a run of at least `length` pixels near white:
// the page's text boxes, top to bottom, as the middle of each.
std::vector<win::POINT> WhiteBoxes(const web::Screen& screen, const win::RECT& area, int32_t length) {
    std::vector<win::POINT> boxes;
    // The first row of the white band being followed, or -1 between bands.
    int32_t top = -1;
    // Runs one row past the area. That row counts as not white without being sampled, which closes
    // a band that reaches the bottom edge.
    for (int32_t y = area.top; y <= area.bottom; ++y) {
        // Share gives a fraction, so multiplying by the width gives a number of pixels: 0.5 of a
        // row 400 wide is 200, which passes a length of 150. The pixels count wherever they lie in
        // the row.
        const bool white = y < area.bottom && screen.Share(win::RECT{area.left, y, area.right, y + 1}, 0xFFFFFF, 8) *
                                                      area.Width() >= length;
        if (white && top < 0) top = y;
        if (!white && top >= 0) {
            // Bands under 8 rows are dropped. Here y is the first row below the band, so a top of
            // 100 and a y of 124 give a height of 24 and a middle of 112. The x is the middle of
            // the area, not of the band, so a click there hits only a box that crosses the centre.
            if (y - top >= 8) boxes.push_back({area.left + area.Width() / 2, (top + y) / 2});
            top = -1;
        }
    }
    return boxes;
}

class LoginOnXvfbTest : public LoginWndTest {
protected:
    void SetUp() override {
        // The skip returns before the base SetUp has run, but GoogleTest still calls TearDown,
        // which uses mOnDisplay to tell how far the set-up came.
        if (const std::string why = WhyNoEngine(); !why.empty()) GTEST_SKIP() << why;
        ::setenv("DISPLAY", LoginDisplay().c_str(), 1);
        LoginWndTest::SetUp();
        // The window over the sample skin, as the program shows it.
        const char* sources = std::getenv("TAVLIN_SOURCE_DIR");
        // The skin archive is found relative to the source tree, so these tests need
        // TAVLIN_SOURCE_DIR in the environment.
        ASSERT_NE(sources, nullptr);
        std::string error;
        const std::string skin = TheHome().folder + "skin";
        ASSERT_TRUE(UnpackSkinArchive(std::string(sources) + "/assets/res/skin/domains/1/tavlin.urf", skin, error))
            << error;
        ASSERT_TRUE(skin::SkinLibrary::Instance().LoadSkin(skin));
        mApp.skins = &mSkins;
        gdi::InstallWindowDcHooks();
        web::UseWebKitEngine();
        // Set last, so TearDown undoes the engine and skin steps only when all of them went
        // through.
        mOnDisplay = true;
    }
    void TearDown() override {
        LoginWndTest::TearDown();
        mApp.skins = nullptr;
        if (!mOnDisplay) return;
        web::SetScriptEngineMaker(nullptr);
        // The base TearDown has destroyed the windows by now. Waiting until no engine process is
        // left keeps one from running on into the next test.
        EXPECT_TRUE(web::PumpEngineUntil([] { return web::EngineProcessCount() == 0; }));
        skin::SkinLibrary::Instance().ExitSkin();
        win::UseDisplayBackend(win::CreateHeadlessBackend(1024, 768));  // the X server may end first
    }
    bool UseDisplay() override { return win::UseDisplayBackend(win::CreateX11Backend(LoginDisplay())); }

    // Runs the program's loop, the engine's and the presence link's until `done` (at most a minute:
    // the checked build runs the engine slowly on a loaded machine).
    bool LoopUntil(const std::function<bool()>& done, int seconds = 60) {
        // The work sits inside the predicate, so each time the engine's pump asks, the messages,
        // the link and the dispatcher get a turn before done() is checked. The link's result is
        // ignored: unlike in RunUntil, a turn without a delivery is normal here.
        return web::PumpEngineUntil(
            [&] {
                Pump();
                TickWhenDelivered(mLink, 1);
                mApp.dispatcher.DispatchAll();
                return done();
            },
            seconds);
    }
    // Runs xdotool with the arguments on the server; its process id.
    static pid_t Xdotool(const std::vector<std::string>& arguments) {
        std::vector<std::string> argv{"/usr/bin/env", "DISPLAY=" + LoginDisplay(), "/usr/bin/xdotool"};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        return sys::StartProcess(argv);
    }
    // Runs xdotool to its end. The engine's library reaps child processes of its own accord, so the
    // tool's end is seen by its process being gone; what it did is checked by its effect.
    bool RunXdotool(const std::vector<std::string>& arguments) {
        const pid_t pid = Xdotool(arguments);
        if (pid <= 0) return false;
        // Looping while the tool runs lets the page take the input as it comes.
        const bool ended = LoopUntil([&] {
            ::waitpid(pid, nullptr, WNOHANG);
            // Signal 0 only tests whether the process exists. An ended child still exists until it
            // is reaped, so the waitpid before it does that if the engine's library has not.
            // Whichever of them reaps it, this call then fails and the wait ends.
            return ::kill(pid, 0) != 0;
        });
        if (!ended) sys::WaitProcess(pid, 1000);
        return ended;
    }

    SkinManager mSkins;
    bool mOnDisplay = false;
};

TEST_F(LoginOnXvfbTest, AMemberTypesNameAndPasswordIntoThePageAndSignsIn) {
    mWeb.SetSignInMember("demo", "secret", kAccountId, kSession, "127.0.0.1", mServer.Port());
    // The fixture's Open is of no use here, because it settles through EngineOf, which accepts
    // only the headless engine.
    LoginWnd::Open();
    LoginWnd* window = Find();
    ASSERT_NE(window, nullptr);
    LoginHtml& page = *window->GetPage();
    ASSERT_EQ(dynamic_cast<web::HeadlessEngine*>(page.GetEngine()), nullptr) << "the engine of an X display";
    ASSERT_TRUE(LoopUntil([&] { return page.IsWindowVisible(); })) << "the sign-in page did not show";

    // The page's own background (#EAF4FB) once it is painted; its two text boxes on it.
    web::Screen screen(LoginDisplay());
    ASSERT_TRUE(screen.Open());
    const win::RECT shown = page.GetWindowRect();
    // A visible view may not be painted yet. Both signs are awaited: more than half of it in the
    // background colour, and at least two white bands for the name and password boxes.
    ASSERT_TRUE(LoopUntil([&] {
        screen.Capture();
        return screen.Share(shown, 0xEAF4FB, 8) > 0.5 && WhiteBoxes(screen, shown, 150).size() >= 2;
    })) << "the page was not painted";
    const std::vector<win::POINT> boxes = WhiteBoxes(screen, shown, 150);
    // The page's button: the middle of its blue.
    int32_t buttonTop = shown.bottom, buttonBottom = 0;
    for (int32_t y = shown.top; y < shown.bottom; ++y) {
        // Skips rows with fewer than 60 pixels of the button's blue: in a view 400 wide, a share
        // of 0.1 is 40 and is skipped, while 0.2 is 80 and counts. If no row counts, the top stays
        // at the view's bottom edge and the bottom at 0, which the assertion below catches.
        if (screen.Share(win::RECT{shown.left, y, shown.right, y + 1}, 0x3D9BE0, 8) * shown.Width() < 60) continue;
        buttonTop = std::min(buttonTop, y);
        buttonBottom = y;
    }
    ASSERT_LT(buttonTop, buttonBottom) << "no button on the page";
    const auto at = [](const win::POINT& point) {
        return std::vector<std::string>{"mousemove", std::to_string(point.x), std::to_string(point.y), "click", "1"};
    };

    // Typed as a member types: click into the name box, type, Tab to the password box, type. Keys
    // reach the page in order, while a click into the second box could land after the first keys.
    ASSERT_TRUE(RunXdotool(at(boxes[0])));
    ASSERT_TRUE(RunXdotool({"type", "--delay", "40", "demo"}));
    ASSERT_TRUE(RunXdotool({"key", "Tab"}));
    ASSERT_TRUE(RunXdotool({"type", "--delay", "40", "secret"}));
    std::string name, password;
    // The end of xdotool does not mean that the page has handled the keys, so the fields are read
    // again until both hold the whole text.
    EXPECT_TRUE(LoopUntil([&] {
        page.GetTextValue("account_name", name);
        page.GetTextValue("password", password);
        return name == "demo" && password == "secret";
    })) << "typed: " << name << " / " << password;
    // The condition is true at once, so this gives everything one more turn and captures after it
    // for the picture.
    LoopUntil([&] {
        screen.Capture();
        return true;
    });
    screen.WritePng(PicturePath("login_x11.png"));
    // Typing alone must not sign in, so the login below can be put down to the click.
    EXPECT_EQ(mPresence.GetLoginStatus(), LoginStatus::UnLogin);

    ASSERT_TRUE(RunXdotool(at({shown.left + shown.Width() / 2, (buttonTop + buttonBottom) / 2})));
    ASSERT_TRUE(LoopUntil([&] { return mPresence.GetLoginStatus() == LoginStatus::Login; }))
        << "the client did not sign in";
    const UserInfo& user = UserInfo::GetInstance();
    EXPECT_EQ(user.mAccountId, kAccountId);
    EXPECT_EQ(user.mAccountName, "demo");
    EXPECT_EQ(user.mPasswordDigest, Helper::GetMD5String("secret"));
    EXPECT_FALSE(window->IsWindowVisible());
}

TEST_F(LoginOnXvfbTest, AFailedLoadShowsTheLinkErrorInsteadOfTheEnginesPage) {
    mWeb.SetFailure(kPagePath, {testservice::Failure::NotFound, "", 0});
    LoginWnd::Open();
    LoginWnd* window = Find();
    ASSERT_NE(window, nullptr);
    LoginHtml& page = *window->GetPage();
    ASSERT_TRUE(LoopUntil([&] { return window->GetRelinkButton().IsWindowVisible(); }));
    EXPECT_TRUE(window->GetStatus().IsWindowVisible());
    EXPECT_EQ(window->GetStatus().GetWindowText(), Helper::LoadResourceString(LoginWnd::kLinkErrorStringId));
    // The engine's own page would come with a completed document: the view stays hidden after it.
    EXPECT_FALSE(LoopUntil([&] { return page.IsWindowVisible(); }, 3));
    // The wait above is expected to run out: for three seconds the view has to stay hidden, and
    // this checks it once more at the end.
    EXPECT_FALSE(page.IsWindowVisible());
    web::Screen screen(LoginDisplay());
    ASSERT_TRUE(screen.Open());
    screen.Capture();
    EXPECT_FALSE(screen.ShowsText(window->GetWindowRect())) << "an error page shows";
    // The window's skin background around the notice, and the relink button drawn with its caption.
    EXPECT_LT(screen.Share(window->GetWindowRect(), 0x000000, 48), 0.05);
    // Two shares tell a drawn button from a blank one: more than 1% dark pixels for the caption's
    // strokes, and more than 30% light ones for the face behind them.
    const win::RECT relink = window->GetRelinkButton().GetWindowRect();
    EXPECT_GT(screen.Share(relink, 0x000000, 96), 0.01) << "the caption";
    EXPECT_GT(screen.Share(relink, 0xFFFFFF, 48), 0.3) << "the button's face";
    screen.WritePng(PicturePath("login_x11_link_error.png"));
}

}  // namespace
}  // namespace tavlin

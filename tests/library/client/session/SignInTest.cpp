/*
 * Drives the presence handler end to end over loopback, with a real presence link and transfer
 * manager talking to a presence server and a web host that live in the test process. Blocks from
 * the network thread wait until the test ticks the link, so the tests do something and then call
 * RunUntil for its effect. A lost link takes one step more, because its event is posted and has to
 * be dispatched. Time-outs and reconnect ticks run on the application's own clock, which moves by
 * mApp.Tick. The signed-in member lives in the UserInfo singleton, so the fixture saves and
 * restores it.
 */
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "library/client/net/CdrRecord.h"
#include "library/client/net/CdrStreams.h"
#include "library/client/net/PresenceLinkman.h"
#include "library/client/net/TvThreadManager.h"
#include "library/client/session/LoginReconnecter.h"
#include "library/client/session/MainWnd.h"
#include "library/client/session/MasterWnd.h"
#include "library/client/session/PresenceHandler.h"
#include "library/client/session/UserInfoPanel.h"
#include "library/client/ui/PromptBox.h"
#include "library/client/ui/SkinArchive.h"
#include "library/client/ui/SkinManager.h"
#include "library/common/ClientOptions.h"
#include "library/common/Helper.h"
#include "library/common/UserInfo.h"
#include "platform/gdi/ScreenShot.h"
#include "platform/gdi/WindowDc.h"
#include "platform/skin/SkinLibrary.h"
#include "platform/ui/StringTable.h"
#include "platform/ui/Tray.h"
#include "platform/win/Display.h"
#include "platform/win/Window.h"
#include "tavlin_client/resources/ProgramResources.h"
#include "tests/library/client/net/LinkTestSupport.h"
#include "tests/library/client/session/SessionTestSupport.h"
#include "tests/library/common/TestApplication.h"
#include "tests/support/MessagePump.h"
#include "tests/support/Pictures.h"
#include "tests/support/TempFolder.h"
#include "tools/testservice/PresenceServer.h"
#include "tools/testservice/web/WebHost.h"

namespace tavlin {
namespace {

// Given to the scripted server, the web host's member and the connect call alike, so that all
// three agree on one session. The first test also searches the log for it.
constexpr const char* kSession = "demo-session";

// The session application with a transfer manager and a skin manager of its own in place of the
// pointers a test would set.
class SignInApplication : public test::SessionApplication {
public:
    // Null until SetUp makes the manager, and again once a test or TearDown resets it.
    TvThreadManager* GetThreadManager() override { return transfers.get(); }
    SkinManager* GetSkinManager() override { return &skins; }
    std::unique_ptr<TvThreadManager> transfers;
    // Hides the base class's pointer of the same name, which stays null here; callers reach this
    // object through the override of GetSkinManager.
    SkinManager skins;
};

// The answers the server gives a member who signs in. SignIn waits for the nick name and the 30
// tokens, and the first test expects the signature and the 120, so a change here has to be made
// there too. The role and the later coins and token figures agree on purpose: the expected values
// hold whichever was applied last.
testservice::PresenceScript DemoScript() {
    testservice::PresenceScript script;
    script.accountId = 1000;
    script.sessionId = kSession;
    script.domain = DomainRsp{1, "skin/default", ""};
    script.role.nickName = "demo";
    script.role.signature = "hello";
    script.role.coins = 120;
    script.role.token = 30;
    script.role.bodyType = 1;
    script.onlineParam = OnlineParamInf{10, 5, 0, 0};
    script.coinsToken = UpdateCoinsTokenInf{120, 30};
    return script;
}

// The presence handler, the real presence link and transfers against the stand-in presence
// server and web host.
class SignInTest : public LoopbackTest {
protected:
    void SetUp() override {
        test::UsePrivateRuntimeFolder();  // before any thread starts: setenv races a reader of the environment
        LoopbackTest::SetUp();
        Logger::GetInstance()->SetLevel(LogLevel::Func);
        ASSERT_TRUE(mApp.clock.Start());
        ASSERT_TRUE(mServer.Start());
        ASSERT_TRUE(mWeb.Start());
        // The same account and session that SignIn connects with; both appear in the path of the
        // web request the first test looks for.
        mWeb.SetMember(1000, kSession);
        TransferSettings settings;
        settings.webHost = [this] { return mWeb.GetHostOption(); };
        // A constant in place of a random number keeps the runs repeatable.
        settings.nextRandom = [] { return 1; };
        settings.localFolder = mTemp.Path();
        mApp.transfers = std::make_unique<TvThreadManager>(settings);
        mApp.presence = &mPresence;
        // Has to come before a test connects, or the link's events would find no handler.
        mPresence.RegisterEvents();
        win::UseDisplayBackend(win::CreateHeadlessBackend(1024, 768));
        ui::UseTrayBackend(ui::CreateHeadlessTray());
        resources::RegisterProgramResources();
        ui::SetStringLanguage(ui::kLanguageChinese);
        Helper::SetStringResourceSource([](int32_t id) { return ui::LoadString(id); });
        Helper::Hooks().presenceLoginStatus = [](PresenceHandler& presence) {
            return static_cast<int32_t>(presence.GetLoginStatus());
        };
        // Copied before a test signs in, because signing in overwrites the shared instance.
        mSavedUser = UserInfo::GetInstance();
    }
    // Takes things down from the user's side to the network's. Windows go while the tray, the
    // handler and the application still exist. The handler stops listening before the link closes,
    // and both clients, transfers and link, end before the servers they talk to, so that the
    // shutdown is not taken for a dropped connection.
    void TearDown() override {
        for (win::HWND hwnd : win::GetTopLevelWindows()) win::DestroyWindow(hwnd);
        ui::UseTrayBackend(nullptr);
        Helper::Hooks().presenceLoginStatus = nullptr;
        mPresence.UnregisterEvents();
        // The first test has already done this; resetting an empty pointer does nothing.
        mApp.transfers.reset();
        mLink.Fini();
        mServer.Stop();
        mWeb.Stop();
        Helper::SetStringResourceSource(nullptr);
        UserInfo::GetInstance() = mSavedUser;
        LoopbackTest::TearDown();
    }
    // Returns when the member's data has arrived rather than at the login itself: the name and the
    // tokens are read from UserInfo, which the handler fills as the server's answers are ticked
    // through the link.
    void SignIn() {
        UserInfo::GetInstance().mServerHost.clear();
        UserInfo::GetInstance().mDomainId = 1;
        mPresence.SetAutoSignIn(true);
        mPresence.ConnectPresenceServer(1000, kSession, "127.0.0.1", mServer.Port(), 1);
        const UserInfo& user = UserInfo::GetInstance();
        ASSERT_TRUE(RunUntil([&] { return user.mNickName == "demo" && user.mTokens == 30; }));
    }
    // Runs the link's tick for every block the network thread queues until done or a wait runs out.
    bool RunUntil(const std::function<bool()>& done) {
        // The condition is tested before each tick, so one that already holds consumes no block.
        // Fifty ticks are the limit.
        for (int i = 0; i < 50 && !done(); ++i) {
            // A tick that gets nothing within kWaitMs ends the run as a failure without asking
            // done() again.
            if (!TickWhenDelivered(mLink, kWaitMs)) return false;
        }
        // Asks once more even when the loop stopped because done() was true, so a condition with
        // side effects, such as DispatchAll, must bear being repeated.
        return done();
    }
    // The domain request the server received, as "client web".
    std::string DomainRequest() {
        for (const std::string& body : mServer.Bodies()) {
            CdrInput in(body.data(), body.size());
            uint16_t code = 0;
            // Reading the two-byte code moves the input on, so that the request's own fields come
            // next. CdrRead below runs only when the code matches; other bodies are passed over,
            // and with no match the result is empty.
            CdrReadShort(in, code);
            DomainReq request;
            if (code == PresenceProtocol::C_REQ_DOMAIN && CdrRead(in, request)) {
                return std::to_string(request.clientDomainId) + " " + std::to_string(request.webDomainId);
            }
        }
        return {};
    }
    // Compares the first two bytes, low byte first: a wanted code of 0x0102 needs a body that
    // starts 0x02, 0x01. The casts matter where char is signed, since a byte of 0x80 would
    // otherwise compare as -128 and not as 128.
    bool ServerGot(uint16_t wanted) {
        for (const std::string& body : mServer.Bodies()) {
            if (body.size() >= 2 && static_cast<uint8_t>(body[0]) == (wanted & 0xFF) &&
                static_cast<uint8_t>(body[1]) == (wanted >> 8)) {
                return true;
            }
        }
        return false;
    }

    // Declared first because the link takes its dispatcher; members are destroyed in reverse
    // order, so the dispatcher outlives the link. For the same reason mTemp stands before mWeb,
    // which is given its path.
    SignInApplication mApp;
    PresenceLinkman mLink{mApp.dispatcher};
    PresenceHandler mPresence;
    testservice::PresenceServer mServer{DemoScript()};
    test::TempFolder mTemp{"tavlin-sign-in"};
    testservice::WebHost mWeb{mTemp.Path()};
    UserInfo mSavedUser{"/nonexistent/"};
};

// Covers the whole sign-in, including the web request that follows it. That request is sent by a
// transfer worker, so SignIn returning does not mean the web host has seen it yet.
TEST_F(SignInTest, TheDemoMemberSignsIn) {
    SignIn();
    const UserInfo& user = UserInfo::GetInstance();
    EXPECT_EQ(mPresence.GetLoginStatus(), LoginStatus::Login);
    EXPECT_EQ(DomainRequest(), "1 1");
    EXPECT_TRUE(ServerGot(PresenceProtocol::C_REQ_ROLE));
    EXPECT_EQ(user.mRoleText, "hello");
    EXPECT_EQ(user.mPrice, 120);

    const std::string path = "/client/user/auto_sign_in/1000/demo-session";
    int gets = 0;
    // Waits up to 500 times 10 ms, about five seconds. The count starts from zero on each pass
    // that matters, as the loop ends at the first pass that finds something; a doubled request
    // seen in that pass would give 2 and fail.
    for (int i = 0; i < 500 && gets == 0; ++i) {
        for (const auto& request : mWeb.GetRequests()) gets += request.path == path ? 1 : 0;
        if (gets == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(gets, 1);
    mApp.transfers.reset();  // the worker's last line is written
    EXPECT_TRUE(mLog->Contains("auto_sign_in"));
    // The request's path holds the session, yet the log line about it must not.
    EXPECT_FALSE(mLog->Contains(kSession));
}

TEST_F(SignInTest, TheTrayIconOpensTheMasterWindowWithTheMembersCard) {
    // Drawn over the sample skin, as the program draws it.
    const char* sources = std::getenv("TAVLIN_SOURCE_DIR");
    // An unset variable fails the test instead of skipping it, as the skin archive is found only
    // through it.
    ASSERT_NE(sources, nullptr);
    const std::string skinFolder = mTemp.File("sign-in-skin");
    std::string error;
    ASSERT_TRUE(UnpackSkinArchive(std::string(sources) + "/assets/res/skin/domains/1/tavlin.urf", skinFolder, error))
        << error;
    ASSERT_TRUE(skin::SkinLibrary::Instance().LoadSkin(skinFolder));
    gdi::InstallWindowDcHooks();
    auto* mainWnd = new MainWnd();
    ASSERT_TRUE(mainWnd->CreateHidden());
    mApp.mainWnd = mainWnd;
    SignIn();
    ASSERT_TRUE(ui::ClickHeadlessTrayIcon(mainWnd->GetSafeHwnd(), MainWnd::kTrayIconId, win::WM_LBUTTONUP));
    test::PumpMessages();
    MasterWnd* master = nullptr;
    for (win::HWND hwnd : win::GetTopLevelWindows()) {
        // The window is picked by its type. A handle without a Wnd object gives null, and a
        // dynamic_cast of null is null again, so such windows drop out.
        if (auto* found = dynamic_cast<MasterWnd*>(ui::Wnd::FromHandlePermanent(hwnd))) master = found;
    }
    ASSERT_NE(master, nullptr);
    EXPECT_TRUE(win::IsWindowVisible(master->GetSafeHwnd()));
    const win::RECT place = master->GetWindowRect();
    EXPECT_EQ(place.left, 524);
    EXPECT_EQ(place.top, 50);
    EXPECT_EQ(master->GetUserPanel().GetNickName().GetWindowText(), "demo");
    const std::string png = test::PicturePath("master_window.png");
    EXPECT_TRUE(gdi::WriteScreenPng(png)) << png;
    // The picture: the skin's window with its blue bar, no unpainted (black) area, and the
    // member's name written on the card.
    const auto screen = win::ComposeScreen({1024, 768});
    // The screen is one array of rows 1024 pixels wide: (524, 50) is element 50 * 1024 + 524 =
    // 51724. The mask drops the top byte, so that black compares equal to 0 whatever that byte
    // holds.
    auto at = [&](int32_t x, int32_t y) { return screen[static_cast<size_t>(y) * 1024 + static_cast<size_t>(x)] & 0xFFFFFF; };
    int32_t black = 0, bar = 0, all = 0;
    for (int32_t y = place.top; y < place.bottom; ++y) {
        for (int32_t x = place.left; x < place.right; ++x) {
            ++all;
            black += at(x, y) == 0;
            const uint32_t pixel = at(x, y);
            // Blue is the low byte and red the high one of the 24 bits. 0x2080E0 counts, with blue
            // 224 over 192 and over red 32 + 100; white does not, as 255 is not over 355.
            bar += (pixel & 0xFF) > 0xC0 && (pixel & 0xFF) > (pixel >> 16) + 100;  // the bar's blues
        }
    }
    // Allows less than a fiftieth of the window: of 100000 pixels, fewer than 2000 may be black.
    EXPECT_LT(black, all / 50) << "unpainted pixels in the master window";
    EXPECT_GT(bar, 500) << "the skin's blue bar";
    const win::RECT name = master->GetUserPanel().GetNickName().GetWindowRect();
    int32_t ink = 0;
    for (int32_t y = name.top; y < name.bottom; ++y) {
        // Counts the dark pixels, those with a blue part under 128, inside the name's own
        // rectangle.
        for (int32_t x = name.left; x < name.right; ++x) ink += (at(x, y) & 0xFF) < 0x80;
    }
    EXPECT_GT(ink, 10) << "the member's name";
    mApp.mainWnd = nullptr;
    // Done here and not left to TearDown, so that the windows are gone before the skin they draw
    // with is unloaded.
    for (win::HWND hwnd : win::GetTopLevelWindows()) win::DestroyWindow(hwnd);
    skin::SkinLibrary::Instance().ExitSkin();
}

TEST_F(SignInTest, NoticesTheStandInPushes) {
    int32_t inviter = 0;
    int32_t petMessage = 0;
    // This hook and the next write to locals of the test, which is why the hooks are emptied again
    // at its end.
    GetSessionHooks().showInvitation = [&inviter](const ServerQueryChatReq& request, win::HWND) {
        inviter = request.inviterId;
    };
    GetSessionHooks().showNotPlayedPetMessage = [&petMessage](int32_t id, win::HWND) { petMessage = id; };
    // Answers modal boxes at once, so that a notice does not wait for a user.
    ui::SetModalAnswerer([](uint32_t) -> std::optional<intptr_t> { return 1; });
    SignIn();
    ServerQueryChatReq invitation;
    invitation.inviterId = 77;
    invitation.inviterName = "friend";
    ASSERT_TRUE(mServer.PushInvitation(invitation));
    ASSERT_TRUE(mServer.PushNotPlayedPetMessage(3));
    ASSERT_TRUE(RunUntil([&] { return inviter == 77 && petMessage == 3; }));
    ASSERT_TRUE(mServer.PushLogout(4));
    ASSERT_TRUE(RunUntil([&] { return mApp.stops == 1; }));
    EXPECT_EQ(mPresence.GetLoginStatus(), LoginStatus::Login);  // a logout notice ends the program instead
    ui::SetModalAnswerer(nullptr);
    GetSessionHooks() = SessionHooks();
}

// The loss takes two steps: the link's tick takes in the closed connection and posts an event, and
// DispatchAll brings that event to the handler. This is why the condition itself dispatches, here
// and in the tests below.
TEST_F(SignInTest, ADroppedConnectionLosesTheLink) {
    SignIn();
    mServer.CloseClient();
    ASSERT_TRUE(RunUntil([&] {
        mApp.dispatcher.DispatchAll();  // the link posts the loss
        return mPresence.GetLoginStatus() == LoginStatus::LinkLost;
    }));
}

TEST_F(SignInTest, AServerThatNeverAnswersTheLoginEndsAsAFailedConnectionAfterTheTimeOut) {
    // An empty list of replies: the server takes the login and stays silent.
    mServer.Expect(PresenceProtocol::C_REQ_LOGIN_PRESENCE, [](const std::string&) { return std::vector<std::string>{}; });
    auto* mainWnd = new MainWnd();
    ASSERT_TRUE(mainWnd->CreateHidden());
    mApp.mainWnd = mainWnd;
    // The master window has to exist before the connection fails, as the prompt checked below
    // belongs to it.
    mainWnd->ShowMasterWnd();
    MasterWnd* master = nullptr;
    for (win::HWND hwnd : win::GetTopLevelWindows()) {
        if (auto* found = dynamic_cast<MasterWnd*>(ui::Wnd::FromHandlePermanent(hwnd))) master = found;
    }
    ASSERT_NE(master, nullptr);
    UserInfo::GetInstance().mServerHost.clear();
    mPresence.ConnectPresenceServer(1000, kSession, "127.0.0.1", mServer.Port(), 1);
    ASSERT_TRUE(TickWhenDelivered(mLink, kWaitMs));  // connected: the login goes out
    ASSERT_TRUE(mServer.WaitForBodies(1, kWaitMs));
    ASSERT_TRUE(ServerGot(PresenceProtocol::C_REQ_LOGIN_PRESENCE));

    const auto timeout = static_cast<uint32_t>(gClientConst.SIGN_IN_TIMEOUT);
    // Stops one second short of the limit, where the login must still be pending. The next two
    // ticks bring the clock to the limit and 50 ms past it.
    mApp.Tick(timeout - 1000);
    EXPECT_EQ(mPresence.GetLoginStatus(), LoginStatus::UnLogin);
    mApp.Tick(1000);
    mApp.Tick(50);
    ASSERT_TRUE(RunUntil([&] {
        mApp.dispatcher.DispatchAll();  // the link posts the loss
        return mPresence.GetLoginStatus() == LoginStatus::LinkLost;
    }));
    EXPECT_TRUE(mLog->Contains("did not accept the login"));
    ASSERT_NE(master->GetPrompt(), nullptr);
    EXPECT_EQ(master->GetPrompt()->GetText(), Helper::LoadResourceString(310));
    // Without this the comparison above would also hold if the string were missing and both sides
    // were empty.
    EXPECT_FALSE(Helper::LoadResourceString(310).empty());
    mApp.mainWnd = nullptr;
}

// The stand-in drops the link: the master window waits disabled while the web and the presence
// re-logins bring the member back with the session the site gives.
TEST_F(SignInTest, ALostLinkIsReconnectedThroughTheSiteAndThePresenceServer) {
    auto* mainWnd = new MainWnd();
    ASSERT_TRUE(mainWnd->CreateHidden());
    mApp.mainWnd = mainWnd;
    mainWnd->ShowMasterWnd();
    MasterWnd* master = nullptr;
    for (win::HWND hwnd : win::GetTopLevelWindows()) {
        if (auto* found = dynamic_cast<MasterWnd*>(ui::Wnd::FromHandlePermanent(hwnd))) master = found;
    }
    ASSERT_NE(master, nullptr);
    SignIn();
    UserInfo::GetInstance().mAccountName = "demo";
    mWeb.SetReconnectReply(testservice::WebHost::ReconnectSuccess("demo", 1000, "127.0.0.1", mServer.Port(), "fresh"));
    // The site's reply gives a session other than the first one, so the presence server must be
    // told to accept it. Both are set before the link drops, ready for the reconnecter.
    mServer.AcceptSession("fresh");

    mServer.CloseClient();
    ASSERT_TRUE(RunUntil([&] {
        mApp.dispatcher.DispatchAll();
        return mPresence.GetLoginStatus() == LoginStatus::LinkLost;
    }));
    EXPECT_FALSE(win::IsWindowEnabled(master->GetSafeHwnd()));
    PromptBox* prompt = master->GetPrompt();
    ASSERT_NE(prompt, nullptr);
    EXPECT_EQ(prompt->GetText(), Helper::LoadResourceString(310));

    LoginReconnecter& reconnecter = mPresence.GetReconnecter();
    mApp.Tick(LoginReconnecter::kDefaultTickMilliseconds);
    ASSERT_TRUE(reconnecter.IsFetching());
    // The fetch runs in real time on a worker, up to about ten seconds here, and its result
    // reaches the reconnecter only through DeliverResults. The application's clock stands still
    // meanwhile.
    for (int i = 0; i < 10000 && reconnecter.IsFetching(); ++i) {
        mApp.transfers->DeliverResults();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Must be checked before the link is ticked again: the server's answer to the second login
    // moves the reconnecter on to its empty state.
    ASSERT_NE(dynamic_cast<ReLoginPresenceState*>(reconnecter.GetState()), nullptr);
    ASSERT_TRUE(RunUntil([&] {
        mApp.dispatcher.DispatchAll();
        return mPresence.GetLoginStatus() == LoginStatus::Login;
    }));
    EXPECT_EQ(UserInfo::GetInstance().mSessionId, "fresh");
    EXPECT_NE(dynamic_cast<ReconnectEmptyState*>(reconnecter.GetState()), nullptr);
    EXPECT_TRUE(win::IsWindowEnabled(master->GetSafeHwnd()));
    // The prompt found at the loss is still there, on its way out, so the pointer taken earlier is
    // used.
    EXPECT_TRUE(prompt->IsFading());
    mApp.mainWnd = nullptr;
}

// The server is stopped before the first connection, so the handler goes to LinkLost without
// having been signed in. The clock is not ticked afterwards, which leaves the reconnecter in its
// first state, the web login.
TEST_F(SignInTest, AFailedFirstConnectionStartsTheWebRelogin) {
    mServer.Stop();
    UserInfo::GetInstance().mServerHost.clear();
    mPresence.ConnectPresenceServer(1000, kSession, "127.0.0.1", mServer.Port(), 1);
    ASSERT_TRUE(RunUntil([&] {
        mApp.dispatcher.DispatchAll();
        return mPresence.GetLoginStatus() == LoginStatus::LinkLost;
    }));
    EXPECT_NE(dynamic_cast<ReLoginWebState*>(mPresence.GetReconnecter().GetState()), nullptr);
}

}  // namespace
}  // namespace tavlin

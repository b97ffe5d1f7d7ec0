#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "library/client/net/PresenceLinkman.h"
#include "library/client/net/ProactorTask.h"
#include "library/client/session/PresenceHandler.h"
#include "library/client/net/UploadMovieCmd.h"
#include "library/client/studio/window/StudioPages.h"
#include "library/client/studio/window/UploadMediaPanel.h"
#include "library/client/ui/SkinArchive.h"
#include "library/common/LEC.h"
#include "library/common/UEC.h"
#include "platform/gdi/ScreenShot.h"
#include "platform/gdi/WindowDc.h"
#include "platform/skin/SkinLibrary.h"
#include "tests/library/client/net/LinkTestSupport.h"
#include "tests/library/client/studio/window/StudioWindowTestSupport.h"
#include "tools/testservice/PresenceServer.h"

namespace tavlin::test {
namespace {

constexpr uint32_t kWaitMs = 5000;

// In the folder TAVLIN_PICTURE_DIR names, else in the test's temporary folder.
std::string PicturePath(const std::string& name) {
    const char* pictures = std::getenv("TAVLIN_PICTURE_DIR");
    return (pictures ? std::string(pictures) : ::testing::TempDir()) + "/" + name;
}

testservice::PresenceScript MemberScript() {
    testservice::PresenceScript script;
    script.accountId = kMemberId;
    script.sessionId = kMemberSession;
    script.domain = DomainRsp{1, "skin/default", ""};
    script.role.nickName = "demo";
    script.role.coins = 120;
    script.role.token = 30;
    script.role.bodyType = 1;
    script.onlineParam = OnlineParamInf{10, 5, 0, 0};
    script.coinsToken = UpdateCoinsTokenInf{120, 30};
    return script;
}

// The studio over the sample skin for a member signed in to the stand-in presence server through
// the real link; the pages come from the stand-in web host.
class StudioIntegrationTest : public StudioTest {
protected:
    void SetUp() override {
        StudioTest::SetUp();
        ASSERT_EQ(ProactorTask::Instance()->Start(1), 0);
        ProactorTask::Instance()->ReleaseThreads();
        ASSERT_TRUE(mServer.Start());
        const char* sources = std::getenv("TAVLIN_SOURCE_DIR");
        ASSERT_NE(sources, nullptr);
        mSkinFolder = StudioHosts::MakeFolder() + "/skin";
        std::string error;
        ASSERT_TRUE(UnpackSkinArchive(std::string(sources) + "/assets/res/skin/domains/1/tavlin.urf", mSkinFolder,
                                      error))
            << error;
        ASSERT_TRUE(skin::SkinLibrary::Instance().LoadSkin(mSkinFolder));
        gdi::InstallWindowDcHooks();
        TransferSettings settings;
        settings.webHost = [] { return TheStudioHosts().web.GetHostOption(); };
        settings.nextRandom = [] { return 1; };
        settings.localFolder = ::testing::TempDir();
        mApp.transfers = std::make_unique<TvThreadManager>(settings);
        mApp.presence = &mPresence;
        mPresence.RegisterEvents();
        Helper::Hooks().presenceLoginStatus = [](PresenceHandler& presence) {
            return static_cast<int32_t>(presence.GetLoginStatus());
        };
    }
    void TearDown() override {
        for (win::HWND hwnd : win::GetTopLevelWindows()) win::DestroyWindow(hwnd);
        Helper::Hooks().presenceLoginStatus = nullptr;
        mPresence.UnregisterEvents();
        mApp.transfers.reset();
        mLink.Fini();
        mServer.Stop();
        ProactorTask::Instance()->Stop();
        ProactorTask::Instance()->Wait(kWaitMs);
        ProactorTask::DeleteInstance();
        skin::SkinLibrary::Instance().ExitSkin();
        StudioTest::TearDown();
    }
    void SignIn() {
        UserInfo& user = UserInfo::GetInstance();
        user.mServerHost.clear();
        user.mSessionId.clear();
        user.mNickName.clear();
        mPresence.SetAutoSignIn(true);
        mPresence.ConnectPresenceServer(kMemberId, kMemberSession, "127.0.0.1", mServer.Port(), 1);
        for (int i = 0; i < 50 && user.mNickName != "demo"; ++i) {
            if (!TickWhenDelivered(mLink, kWaitMs)) break;
        }
        ASSERT_EQ(user.mNickName, "demo");
        ASSERT_EQ(mPresence.GetLoginStatus(), LoginStatus::Login);
    }
    static web::HeadlessEngine& EngineOf(HtmlView& view) {
        return dynamic_cast<web::HeadlessEngine&>(*view.GetEngine());
    }

    PresenceLinkman mLink{mApp.dispatcher};
    PresenceHandler mPresence;
    testservice::PresenceServer mServer{MemberScript()};
    std::string mSkinFolder;
};

TEST_F(StudioIntegrationTest, TheNewsTabShowsTheMembersPageWhichOpensScriptsOnlyFromTheWebHost) {
    SignIn();
    const size_t mark = RequestMark();
    mainWnd->ShowTavlinWnd(UsingType::Information, "", 0);
    mApp.dispatcher.DispatchAll();
    TavlinWnd* studio = Helper::GetTavlinWnd();
    ASSERT_NE(studio, nullptr);
    auto* page = dynamic_cast<InformationHtml*>(studio->GetActivePanel());
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(WaitForRequest(mark, RedirectOf("/client/hotpage/1/1")));
    SettlePage(*page);
    const web::Document* document = page->GetEngine()->GetDocument();
    ASSERT_NE(document, nullptr);
    EXPECT_TRUE(document->GetUrl().ends_with("/client/hotpage/1/1")) << document->GetUrl();
    const std::string* html = EngineOf(*page).GetHtml();
    ASSERT_NE(html, nullptr);
    EXPECT_NE(html->find("热讯"), std::string::npos);
    EXPECT_TRUE(win::IsWindowVisible(page->GetSafeHwnd()));
    EXPECT_EQ(studio->GetWindowText(), "热讯");
    EXPECT_TRUE(win::IsWindowEnabled(studio->GetSafeHwnd()));
    PumpMessages();
    const std::string png = PicturePath("studio.png");
    EXPECT_TRUE(gdi::WriteScreenPng(png)) << png;

    MainWnd::SetPendingMediaId(-1);
    page->Navigate2("http://" + TheStudioHosts().foreign.GetHostOption() + "/client/hotpage/1/0");
    SettlePage(*page);
    EXPECT_EQ(EngineOf(*page).CallExternalFromPage("OnOpenAnimationScript", {int32_t{7}}, nullptr),
              com::E_ACCESSDENIED);
    page->Navigate2(Helper::MakeRedirectUrl("/client/hotpage/1/0"));
    SettlePage(*page);
    EXPECT_EQ(EngineOf(*page).CallExternalFromPage("OnOpenAnimationScript", {int32_t{0}}, nullptr), com::S_OK);
    EXPECT_EQ(MainWnd::GetPendingMediaId(), -1);
    mApp.dispatcher.DispatchAll();
    EXPECT_EQ(MainWnd::GetPendingMediaId(), 0);
    EXPECT_EQ(studio->GetWndLogic().GetUsingType(), UsingType::Movie);
    EXPECT_EQ(studio->GetWindowText(), "动画");
}

// The export window as the upload form sees it.
class UploadOwner : public ui::Wnd, public IUploadMediaOwner {
public:
    void ShowChoicePage() override {}
};

TEST_F(StudioIntegrationTest, AGuestSignsUpOnTheSiteFromTheUploadFormWhichThenSendsTheMovieOnce) {
    SignIn();
    UserInfo::GetInstance().mAccountName = "guest_12";
    std::vector<UploadMovieData> sent;
    std::vector<std::string> nickNames;
    EventProbe ui(mApp.dispatcher, EventType::UserInterface, [&sent](Event* e) {
        if (e->GetCode() == UEC::GetScriptCategories) {
            if (auto* list = PointerParam<UploadMediaPanel::Categories>(e->GetUserData())) *list = {{3, "搞笑"}};
        } else if (e->GetCode() == UEC::SetUploadData) {
            if (auto* data = PointerParam<UploadMovieData>(e->GetUserData())) sent.push_back(*data);
        }
    });
    EventProbe logic(mApp.dispatcher, EventType::Logic, [&nickNames](Event* e) {
        const char* const* name = e->GetUserData().Get<const char*>();
        if (e->GetCode() == LEC::NickNameChanged && name && *name) nickNames.push_back(*name);
    });
    UploadOwner owner;
    ASSERT_TRUE(owner.CreateEx(0, "", "保存动画", win::WS_POPUP | win::WS_VISIBLE, {100, 100, 575, 437}, nullptr, 0));
    auto form = std::make_unique<UploadMediaPanel>(&owner);
    ASSERT_TRUE(form->Create(&owner));
    form->ShowWindow(win::SW_SHOW);
    win::SetWindowText(form->GetDlgItem(UploadMediaPanel::kTitleId), "海边");

    const size_t mark = RequestMark();
    win::SendMessage(form->GetSafeHwnd(), win::WM_COMMAND, ui::IDOK, 0);
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(owner.GetWindowText(), "注册成为正式用户，上传动画到网站");
    SignUpHtml* page = form->GetSignUpPage();
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(WaitForRequest(mark, "/client/user/sign_up"));
    SettlePage(*page);
    EXPECT_TRUE(win::IsWindowVisible(page->GetSafeHwnd()));
    EXPECT_FALSE(win::IsWindowVisible(form->GetDlgItem(UploadMediaPanel::kSignUpPromptId)));
    EXPECT_FALSE(win::IsWindowVisible(form->GetDlgItem(UploadMediaPanel::kTitleId)));

    EXPECT_EQ(EngineOf(*page).CallExternalFromPage("OnSignedUp", {std::string("member_1"), std::string("小爱")},
                                                   nullptr),
              com::S_OK);
    EXPECT_FALSE(Helper::IsGuestAccount(UserInfo::GetInstance().mAccountName));
    EXPECT_EQ(nickNames, std::vector<std::string>{"小爱"});
    EXPECT_EQ(owner.GetWindowText(), "保存动画");
    EXPECT_TRUE(win::IsWindowVisible(form->GetDlgItem(UploadMediaPanel::kTitleId)));
    EXPECT_FALSE(win::IsWindowVisible(page->GetSafeHwnd()));
    // The form goes on by itself, once.
    EXPECT_TRUE(PumpUntil(mApp.dispatcher, [&sent] { return !sent.empty(); }));
    PumpMessages();
    mApp.dispatcher.DispatchAll();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].title, "海边");
    EXPECT_EQ(sent[0].categoryId, 3);
    form.reset();
    owner.DestroyWindow();
}

}  // namespace
}  // namespace tavlin::test

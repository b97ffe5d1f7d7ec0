/*
 * Tests the news and sign-up pages on the headless engine by calling their script functions as a
 * page would. One small HTML file is served by two hosts, so the same call can be made from the
 * studio's own web host and from a foreign origin, and only the origin differs. Effects are read
 * from three places: events caught by a log, the calls a recording owner notes, and the
 * process-wide user info. A page has to be opened and settled before its functions are called,
 * because access depends on the address it shows.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "library/client/studio/window/StudioPages.h"
#include "library/common/LEC.h"
#include "library/common/UEC.h"
#include "platform/web/HeadlessEngine.h"
#include "tests/library/client/studio/window/StudioWindowTestSupport.h"

namespace tavlin::test {
namespace {

// Notes the owner's calls in order, so that a test can compare both their number and their
// sequence. A resume with false gets its own text and cannot pass for a successful one.
class RecordingOwner : public ISignUpOwner {
public:
    void HideSignUpPrompt() override { calls.push_back("hide"); }
    void ResumeAfterSignUp(bool signedUp) override { calls.push_back(signedUp ? "resume" : "resume false"); }
    std::vector<std::string> calls;
};

class StudioPagesTest : public StudioTest {
protected:
    void SetUp() override {
        StudioTest::SetUp();
        // Both hosts serve this folder, so one file gives each of them the page.
        std::ofstream(TheStudioHosts().folder + "/page.html") << "<html><body><h1>page</h1></body></html>";
        mParent = win::CreateWindowEx(0, ui::AfxRegisterWndClass(0), "parent", win::WS_POPUP | win::WS_VISIBLE, 0, 0,
                                      300, 200, nullptr, 0, nullptr);
        // The pages need a ui::Wnd as parent, so the bare window is wrapped. TearDown detaches the
        // wrapper before the base class destroys the windows, which leaves it holding no dead
        // handle.
        mParentWnd.Attach(mParent);
    }
    void TearDown() override {
        mParentWnd.Detach();
        StudioTest::TearDown();
    }
    static web::HeadlessEngine& EngineOf(HtmlView& view) {
        // The cast is to a reference, so a view on another engine throws std::bad_cast instead of
        // yielding null.
        return dynamic_cast<web::HeadlessEngine&>(*view.GetEngine());
    }
    static std::string PageOf(const testservice::WebHost& host) {
        return "http://" + host.GetHostOption() + "/page.html";
    }
    // Returns after the page has settled, so a script call that follows runs against the new
    // address.
    void Open(HtmlView& view, const std::string& url) {
        view.Navigate2(url);
        SettlePage(view);
    }

    win::HWND mParent = nullptr;
    ui::Wnd mParentWnd;
};

TEST_F(StudioPagesTest, TheNewsPageQueuesTheScriptForTheNextTickAndOnlyForPagesOfTheWebHost) {
    auto* page = new InformationHtml();
    ASSERT_TRUE(page->Create({0, 0, 300, 200}, &mParentWnd, nullptr));
    std::vector<int32_t> loads;
    EventLog log(mApp.dispatcher, {EventType::UserInterface}, [&loads](Event* event) {
        // The payload must hold an int32_t for the load to be noted. An event with the right code
        // but another payload leaves the list short and fails the test.
        int32_t mediaId = -1;
        if (event->GetCode() == UEC::LoadScprit && event->GetUserData().Get(mediaId)) loads.push_back(mediaId);
        return std::string();
    });
    // The foreign page is tried first, while the list is empty. Dispatching afterwards shows that
    // the refused call left nothing in the queue either.
    Open(*page, PageOf(TheStudioHosts().foreign));
    EXPECT_EQ(EngineOf(*page).CallExternalFromPage("OnOpenAnimationScript", {int32_t{7}}, nullptr),
              com::E_ACCESSDENIED);
    mApp.dispatcher.DispatchAll();
    EXPECT_TRUE(loads.empty());

    Open(*page, PageOf(TheStudioHosts().web));
    // Zero is passed on like any other id. The list grows from 0 to 1 for the id 7 and from 1 to 2
    // for the id 0, each time at the dispatch and not at the call.
    for (const int32_t mediaId : {7, 0}) {
        const size_t before = loads.size();
        EXPECT_EQ(EngineOf(*page).CallExternalFromPage("OnOpenAnimationScript", {mediaId}, nullptr), com::S_OK);
        EXPECT_EQ(loads.size(), before);  // queued, not sent
        mApp.dispatcher.DispatchAll();
        ASSERT_EQ(loads.size(), before + 1);
        EXPECT_EQ(loads.back(), mediaId);
    }
    EXPECT_EQ(loads.size(), 2u);
}

TEST_F(StudioPagesTest, ASignedUpGuestBecomesAMemberAndTheOwnerGoesOn) {
    UserInfo::GetInstance().mAccountName = "guest_12";
    RecordingOwner owner;
    auto* page = new SignUpHtml();
    ASSERT_TRUE(page->Create({0, 0, 300, 200}, &mParentWnd, &owner));
    Open(*page, PageOf(TheStudioHosts().web));
    // Loading the page is enough to hide the prompt; no script function has been called yet.
    EXPECT_EQ(owner.calls, (std::vector<std::string>{"hide"}));
    EXPECT_TRUE(win::IsWindowVisible(page->GetSafeHwnd()));

    std::vector<std::string> names;
    EventLog log(mApp.dispatcher, {EventType::Logic}, [&names](Event* event) {
        const char* name = nullptr;
        if (event->GetCode() == LEC::NickNameChanged && event->GetUserData().Get(name) && name) names.push_back(name);
        return std::string();
    });
    web::HeadlessEngine& engine = EngineOf(*page);
    // One byte over the limit, the shortest name that is too long.
    const std::string tooLong(SignUpHtml::kMaxNameBytes + 1, 'a');
    // Four inputs that must change nothing: an empty account, an empty nickname, an account that
    // is too long, and a nickname of the byte 0xFF, which never occurs in UTF-8. The page still
    // gets S_OK, so it cannot tell a rejected name from an accepted one by the result.
    for (const auto& [account, nick] : std::vector<std::pair<std::string, std::string>>{
             {"", "nick"}, {"alice", ""}, {tooLong, "nick"}, {"alice", "\xff"}}) {
        EXPECT_EQ(engine.CallExternalFromPage("OnSignedUp", {account, nick}, nullptr), com::S_OK);
    }
    EXPECT_TRUE(Helper::IsGuestAccount(UserInfo::GetInstance().mAccountName));
    EXPECT_TRUE(names.empty());

    // The same engine and page are used after the rejected calls, which shows that a failed
    // attempt does not block a later valid one.
    EXPECT_EQ(engine.CallExternalFromPage("OnSignedUp", {std::string("alice"), std::string("小爱")}, nullptr),
              com::S_OK);
    EXPECT_EQ(UserInfo::GetInstance().mAccountName, "alice");
    EXPECT_EQ(UserInfo::GetInstance().mNickName, "小爱");
    EXPECT_FALSE(Helper::IsGuestAccount(UserInfo::GetInstance().mAccountName));
    // The log holds the name although nothing was dispatched after the call, so the change is
    // announced during the call. A single entry also shows that it is announced once.
    EXPECT_EQ(names, (std::vector<std::string>{"小爱"}));
    EXPECT_EQ(owner.calls, (std::vector<std::string>{"hide", "resume"}));

    // The alert reaches the list through the prompt hook that the base fixture installs, so no box
    // has to be looked for on the display.
    EXPECT_EQ(engine.CallExternalFromPage("OnAlert", {std::string("注册失败")}, nullptr), com::S_OK);
    EXPECT_EQ(prompts, (std::vector<std::string>{"注册失败"}));
}

// The arguments would be accepted from the web host, so the refusal can come only from the page's
// origin.
TEST_F(StudioPagesTest, AForeignPageCannotSignUp) {
    UserInfo::GetInstance().mAccountName = "guest_12";
    RecordingOwner owner;
    auto* page = new SignUpHtml();
    ASSERT_TRUE(page->Create({0, 0, 300, 200}, &mParentWnd, &owner));
    Open(*page, PageOf(TheStudioHosts().foreign));
    EXPECT_EQ(EngineOf(*page).CallExternalFromPage("OnSignedUp", {std::string("alice"), std::string("x")}, nullptr),
              com::E_ACCESSDENIED);
    EXPECT_EQ(UserInfo::GetInstance().mAccountName, "guest_12");
    // The prompt is hidden for a foreign page as well; what the origin decides is whether the
    // owner resumes.
    EXPECT_EQ(owner.calls, (std::vector<std::string>{"hide"}));
}

}  // namespace
}  // namespace tavlin::test

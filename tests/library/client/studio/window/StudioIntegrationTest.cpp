/*
 * Follows two roads through the studio's web pages, with a signed-in member and local hosts. The
 * first opens the news tab and lets page script call into the client, once from a foreign host and
 * once from the web host. The second takes a guest from the upload form to the sign-up page and
 * back, with event probes recording what the form sends. Both call page functions through the
 * headless engine and dispatch queued events where an effect comes later.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "library/client/net/UploadMovieCmd.h"
#include "library/client/studio/window/StudioPages.h"
#include "library/client/studio/window/UploadMediaPanel.h"
#include "library/common/LEC.h"
#include "library/common/UEC.h"
#include "platform/gdi/ScreenShot.h"
#include "tests/library/client/studio/window/StudioIntegrationSupport.h"

namespace tavlin::test {
namespace {

TEST_F(StudioIntegrationTest, TheNewsTabShowsTheMembersPageWhichOpensScriptsOnlyFromTheWebHost) {
    SignIn();
    // Taken before the tab opens, so that the wait below looks at requests from here on.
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

    // The page will pass 0, a valid id, so the start value has to be something else for the change
    // to show.
    MainWnd::SetPendingMediaId(-1);
    // The path is the same as in the accepted case below; the host is what differs, and the call
    // is refused because of it.
    page->Navigate2("http://" + TheStudioHosts().foreign.GetHostOption() + "/client/hotpage/1/0");
    SettlePage(*page);
    EXPECT_EQ(EngineOf(*page).CallExternalFromPage("OnOpenAnimationScript", {int32_t{7}}, nullptr),
              com::E_ACCESSDENIED);
    page->Navigate2(Helper::MakeRedirectUrl("/client/hotpage/1/0"));
    SettlePage(*page);
    EXPECT_EQ(EngineOf(*page).CallExternalFromPage("OnOpenAnimationScript", {int32_t{0}}, nullptr), com::S_OK);
    // The call has already returned S_OK, but its effect is queued: the id stays -1 until the
    // dispatch, which sets it to 0 and moves the studio to the movie tab.
    EXPECT_EQ(MainWnd::GetPendingMediaId(), -1);
    mApp.dispatcher.DispatchAll();
    EXPECT_EQ(MainWnd::GetPendingMediaId(), 0);
    EXPECT_EQ(studio->GetWndLogic().GetUsingType(), UsingType::Movie);
    EXPECT_EQ(studio->GetWindowText(), "动画");
}

// The export window as the upload form sees it.
class UploadOwner : public ui::Wnd, public IUploadMediaOwner {
public:
    // The interface demands it, but this test checks nothing about the choice page.
    void ShowChoicePage() override {}
};

TEST_F(StudioIntegrationTest, AGuestSignsUpOnTheSiteFromTheUploadFormWhichThenSendsTheMovieOnce) {
    SignIn();
    // With this name the form treats the user as a guest, so OK leads to the sign-up page and
    // sends nothing yet.
    UserInfo::GetInstance().mAccountName = "guest_12";
    std::vector<UploadMovieData> sent;
    std::vector<std::string> nickNames;
    // The probes write into the vectors above by reference. Being declared later, they are
    // destroyed first.
    EventProbe ui(mApp.dispatcher, EventType::UserInterface, [&sent](Event* e) {
        if (e->GetCode() == UEC::GetScriptCategories) {
            // The form asks by passing a pointer to its list, and the probe answers by filling it.
            // The one category, 3, is the id expected in the movie data at the end.
            if (auto* list = PointerParam<UploadMediaPanel::Categories>(e->GetUserData())) *list = {{3, "搞笑"}};
        } else if (e->GetCode() == UEC::SetUploadData) {
            // Copied during the event, as the pointer may not outlive it.
            if (auto* data = PointerParam<UploadMovieData>(e->GetUserData())) sent.push_back(*data);
        }
    });
    EventProbe logic(mApp.dispatcher, EventType::Logic, [&nickNames](Event* e) {
        // Two null checks are needed: one for an event that holds no such value, one for a held
        // pointer that is itself null.
        const char* const* name = e->GetUserData().Get<const char*>();
        if (e->GetCode() == LEC::NickNameChanged && name && *name) nickNames.push_back(*name);
    });
    UploadOwner owner;
    ASSERT_TRUE(owner.CreateEx(0, "", "保存动画", win::WS_POPUP | win::WS_VISIBLE, {100, 100, 575, 437}, nullptr, 0));
    auto form = std::make_unique<UploadMediaPanel>(&owner);
    ASSERT_TRUE(form->Create(&owner));
    form->ShowWindow(win::SW_SHOW);
    // Typed before the sign-up; the same title must still be in the data sent after it.
    win::SetWindowText(form->GetDlgItem(UploadMediaPanel::kTitleId), "海边");

    const size_t mark = RequestMark();
    // SendMessage returns once the form has handled the command, so the checks can follow at once.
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

    // Plays the site's part when a sign-up is done, passing the new account name and nickname. By
    // the time it returns, the account is no longer a guest's, the nickname event has arrived and
    // the form is back in place of the page.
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
    // The wait above stops at the first send. Another round of messages and events gives a second
    // one the chance to show up, so that the count of 1 means something.
    PumpMessages();
    mApp.dispatcher.DispatchAll();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].title, "海边");
    EXPECT_EQ(sent[0].categoryId, 3);
    // The form was given a pointer to the owner, so it goes first.
    form.reset();
    owner.DestroyWindow();
}

}  // namespace
}  // namespace tavlin::test

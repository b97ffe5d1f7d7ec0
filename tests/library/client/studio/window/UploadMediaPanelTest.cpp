/*
 * Fills in the upload form by window messages and checks what it hands over or which prompt it
 * shows. The fixture plays the rest of the program: mOnEvent answers the form's questions for
 * categories and the figure's name, and records each SetUploadData event in mSent. OK leads either
 * to one such event, to a prompt in mPrompts, or for a guest to the sign-up page, after which the
 * upload goes on through the message queue.
 */
#include "library/client/studio/window/UploadMediaPanel.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "library/client/net/UploadMovieCmd.h"
#include "library/common/HelperHooks.h"
#include "library/common/UEC.h"
#include "platform/ui/CommonControlConstants.h"
#include "platform/ui/Constants.h"
#include "platform/ui/ControlConstants.h"
#include "platform/win/Constants.h"
#include "platform/win/Window.h"
#include "tests/library/client/studio/window/BoxTestSupport.h"
#include "tests/library/client/ui/PageTestSupport.h"

namespace tavlin {
namespace {

// The export window as the form sees it.
class ExportWindow : public ui::Wnd, public IUploadMediaOwner {
public:
    void ShowChoicePage() override { ++choicePages; }
    int choicePages = 0;
};

class UploadMediaPanelTest : public test::BoxFixture {
protected:
    void SetUp() override {
        BoxFixture::SetUp();
        Helper::Hooks().promptBox = [this](const std::string& text, win::HWND, bool, uint32_t) { mPrompts.push_back(text); };
        // Has to be in place before Open(), because the form asks for its categories and the name
        // while it is being created. Answers are written through the pointers in the event; upload
        // data is copied, so it stays readable after the event.
        mOnEvent = [this](Event* e) {
            if (e->GetType() != EventType::UserInterface) return;
            if (e->GetCode() == UEC::GetScriptCategories) {
                if (auto* list = PointerParam<UploadMediaPanel::Categories>(e->GetUserData())) *list = mCategories;
            } else if (e->GetCode() == UEC::GetPreviewRoleName) {
                if (auto* name = PointerParam<std::string>(e->GetUserData())) *name = "小水手";
            } else if (e->GetCode() == UEC::SetUploadData) {
                if (auto* data = PointerParam<UploadMovieData>(e->GetUserData())) mSent.push_back(*data);
                if (auto* parent = PointerParam<win::HWND>(e->GetPayload3())) mSentParent = *parent;
            }
        };
        // The owner must be visible, since a child window counts as visible only if its parents
        // are. Its title is also the one the sign-up test expects to come back.
        ASSERT_TRUE(mOwner.CreateEx(0, "", "导出动画", win::WS_POPUP | win::WS_VISIBLE, {100, 100, 560, 460}, nullptr, 0));
        Open();
    }
    void TearDown() override {
        // The form holds a pointer to mOwner, so it goes first.
        mForm.reset();
        mOwner.DestroyWindow();
        Helper::Hooks().promptBox = nullptr;
        BoxFixture::TearDown();
    }
    void Open() {
        // Also replaces an open form, which lets a test change mCategories and have the form read
        // them again.
        mForm = std::make_unique<UploadMediaPanel>(&mOwner);
        ASSERT_TRUE(mForm->Create(&mOwner));
        mForm->ShowWindow(win::SW_SHOW);
    }
    win::HWND Item(int id) const { return mForm->GetDlgItem(id); }
    std::string Text(int id) const { return win::GetWindowText(Item(id)); }
    void Set(int id, const std::string& text) { win::SetWindowText(Item(id), text); }
    // Sends the command itself, so no button needs to be found, focused or clicked.
    void Ok() { win::SendMessage(mForm->GetSafeHwnd(), win::WM_COMMAND, ui::IDOK, 0); }

    // The ids 3 and 5 differ from the list positions 0 and 1, so sending a position in place of an
    // id would be noticed.
    UploadMediaPanel::Categories mCategories{{3, "搞笑"}, {5, "爱情"}};
    ExportWindow mOwner;
    std::unique_ptr<UploadMediaPanel> mForm;
    std::vector<std::string> mPrompts;
    std::vector<UploadMovieData> mSent;
    win::HWND mSentParent = nullptr;
};

TEST_F(UploadMediaPanelTest, OpensWithTheFiguresNameTheFirstCategoryAndPublic) {
    EXPECT_EQ(Text(UploadMediaPanel::kTagIds[0]), "小水手");
    EXPECT_EQ(Text(UploadMediaPanel::kTagIds[1]), "搞笑");
    EXPECT_EQ(win::SendMessage(Item(UploadMediaPanel::kCategoryId), ui::CB_GETCURSEL, 0, 0), 0);
    EXPECT_EQ(win::SendMessage(Item(UploadMediaPanel::kPublicId), ui::BM_GETCHECK, 0, 0), ui::BST_CHECKED);
    // Another category names tag 2.
    win::SendMessage(Item(UploadMediaPanel::kCategoryId), ui::CB_SETCURSEL, 1, 0);
    // Setting the selection by message does not notify the parent, so the notification a user's
    // choice would cause is sent by hand.
    win::SendMessage(mForm->GetSafeHwnd(), win::WM_COMMAND,
                     static_cast<win::WPARAM>(win::MAKELPARAM(UploadMediaPanel::kCategoryId, ui::CBN_SELCHANGE)),
                     reinterpret_cast<win::LPARAM>(Item(UploadMediaPanel::kCategoryId)));
    EXPECT_EQ(Text(UploadMediaPanel::kTagIds[1]), "爱情");
    Set(UploadMediaPanel::kTitleId, "海边");
    win::SendMessage(Item(UploadMediaPanel::kPrivateId), ui::BM_CLICK, 0, 0);
    Ok();
    ASSERT_EQ(mSent.size(), 1u);
    EXPECT_EQ(mSent[0].categoryId, 5);
    EXPECT_EQ(mSent[0].title, "海边");
    // Private was clicked, and security is false for it.
    EXPECT_FALSE(mSent[0].security);
    // The three tags left blank add no separators.
    EXPECT_EQ(mSent[0].tags, "小水手;爱情");
    EXPECT_EQ(mSentParent, mOwner.GetSafeHwnd());
}

// The title may have 20 bytes and the description 128. A Chinese character counts as two: ten make
// 20 and pass, eleven make 22 and are refused.
TEST_F(UploadMediaPanelTest, TitlesAndDescriptionsAreCheckedInBytes) {
    struct Case {
        std::string title, description;
        const char* prompt;  // null: accepted
    };
    const std::string chinese10 = "一二三四五六七八九十";
    const Case cases[] = {
        {std::string(20, 'a'), "", nullptr},
        {std::string(21, 'a'), "", "短片名称不可以为空，并且不能多于20个字符"},
        {chinese10, "", nullptr},
        {chinese10 + "一", "", "短片名称不可以为空，并且不能多于20个字符"},
        {"", "", "短片名称不可以为空，并且不能多于20个字符"},
        {"t", std::string(128, 'd'), nullptr},
        {"t", std::string(129, 'd'), "短片描述不能多于128字"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title + " " + std::to_string(c.description.size()));
        // One form serves all the cases, so both records are emptied to keep an earlier result out
        // of the next check.
        mSent.clear();
        mPrompts.clear();
        Set(UploadMediaPanel::kTitleId, c.title);
        Set(UploadMediaPanel::kDescriptionId, c.description);
        Ok();
        // Either the upload or the prompt must come, not both: a refused case leaves mSent empty,
        // an accepted one leaves mPrompts empty.
        EXPECT_EQ(mSent.size(), c.prompt ? 0u : 1u);
        EXPECT_EQ(mPrompts, c.prompt ? std::vector<std::string>{c.prompt} : std::vector<std::string>{});
        if (!c.prompt && !mSent.empty()) {
            EXPECT_EQ(mSent[0].title, c.title);
        }
    }
}

TEST_F(UploadMediaPanelTest, TagsAreCleanedAndJoined) {
    std::string joined;
    // The semicolon separates tags in the result, so one inside a tag becomes a space. Outer
    // blanks are trimmed and empty tags skipped.
    EXPECT_TRUE(UploadMediaPanel::JoinTags({"a;b", "", " c ", "d", ""}, joined));
    EXPECT_EQ(joined, "a b;c;d");
    EXPECT_TRUE(UploadMediaPanel::JoinTags({"", "", "", "", ""}, joined));
    EXPECT_EQ(joined, "");
    // The tab and line break are trimmed before the length is checked: five characters of two
    // bytes make exactly 10, the limit. Six make 12 and are refused.
    EXPECT_TRUE(UploadMediaPanel::JoinTags({"\t五个汉字啊\r\n"}, joined));
    EXPECT_EQ(joined, "五个汉字啊");
    EXPECT_FALSE(UploadMediaPanel::JoinTags({"六个汉字啊啊"}, joined));
    // Through the form: a tag too long is refused.
    Set(UploadMediaPanel::kTitleId, "t");
    // Eleven bytes, one over the limit, in the last tag field; the valid title makes sure that the
    // tag is what gets refused.
    Set(UploadMediaPanel::kTagIds[4], std::string(11, 'x'));
    Ok();
    EXPECT_TRUE(mSent.empty());
    EXPECT_EQ(mPrompts, std::vector<std::string>{"每个Tag都不能多于10字"});
}

TEST_F(UploadMediaPanelTest, WithoutACategoryOkRefusesAndSendsNothing) {
    mCategories.clear();
    // The form from SetUp() has already read its categories, so a new one is needed to see the
    // empty list.
    Open();
    EXPECT_EQ(Text(UploadMediaPanel::kTagIds[1]), "");
    // A valid title leaves the missing category as the reason for the refusal.
    Set(UploadMediaPanel::kTitleId, "t");
    Ok();
    EXPECT_TRUE(mSent.empty());
    EXPECT_EQ(mPrompts, std::vector<std::string>{"还没有可选的分类，暂时不能上传"});
}

TEST_F(UploadMediaPanelTest, CancelHidesTheFormAndShowsTheChoicesAgain) {
    win::SendMessage(mForm->GetSafeHwnd(), win::WM_COMMAND, ui::IDCANCEL, 0);
    // The form is hidden but not destroyed; its window is still there to be asked.
    EXPECT_FALSE(win::IsWindowVisible(mForm->GetSafeHwnd()));
    EXPECT_EQ(mOwner.choicePages, 1);
    EXPECT_TRUE(mSent.empty());
}

TEST_F(UploadMediaPanelTest, AGuestSignsUpFirstAndTheFormGoesOnByItself) {
    // The account name lives in a singleton, and the form looks at it when OK is pressed.
    UserInfo::GetInstance().mAccountName = "guest_7";
    Set(UploadMediaPanel::kTitleId, "海边");
    Ok();
    EXPECT_TRUE(mSent.empty());
    ASSERT_TRUE(mForm->GetSignUpPage());  // shown once its document is there
    EXPECT_TRUE(win::IsWindowVisible(Item(UploadMediaPanel::kSignUpPromptId)));
    EXPECT_FALSE(win::IsWindowVisible(Item(UploadMediaPanel::kTitleId)));
    EXPECT_EQ(win::GetWindowText(mOwner.GetSafeHwnd()), "注册成为正式用户，上传动画到网站");
    // Taking the prompt away does not by itself bring the form's fields back; that is left to
    // ResumeAfterSignUp().
    mForm->HideSignUpPrompt();
    EXPECT_FALSE(win::IsWindowVisible(Item(UploadMediaPanel::kSignUpPromptId)));

    UserInfo::GetInstance().mAccountName = "ann";  // the page signed the guest up
    mForm->ResumeAfterSignUp(true);
    EXPECT_EQ(win::GetWindowText(mOwner.GetSafeHwnd()), "导出动画");
    EXPECT_TRUE(win::IsWindowVisible(Item(UploadMediaPanel::kTitleId)));
    EXPECT_FALSE(win::IsWindowVisible(mForm->GetSignUpPage()->GetSafeHwnd()));
    // The upload is not sent inside ResumeAfterSignUp() but waits in the message queue, so it
    // appears after the pump. The title typed before the sign-up must still be there.
    EXPECT_TRUE(mSent.empty());
    test::PumpMessages();
    ASSERT_EQ(mSent.size(), 1u);
    EXPECT_EQ(mSent[0].title, "海边");
}

}  // namespace
}  // namespace tavlin

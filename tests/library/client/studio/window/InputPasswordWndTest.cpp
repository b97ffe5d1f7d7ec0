/*
 * Drives a password prompt window with window messages and checks what it stores in UserInfo,
 * which events it raises and when it closes. The fixture builds a fresh visible box for each test,
 * collects prompt texts in mPrompts and clears the recorded events, so a test sees what its own
 * input caused. Tests put text in the edit field, send commands to mHwnd and then read the shared
 * digest. The last test swaps the fixture's box for the one opened through the session hook.
 */
#include "library/client/studio/window/InputPasswordWnd.h"

#include <string>
#include <vector>

#include "library/client/session/LoginReconnecter.h"
#include "library/common/HelperHooks.h"
#include "library/common/UEC.h"
#include "platform/ui/Constants.h"
#include "platform/win/Constants.h"
#include "platform/win/Window.h"
#include "tests/library/client/studio/window/BoxTestSupport.h"

namespace tavlin {
namespace {

class InputPasswordWndTest : public test::BoxFixture {
protected:
    void SetUp() override {
        BoxFixture::SetUp();
        // The hook captures this, so TearDown has to clear it; a later prompt would otherwise
        // write to the mPrompts of a destroyed fixture.
        Helper::Hooks().promptBox = [this](const std::string& text, win::HWND, bool, uint32_t) {
            mPrompts.push_back(text);
        };
        mBox = new InputPasswordWnd(nullptr);
        ASSERT_TRUE(mBox->Create(nullptr));
        mHwnd = mBox->GetSafeHwnd();
        mBox->ShowWindow(win::SW_SHOW);
        // Drops what was recorded while the box was created and shown, so the event counts in the
        // tests start at zero.
        mEvents.Clear();
    }
    void TearDown() override {
        // Asks the handle rather than mBox, because the re-login test has already destroyed the
        // box and DestroyWindow must not run on it twice.
        if (win::IsWindow(mHwnd)) mBox->DestroyWindow();
        Helper::Hooks().promptBox = nullptr;
        BoxFixture::TearDown();
    }
    void Type(const std::string& text) {
        win::SetWindowText(mBox->GetDlgItem(InputPasswordWnd::kEditId), text);
    }

    InputPasswordWnd* mBox = nullptr;
    win::HWND mHwnd = nullptr;
    std::vector<std::string> mPrompts;
};

TEST_F(InputPasswordWndTest, ShowsItsCaptionMessageAndAPasswordField) {
    EXPECT_EQ(win::GetWindowText(mHwnd), "TAVLIN");
    EXPECT_EQ(win::GetWindowText(mBox->GetDlgItem(InputPasswordWnd::kCaptionId)), "密码:");
    EXPECT_EQ(win::GetWindowText(mBox->GetDlgItem(InputPasswordWnd::kMessageId)),
              "网络中断,为了你的帐号安全,请重新输入密码");
    EXPECT_EQ(win::GetWindowText(mBox->GetDlgItem(ui::IDOK)), "确定");
    EXPECT_TRUE(win::GetWindowLongPtr(mBox->GetDlgItem(InputPasswordWnd::kEditId), win::GWL_STYLE) & ui::ES_PASSWORD);
    mBox->SetPrompt("密码不对");
    EXPECT_EQ(win::GetWindowText(mBox->GetDlgItem(InputPasswordWnd::kMessageId)), "密码不对");
}

TEST_F(InputPasswordWndTest, EscapeAndTheCloseButtonLeaveItOpenAndSendNothing) {
    Type("secret");
    // A Windows dialog turns Escape into a command with IDCANCEL, and the close button sends
    // SC_CLOSE, so both ways out are covered without a key or the mouse.
    win::SendMessage(mHwnd, win::WM_COMMAND, ui::IDCANCEL, 0);
    win::SendMessage(mHwnd, win::WM_SYSCOMMAND, win::SC_CLOSE, 0);
    EXPECT_TRUE(win::IsWindow(mHwnd));
    EXPECT_TRUE(win::IsWindowVisible(mHwnd));
    EXPECT_TRUE(mEvents.All().empty());
    EXPECT_EQ(UserInfo::GetInstance().mPasswordDigest, "");
}

TEST_F(InputPasswordWndTest, EveryOkKeepsTheDigestAndAsksForTheReLogin) {
    Type("secret");
    win::SendMessage(mHwnd, win::WM_COMMAND, ui::IDOK, 0);
    EXPECT_EQ(UserInfo::GetInstance().mPasswordDigest, "5eb65d433a752f20d1da4eb86c784c8a");
    EXPECT_EQ(Count(EventType::UserInterface, UEC::InputPasswordOK), 1);
    // The box stays open after OK, so the same window takes a second password, whose digest must
    // replace the first and raise a second event.
    Type("abc");
    win::SendMessage(mHwnd, win::WM_COMMAND, ui::IDOK, 0);
    EXPECT_EQ(UserInfo::GetInstance().mPasswordDigest, "9098b617171e5464c43a69093fed6963");
    EXPECT_EQ(Count(EventType::UserInterface, UEC::InputPasswordOK), 2);
    EXPECT_TRUE(win::IsWindowVisible(mHwnd));
    EXPECT_TRUE(mPrompts.empty());
}

TEST_F(InputPasswordWndTest, AnEmptyPasswordIsRefusedWithAPrompt) {
    // Seeds a digest and types nothing, which shows that a refused OK leaves the earlier value
    // alone.
    UserInfo::GetInstance().mPasswordDigest = "9098b617171e5464c43a69093fed6963";
    win::SendMessage(mHwnd, win::WM_COMMAND, ui::IDOK, 0);
    EXPECT_EQ(mPrompts, std::vector<std::string>{"请输入密码"});
    EXPECT_EQ(Count(EventType::UserInterface, UEC::InputPasswordOK), 0);
    EXPECT_EQ(UserInfo::GetInstance().mPasswordDigest, "9098b617171e5464c43a69093fed6963");
}

}  // namespace
}  // namespace tavlin

namespace tavlin {
namespace {

TEST_F(InputPasswordWndTest, TheReLoginOpensOneBoxAndClosesItWithItsHandle) {
    // Closes the fixture's box first, so that it cannot be mistaken for the one the hook opens.
    mBox->DestroyWindow();
    InputPasswordWnd::InstallHooks();
    std::unique_ptr<ReLoginPasswordBox> handle = GetSessionHooks().openPasswordBox();
    ASSERT_TRUE(handle);
    handle->SetPrompt("密码错误");
    handle->ShowForeground();
    // The box is found as the foreground window, so ShowForeground has to run before this.
    const win::HWND box = win::GetForegroundWindow();
    ASSERT_TRUE(win::IsWindowVisible(box));
    EXPECT_EQ(win::GetWindowText(ui::Wnd::FromHandlePermanent(box)->GetDlgItem(InputPasswordWnd::kMessageId)), "密码错误");
    handle.reset();
    EXPECT_FALSE(win::IsWindow(box));
}

}  // namespace
}  // namespace tavlin

/*
 * Opens the master window through the main window, as the client does, and checks its layout, its
 * buttons and its reactions to status, chat and figure events. Clicks are sent as WM_COMMAND to
 * the panel that owns the button, and their effect is read from event logs or from the list of
 * opened addresses. User data is one shared object, so tests change it in place and expect the
 * window to pick the new values up. The signature caption is tested without a window.
 */
#include "library/client/session/MasterWnd.h"

#include "library/client/session/ComponentPanel.h"
#include "library/client/session/UserInfoPanel.h"
#include "library/client/ui/PromptBox.h"
#include "library/common/LEC.h"
#include "library/common/OpenFailureNotice.h"
#include "library/common/UEC.h"
#include "library/common/UsingType.h"
#include "platform/ui/ControlConstants.h"
#include "platform/sys/Process.h"
#include "platform/win/Constants.h"
#include "tests/ScopedEnv.h"
#include "tests/support/MessagePump.h"
#include "tests/support/TempFolder.h"
#include "tests/library/client/session/SessionTestSupport.h"

namespace tavlin {
namespace {

using test::EventLog;

// Keeps the main window and the master window it opened. No presence handler is registered, so the
// status is announced to the window directly.
class MasterWndTest : public test::SessionTest<> {
protected:
    void SetUp() override {
        SessionTest::SetUp();
        // Set before the windows are made, so that the card can show the nickname and the
        // redirects can carry account and session.
        UserInfo::GetInstance().mAccountId = 1000;
        UserInfo::GetInstance().mSessionId = "s1";
        UserInfo::GetInstance().mNickName = "demo";
        mMain = new MainWnd();
        ASSERT_TRUE(mMain->CreateHidden());
        mApp.mainWnd = mMain;
        mMain->ShowMasterWnd();
        // The master window is found by its class among the top-level windows; the check after the
        // loop stops a test that would otherwise use a null pointer.
        for (win::HWND hwnd : win::GetTopLevelWindows()) {
            if (auto* master = dynamic_cast<MasterWnd*>(ui::Wnd::FromHandlePermanent(hwnd))) mMaster = master;
        }
        ASSERT_NE(mMaster, nullptr);
    }
    void TearDown() override {
        // Cleared before the base teardown, so the application no longer points at the main window
        // while that runs.
        mApp.mainWnd = nullptr;
        SessionTest::TearDown();
    }
    // The rectangle of a child in its parent's client coordinates.
    static win::RECT InParent(const ui::Wnd& child) {
        // Only the corner is converted; the size is taken from the screen rectangle. A child 276
        // wide whose corner lands at x 3 therefore ends at 279. The child must have a parent
        // window.
        win::RECT rect = child.GetWindowRect();
        win::POINT origin{rect.left, rect.top};
        win::ScreenToClient(win::GetParent(child.GetSafeHwnd()), &origin);
        return {origin.x, origin.y, origin.x + rect.right - rect.left, origin.y + rect.bottom - rect.top};
    }
    // Sends the status by value on the logic channel, skipping the network events that would
    // normally lead to it.
    void SetStatus(LoginStatus::Enum status) { Send(EventType::Logic, LEC::LoginStatusChange, status); }

    MainWnd* mMain = nullptr;
    MasterWnd* mMaster = nullptr;
};

// The two panels meet without a gap: the active one runs from 71 to 409, 338 high, and the system
// one from 409 to 446, 37 high. Both are 276 wide in a window of 282.
TEST_F(MasterWndTest, SizeAndPlaceFollowTheLayoutKeys) {
    const win::RECT window = mMaster->GetWindowRect();
    EXPECT_EQ(window.right - window.left, 282);
    EXPECT_EQ(window.bottom - window.top, 482);
    EXPECT_EQ(window.left, 524);
    EXPECT_EQ(window.top, 50);
    const win::RECT active = InParent(mMaster->GetActivePanel());
    const win::RECT system = InParent(mMaster->GetSystemPanel());
    EXPECT_EQ(active.top, 71);
    EXPECT_EQ(active.bottom, 409);
    EXPECT_EQ(system.top, 409);
    EXPECT_EQ(system.bottom, 446);
    EXPECT_EQ(active.right - active.left, 276);
    EXPECT_EQ(system.right - system.left, 276);
    // Point (0, 0) of the screen lies outside the window at (524, 50) and still counts as caption.
    EXPECT_EQ(win::SendMessage(mMaster->GetSafeHwnd(), win::WM_NCHITTEST, 0, 0), win::HTCAPTION);
}

// SetUp has already opened the window, so this is the second call, and counting the windows shows
// whether another was made.
TEST_F(MasterWndTest, ASecondOpenBringsTheFirstForward) {
    mMain->ShowMasterWnd();
    int masters = 0;
    for (win::HWND hwnd : win::GetTopLevelWindows()) {
        if (dynamic_cast<MasterWnd*>(ui::Wnd::FromHandlePermanent(hwnd))) ++masters;
    }
    EXPECT_EQ(masters, 1);
}

TEST_F(MasterWndTest, TheHelpFrameButtonOpensTheHelpPage) {
    // Frame button 700 is not handled: the answer is 0 and no address is opened. The next number,
    // 701, is the help button.
    EXPECT_EQ(win::SendMessage(mMaster->GetSafeHwnd(), 1892, 512, 700), 0);
    EXPECT_TRUE(opened.empty());
    EXPECT_EQ(win::SendMessage(mMaster->GetSafeHwnd(), 1892, 512, 701), 1);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_NE(opened[0].find("/client/user/redirect/1000/s1/?url=%2Fhelp"), std::string::npos);
}

// The prompt is replaced and not stacked: each lost link leaves one current prompt, and an older
// one fades away.
TEST_F(MasterWndTest, ALostLinkDisablesWithOnePrompt) {
    SetStatus(LoginStatus::LinkLost);
    PromptBox* first = mMaster->GetPrompt();
    ASSERT_NE(first, nullptr);
    EXPECT_FALSE(win::IsWindowEnabled(mMaster->GetSafeHwnd()));
    // A click must not close this prompt, since the window under it stays disabled until the link
    // is back.
    EXPECT_FALSE(first->mCloseOnClick);
    SetStatus(LoginStatus::LinkLost);
    // The first prompt is still alive while it fades, so its pointer can be read here.
    EXPECT_TRUE(first->IsFading());
    ASSERT_NE(mMaster->GetPrompt(), nullptr);
    EXPECT_NE(mMaster->GetPrompt(), first);
    EXPECT_FALSE(mMaster->GetPrompt()->IsFading());
    // Kept in a variable because GetPrompt gives null after the sign-in, while the fading state
    // still has to be checked.
    PromptBox* second = mMaster->GetPrompt();
    SetStatus(LoginStatus::Login);
    EXPECT_TRUE(win::IsWindowEnabled(mMaster->GetSafeHwnd()));
    EXPECT_TRUE(second->IsFading());
    EXPECT_EQ(mMaster->GetPrompt(), nullptr);
}

// Clicks all twelve buttons and checks place and effect of each. The table follows the order of
// the panel's items, so a button moved in one must move in the other.
TEST_F(MasterWndTest, TheFeatureButtons) {
    struct Case {
        int32_t x, y;
        const char* sends;
    };
    // Columns are 61 apart and rows 77. A text starting with 5 is a logged event: in "5/137 2 6"
    // channel 5 and code 137 are followed by tab type 2 and category 6. Texts starting with a
    // slash are pages behind the redirect.
    const Case cases[] = {
        {23, 21, "5/137 8 0"},  {84, 21, "5/137 3 0"},  {145, 21, "5/137 1 0"},  {206, 21, "5/137 7 0"},
        {23, 98, "5/137 2 6"},  {84, 98, "5/137 2 4"},  {145, 98, "5/137 2 5"},  {206, 98, "5/137 4 7"},
        {23, 175, "/my_tavlin"}, {84, 175, "/card/make"}, {145, 175, "/tournament"}, {206, 175, "forum"},
    };
    EventLog sent(mApp.dispatcher, {EventType::UserInterface}, [](Event* event) -> std::string {
        UsingType::Enum usingType{};
        // Starts at -1, so an event without a category is logged as -1 and cannot pass for
        // category 0.
        int32_t category = -1;
        event->GetUserData().Get(usingType);
        event->GetPayload3().Get(category);
        return std::to_string(usingType) + " " + std::to_string(category);
    });
    const auto& items = mMaster->GetActivePanel().GetItems();
    ASSERT_EQ(items.size(), 12u);
    for (size_t i = 0; i < items.size(); ++i) {
        const Case& c = cases[i];
        const win::RECT button = InParent(items[i]->GetButton());
        EXPECT_EQ(button.left, c.x) << i;
        EXPECT_EQ(button.top, c.y) << i;
        // Both records are emptied before each click, so what is found belongs to this button
        // alone.
        sent.Clear();
        opened.clear();
        mMaster->GetActivePanel().SendMessage(win::WM_COMMAND, static_cast<win::WPARAM>(items[i]->GetCtrlId()), 0);
        if (c.sends[0] == '5') {
            EXPECT_EQ(sent.Texts(), std::vector<std::string>{c.sends}) << i;
        } else if (std::string(c.sends) == "forum") {
            // The forum address is opened as it is, without the redirect, so it carries no
            // session.
            EXPECT_EQ(opened, std::vector<std::string>{"https://forum.tavlin.example/"});
        } else {
            ASSERT_EQ(opened.size(), 1u) << i;
            // The path has to be encoded: "/card/make" is looked for as "?url=%2Fcard%2Fmake".
            EXPECT_NE(opened[0].find("?url=" + Helper::PercentEncode(c.sends)), std::string::npos) << opened[0];
        }
    }
}

TEST_F(MasterWndTest, ARedirectCarriesTheSessionOfTheClick) {
    // The window was built with session s1. The address must carry fresh, so it is put together at
    // the click and not beforehand.
    UserInfo::GetInstance().mSessionId = "fresh";
    const auto& items = mMaster->GetActivePanel().GetItems();
    mMaster->GetActivePanel().SendMessage(win::WM_COMMAND, static_cast<win::WPARAM>(items[8]->GetCtrlId()), 0);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_NE(opened[0].find("/client/user/redirect/1000/fresh/?url=%2Fmy_tavlin"), std::string::npos);
}

// On a desktop without a browser the click is not lost in silence: the next tick tells the member
// over the window clicked in, and the prompt names the host only, never the session in the address.
TEST_F(MasterWndTest, AnAddressTheDesktopCannotOpenIsToldWithoutItsSession) {
    UserInfo::GetInstance().mSessionId = "secret-session";
    // Puts the real opening function in place of the recording one, so the failure comes from the
    // desktop call itself.
    GetSessionHooks().openUrl = &sys::ShellOpen;
    // Throws away failures left by earlier tests, which would otherwise add prompts to this one.
    sys::TakeFailedOpens();
    std::vector<std::string> prompts;
    std::vector<win::HWND> over;
    auto oldHook = Helper::Hooks().promptBox;
    Helper::Hooks().promptBox = [&](const std::string& text, win::HWND parent, bool, uint32_t) {
        prompts.push_back(text);
        over.push_back(parent);
    };
    // The click leaves no window behind in the failure itself that the test could name, so the
    // foreground window is set to the one the prompt must belong to.
    win::SetForegroundWindow(mMaster->GetSafeHwnd());
    {
        test::TempFolder noOpener;
        // With PATH pointing at an empty folder no program can be found to open the address. Both
        // objects end with the block: PATH is restored first, then the folder goes.
        ScopedEnv path("PATH", noOpener.Path());
        const auto& items = mMaster->GetActivePanel().GetItems();
        mMaster->GetActivePanel().SendMessage(win::WM_COMMAND, static_cast<win::WPARAM>(items[8]->GetCtrlId()), 0);
    }
    TellFailedOpens();
    // Put back before the checks, because a failing ASSERT leaves the test and the hook refers to
    // its local lists.
    Helper::Hooks().promptBox = oldHook;
    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_EQ(over[0], mMaster->GetSafeHwnd()) << "shown over the window clicked in, not under it";
    const std::string told = Helper::LoadResourceString(788);
    ASSERT_FALSE(told.empty());
    // Searching backwards from position 0 can match only at the start, so the prompt must begin
    // with the resource text and the address.
    EXPECT_EQ(prompts[0].rfind(told + " http://", 0), 0u) << prompts[0];
    EXPECT_EQ(prompts[0].find("secret-session"), std::string::npos) << prompts[0];
    EXPECT_EQ(prompts[0].find("redirect"), std::string::npos) << prompts[0];
    TellFailedOpens();
    EXPECT_EQ(prompts.size(), 1u) << "told once";
}

// Two separate things are followed: a chat disables both toggles, while the figure's state decides
// which one is visible.
TEST_F(MasterWndTest, TheFigureTogglesFollowChatAndFigure) {
    const auto& items = mMaster->GetSystemPanel().GetItems();
    ASSERT_EQ(items.size(), 5u);
    const win::HWND show = items[3]->GetButton().GetSafeHwnd();
    const win::HWND hide = items[4]->GetButton().GetSafeHwnd();
    EXPECT_TRUE(win::IsWindowVisible(show));  // nobody says the figure is shown
    EXPECT_FALSE(win::IsWindowVisible(hide));
    Send(EventType::Logic, LEC::LoginChat);
    EXPECT_FALSE(win::IsWindowEnabled(show));
    EXPECT_FALSE(win::IsWindowEnabled(hide));
    // From here on somebody answers that the figure is shown. The buttons do not change until the
    // next event makes the panel ask.
    EventLog asked(mApp.dispatcher, {EventType::Logic}, [](Event* event) -> std::string {
        if (event->GetCode() == LEC::IsSelfShow) *PointerParam<bool>(event->GetUserData()) = true;
        return {};
    });
    // Leaving the chat enables both toggles again and asks for the figure exactly once, which
    // swaps the visible one.
    Send(EventType::Logic, LEC::ClearRoom);
    EXPECT_TRUE(win::IsWindowEnabled(show));
    EXPECT_TRUE(win::IsWindowEnabled(hide));
    EXPECT_EQ(asked.Count(EventType::Logic, LEC::IsSelfShow), 1);
    EXPECT_TRUE(win::IsWindowVisible(hide));
    EXPECT_FALSE(win::IsWindowVisible(show));
    // This event brings the state with it, so the panel can switch without a question.
    Send(EventType::Logic, LEC::ShowSelf, false);
    EXPECT_TRUE(win::IsWindowVisible(show));
    EXPECT_FALSE(win::IsWindowVisible(hide));
    const win::RECT settings = InParent(items[0]->GetButton());
    EXPECT_EQ(settings.left, 155);
    EXPECT_EQ(settings.top, 6);
    EXPECT_EQ(InParent(items[3]->GetButton()).left, 5);
}

TEST_F(MasterWndTest, AClickElsewhereInTheWindowEndsTheEdit) {
    UserInfoPanel& card = mMaster->GetUserPanel();
    card.SendMessage(win::WM_COMMAND, UserInfoPanel::kSignatureButtonId, 0);
    ASSERT_TRUE(card.IsEditing());
    const win::RECT bar = mMaster->GetActivePanel().GetWindowRect();
    // Two pixels in from the panel's corner is clear of the buttons, the first of which starts at
    // (23, 21), so no command is set off.
    win::InjectMouseMove({bar.left + 2, bar.top + 2});
    win::InjectMouseButton(win::MouseButton::Left, true);
    EXPECT_FALSE(card.IsEditing());  // the parent heard of the press before it was queued
    // The release and the pumping leave no held button or queued message for later tests.
    win::InjectMouseButton(win::MouseButton::Left, false);
    test::PumpMessages();
}

// Up to 32 counted bytes a signature stays whole; above that it is cut to at most 28 and gets
// three dots.
TEST(SignatureCaption, CutsLongSignaturesAtWholeCharacters) {
    EXPECT_EQ(UserInfoPanel::SignatureCaption(std::string(40, 'a')), std::string(28, 'a') + "...");
    EXPECT_EQ(UserInfoPanel::SignatureCaption(std::string(32, 'b')), std::string(32, 'b'));
    // In these strings a Chinese character takes three bytes but counts as two. Seventeen count 34
    // and are cut to fourteen, which count 28. The substr calls work on the real bytes, hence the
    // factor 3.
    std::string chinese;
    for (int i = 0; i < 17; ++i) chinese += "开";  // 34 bytes as the service counts them
    std::string cut;
    for (int i = 0; i < 14; ++i) cut += "开";
    EXPECT_EQ(UserInfoPanel::SignatureCaption(chinese), cut + "...");
    // 1 + 2 x 16 = 33 bytes: 28 bytes end one byte into the 14th character, which stays out.
    EXPECT_EQ(UserInfoPanel::SignatureCaption("a" + chinese.substr(0, 16 * 3)), "a" + cut.substr(0, 13 * 3) + "...");
}

TEST_F(MasterWndTest, TheCardShowsNameAndSignatureAndEndsTheEditOnEnter) {
    UserInfoPanel& card = mMaster->GetUserPanel();
    EXPECT_EQ(card.GetNickName().GetWindowText(), "demo");
    UserInfo::GetInstance().mRoleText = std::string(40, 'x');
    Send(EventType::Logic, LEC::UpdateSignature);
    EXPECT_EQ(card.GetSignatureButton().GetWindowText(), std::string(28, 'x') + "...");
    SignatureEdit& edit = card.GetSignatureEdit();
    // The edit field gets the full signature although the button shows a cut one, so editing never
    // loses the tail.
    EXPECT_EQ(edit.GetWindowText(), std::string(40, 'x'));
    EXPECT_EQ(edit.GetLimitText(), 20u);
    edit.SetWindowText("");
    const std::string typed = "abc" + std::string("开开开开开开开开开开");  // 3 + 20 bytes
    // Replacing the selection goes through the length limit as typing does, while SetWindowText
    // above and below can put in 40 characters despite the limit of 20.
    edit.SendMessage(ui::EM_REPLACESEL, 0, reinterpret_cast<win::LPARAM>(typed.c_str()));
    EXPECT_EQ(edit.GetWindowText(), "abc开开开开开开开开");  // 3 + 16 bytes: a ninth would make 21
    edit.SetWindowText(std::string(40, 'x'));

    std::vector<std::string> sent;
    EventLog modify(mApp.dispatcher, {EventType::UserInterface}, [&sent](Event* event) -> std::string {
        if (event->GetCode() == UEC::ModifySignature) sent.push_back(*PointerParam<std::string>(event->GetUserData()));
        return {};
    });
    card.SendMessage(win::WM_COMMAND, UserInfoPanel::kSignatureButtonId, 0);
    EXPECT_TRUE(card.IsEditing());
    EXPECT_FALSE(win::IsWindowVisible(card.GetSignatureButton().GetSafeHwnd()));
    // The key is handed straight to the edit field's filter. The true answer means the key was
    // used up there and does not travel on.
    win::MSG enter{};
    enter.hwnd = edit.GetSafeHwnd();
    enter.message = win::WM_KEYDOWN;
    enter.wParam = win::VK_RETURN;
    EXPECT_TRUE(edit.PreTranslateMessage(&enter));
    EXPECT_FALSE(card.IsEditing());
    EXPECT_TRUE(win::IsWindowVisible(card.GetSignatureButton().GetSafeHwnd()));
    EXPECT_EQ(sent, std::vector<std::string>{std::string(40, 'x')});  // unchanged text is sent too
}

}  // namespace
}  // namespace tavlin

/*
 * Tests the studio window as a whole: its tabs, the panel or page behind each, and the conditions
 * under which it is disabled, asks for confirmation or closes. Input arrives as window messages,
 * as tab requests or as events sent on the logic and interface channels, and the results are read
 * from the windows and from the web host's requests. Tab selection is queued, so a test has to
 * dispatch before it looks at the outcome, while directly sent events take effect at once. A small
 * handler plays the part of a panel with unsaved work, which decides whether closing and tab
 * changes have to be confirmed.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "library/client/net/NetworkEvent.h"
#include "library/client/studio/window/ConfirmBox.h"
#include "library/client/studio/window/TabPanel.h"
#include "library/client/studio/window/TavlinWnd.h"
#include "library/client/ui/PanelWnd.h"
#include "library/common/LEC.h"
#include "library/common/LoginStatus.h"
#include "library/common/UEC.h"
#include "library/common/UsingType.h"
#include "platform/ui/RuntimeClass.h"
#include "platform/win/Constants.h"
#include "tests/library/client/studio/window/StudioWindowTestSupport.h"

namespace tavlin::test {
namespace {

// The movie tab's panel stands for every panel kind a library registers; the others stay unknown.
class TestMoviePanel : public PanelWnd {
public:
    std::string_view GetRuntimeClassName() const override { return "MovieMakerPanel"; }
};
// Registration runs as the initialiser of this constant, before the tests start. The name must be
// the one the class reports, and a test asserts the result so that a failed registration is not
// mistaken for a missing panel.
const bool kMoviePanelRegistered =
    ui::RegisterRuntimeClass("MovieMakerPanel", [] { return std::make_unique<TestMoviePanel>(); });

// Answers the tab logic's unsaved-work question.
class UnsavedWork : public IEventHandler {
public:
    // Registers for as long as the object lives. The dispatcher outlives a test's locals, so the
    // destructor has to unregister or later events would reach a dead handler.
    explicit UnsavedWork(EventDispatcher& dispatcher) : mDispatcher(dispatcher) {
        mDispatcher.Register(EventType::UserInterface, this);
    }
    ~UnsavedWork() override { mDispatcher.UnregisterAll(this); }
    void Handle(Event* event) override {
        if (event->GetCode() != UEC::NeedConfirChangeUsingTab) return;
        // The answer goes back through a pointer to the sender's own bool, which works because the
        // sender waits for the delivery. An event without the pointer is left unanswered.
        if (bool* answer = PointerParam<bool>(event->GetUserData())) *answer = unsaved;
    }
    bool unsaved = true;

private:
    EventDispatcher& mDispatcher;
};

// How a tab's content is classed: no active panel at all, a native panel, or an HTML page. A page
// is also a window, so KindOf tests for it before settling on Panel.
enum class Kind { None, Panel, Page };

class TavlinWndTest : public StudioTest {
protected:
    TavlinWnd* Studio() {
        // Creates the studio without a main window behind it and without choosing a tab, or
        // returns the one already open.
        TavlinWnd* studio = TavlinWnd::CreateInstance(nullptr);
        EXPECT_NE(studio, nullptr);
        return studio;
    }
    static Kind KindOf(ui::Wnd* panel) {
        if (!panel) return Kind::None;
        return dynamic_cast<HtmlView*>(panel) ? Kind::Page : Kind::Panel;
    }
    bool Enabled() { return win::IsWindowEnabled(Helper::GetTavlinWndHandle()); }
    // Shown in its parent (the tab panel itself stays hidden).
    static bool Shown(const ui::Wnd& wnd) {
        // Reads the button's own style bit. IsWindowVisible would answer false for all the buttons
        // here, because it also takes the hidden tab panel above them into account.
        return (win::GetWindowLongPtr(wnd.GetSafeHwnd(), win::GWL_STYLE) & win::WS_VISIBLE) != 0;
    }
};

TEST_F(TavlinWndTest, OneStudioPerProcessWithItsEightTabsAndAnEmptyCaption) {
    TavlinWnd* studio = Studio();
    // A different parent makes no difference: the existing studio is returned, not a second one.
    EXPECT_EQ(TavlinWnd::CreateInstance(mainWnd), studio);
    EXPECT_EQ(Helper::GetTavlinWnd(), studio);
    EXPECT_EQ(Helper::GetTavlinWndHandle(), studio->GetSafeHwnd());
    EXPECT_EQ(studio->GetWindowText(), "");
    EXPECT_TRUE(win::IsWindowVisible(studio->GetSafeHwnd()));
    EXPECT_FALSE(win::IsWindowVisible(studio->GetTabPanel().GetSafeHwnd()));
    const win::RECT place = studio->GetWindowRect();
    EXPECT_EQ(place.Width(), 767);
    // The studio is centred on the 1024 pixel wide display: (1024 - 767) / 2 gives 128 after
    // integer division.
    EXPECT_EQ(place.left, (1024 - place.Width()) / 2);

    const auto& items = studio->GetTabPanel().GetItems();
    std::vector<int32_t> kinds;
    for (const auto& item : items) kinds.push_back(item->mUsingType);
    // The tabs from top to bottom. Their order is not that of the type numbers, so code must look
    // a tab up by its type and not use the type as an index.
    EXPECT_EQ(kinds, (std::vector<int32_t>{5, 1, 3, 8, 7, 2, 4, 6}));
    const int32_t panelTop = studio->GetTabPanel().GetWindowRect().top;
    for (size_t i = 0; i < items.size(); ++i) {
        // Both buttons of a tab lie on the same spot and take turns being shown. The tabs are 50
        // pixels apart, which puts the last of the eight at 350.
        for (const CursorButton* button : {items[i]->mNormalButton.get(), items[i]->mSelectedButton.get()}) {
            const win::RECT rect = button->GetWindowRect();
            EXPECT_EQ(rect.top - panelTop, static_cast<int32_t>(i) * 50) << i;
            EXPECT_EQ(rect.Width(), 35);
            EXPECT_EQ(rect.Height(), 50);
        }
    }
    EXPECT_EQ(items[0]->mCaption, "热讯");
    // Creating the studio selects nothing; -1 stands for no current tab.
    EXPECT_EQ(studio->GetTabPanel().GetCurrentType(), -1);

    // Destroying the window must also clear the global pointer, otherwise the next call would hand
    // out the dead studio.
    ASSERT_TRUE(win::DestroyWindow(studio->GetSafeHwnd()));
    EXPECT_EQ(Helper::GetTavlinWnd(), nullptr);
    EXPECT_NE(Studio(), nullptr);
}

TEST_F(TavlinWndTest, EachTabKindShowsItsPanelOrPageUnderItsCaption) {
    ASSERT_TRUE(kMoviePanelRegistered);
    struct Row {
        int32_t usingType;
        std::string param;
        Kind kind;
        std::string request;  // the web host's request for the page
        std::string caption;
    };
    // The rows depend on their order. The news page is listed twice because its first showing asks
    // for "/client/hotpage/1/1" and the next for "/client/hotpage/1/0". For type 8 the parameter
    // "NotReply" leads to the action list, while another text or none leads to the main page. Type
    // 7 shows that a tab gets its caption even when no panel can be made for it.
    const std::vector<Row> rows = {
        {1, "", Kind::Panel, "", "动画"},
        {2, "", Kind::Panel, "", "动画"},
        {3, "", Kind::Page, RedirectOf("/client/friend"), "好友"},
        {4, "", Kind::Panel, "", "背包"},
        {5, "", Kind::Page, RedirectOf("/client/hotpage/1/1"), "热讯"},
        {5, "", Kind::Page, RedirectOf("/client/hotpage/1/0"), "热讯"},
        {6, "", Kind::Page, "/team.htm", "关于"},
        {7, "", Kind::None, "", "表情"},
        {8, "NotReply", Kind::Page, RedirectOf("/client/pet_user/action_list"), "人宠"},
        {8, "other", Kind::Page, RedirectOf("/client/pet_user/?position=main"), "人宠"},
        {8, "", Kind::Page, RedirectOf("/client/pet_user/?position=main"), "人宠"},
        {9, "NotReply", Kind::None, "", "人宠"},
    };
    TavlinWnd* studio = Studio();
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.usingType) + " " + row.param);
        // Taken anew for each row. The last two rows of type 8 expect the same address, and an old
        // mark would let the first one's request satisfy the second.
        const size_t mark = RequestMark();
        // Removes the previous row's content, which a row expecting no panel would otherwise find
        // still active.
        studio->DestroyActivePanel();
        studio->mTabParam = row.param;
        studio->ShowMainPanel(row.usingType);
        EXPECT_EQ(KindOf(studio->GetActivePanel()), row.kind);
        EXPECT_EQ(studio->GetWindowText(), row.caption);
        // The parameter is used up by one showing, so it cannot leak into the next tab.
        EXPECT_EQ(studio->mTabParam, "");
        if (!row.request.empty()) {
            EXPECT_TRUE(WaitForRequest(mark, row.request)) << ::testing::PrintToString(RequestsSince(mark));
        }
    }
    // A page's kind alone does not tell which page it is, so the class name is checked for the
    // news tab.
    studio->DestroyActivePanel();
    studio->ShowMainPanel(UsingType::Information);
    EXPECT_EQ(studio->GetActivePanel()->GetRuntimeClassName(), "InformationHtml");
}

// The cast tab starts with the general caption, and each category event changes it at once,
// without showing the tab again. Categories 3 and 4 share one caption.
TEST_F(TavlinWndTest, TheCastTabsCaptionFollowsTheCategoryKind) {
    TavlinWnd* studio = Studio();
    studio->ShowMainPanel(UsingType::Pack);
    studio->DestroyActivePanel();
    studio->ShowMainPanel(UsingType::Cast);
    EXPECT_EQ(studio->GetWindowText(), "背包");
    for (const auto& [kind, caption] : std::vector<std::pair<int32_t, std::string>>{
             {5, "变身"}, {4, "换装"}, {3, "换装"}, {6, "换脸"}}) {
        // The payload is given the enum's type, not a plain int32_t, to match the type the
        // category events carry.
        Send(EventType::Logic, LEC::SelectCategoryType, static_cast<CategoryType::Enum>(kind));
        EXPECT_EQ(studio->GetWindowText(), caption) << kind;
    }
}

// The news address ends in 1 for the first page and in 0 afterwards. Destroying the studio in
// between shows that the flag outlives the window.
TEST_F(TavlinWndTest, TheNewsFlagIsOneOnlyForTheFirstPageOfTheProcess) {
    size_t mark = RequestMark();
    ASSERT_NE(OpenStudio(UsingType::Information), nullptr);
    EXPECT_TRUE(WaitForRequest(mark, RedirectOf("/client/hotpage/1/1")));
    ASSERT_TRUE(win::DestroyWindow(Helper::GetTavlinWndHandle()));
    // A new mark keeps the first studio's request out of the second check.
    mark = RequestMark();
    ASSERT_NE(OpenStudio(UsingType::Information), nullptr);
    EXPECT_TRUE(WaitForRequest(mark, RedirectOf("/client/hotpage/1/0")));
    EXPECT_EQ(Helper::GetTavlinWnd()->GetWindowText(), "热讯");
}

// One event to send in a row of the table below. The value has to be set for the two codes named
// beside it, because the loop reads it without checking; the rest go out without a payload.
struct StepEvent {
    int32_t channel;
    int32_t code;
    std::optional<int32_t> value;  // LoginStatusChange's status; EndLoadingScript's result
};

// Each row sends its events to a new studio and checks whether the window accepts input
// afterwards. The studio must stay disabled while at least one modal step or a lost connection
// remains.
TEST_F(TavlinWndTest, ModalStepsAreCountedByKindAndTheStudioIsEnabledWhenNoneIsOpen) {
    constexpr int32_t U = EventType::UserInterface, L = EventType::Logic;
    const StepEvent openConfirm{U, UEC::OpenConfirmBox, {}}, closeConfirm{U, UEC::CloseConfirmBox, {}};
    const StepEvent openProgress{U, UEC::OpenProgressWnd, {}}, closeProgress{U, UEC::CloseProgressWnd, {}};
    const StepEvent openExport{U, UEC::OpenExportAnimationWnd, {}}, closeExport{U, UEC::CloseExportAnimationWnd, {}};
    const StepEvent openBox{U, UEC::OpenExportBox, {}}, closeBox{U, UEC::CloseExportBox, {}};
    const StepEvent startOutput{L, LEC::StartOutputing, {}}, stopOutput{L, LEC::StopOutputing, {}};
    const StepEvent startUpload{L, LEC::StartUploading, {}}, stopUpload{L, LEC::StopUploading, {}};
    const StepEvent startScript{L, LEC::StartLoadingScript, {}}, endScript{L, LEC::EndLoadingScript, 1};
    const StepEvent lost{L, LEC::LoginStatusChange, LoginStatus::LinkLost}, back{L, LEC::LoginStatusChange, 1};
    struct Row {
        std::vector<StepEvent> events;
        bool enabled;
    };
    // Each kind has its own count, so stopping an output does not end an upload. A close without
    // an open must not drive a count below zero: after close and open the studio is disabled,
    // whereas -1 + 1 would give 0 and enable it. Two exports opened and one closed leave 2 - 1 =
    // 1, still disabled. A lost connection is a state and not a count, since two losses are undone
    // by one return.
    const std::vector<Row> rows = {
        {{}, true},
        {{openConfirm}, false},
        {{openConfirm, closeConfirm}, true},
        {{openConfirm, openProgress, closeConfirm}, false},
        {{openProgress, closeProgress}, true},
        {{closeConfirm}, true},
        {{closeConfirm, openConfirm}, false},
        {{openExport, openExport, closeExport}, false},
        {{openExport, openExport, closeExport, closeExport}, true},
        {{openBox, closeBox}, true},
        {{startOutput}, false},
        {{startOutput, stopOutput}, true},
        {{startUpload, stopOutput}, false},
        {{startUpload, stopUpload}, true},
        {{startScript, endScript}, true},
        {{lost}, false},
        {{lost, back}, true},
        {{lost, openConfirm, back}, false},
        {{openConfirm, lost, closeConfirm}, false},
        {{lost, lost, back}, true},
    };
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        // A new studio for each row starts with all counts at zero; the one before was destroyed
        // at the end of its row.
        ASSERT_NE(Studio(), nullptr);
        for (const StepEvent& step : rows[i].events) {
            if (step.code == LEC::LoginStatusChange) {
                Send(step.channel, step.code, static_cast<LoginStatus::Enum>(*step.value));
            } else if (step.code == LEC::EndLoadingScript) {
                // The event carries a pointer to this local, which stays valid because Send
                // returns only after the handlers have run.
                bool ok = *step.value != 0;
                Send(step.channel, step.code, &ok);
            } else {
                Send(step.channel, step.code);
            }
        }
        EXPECT_EQ(Enabled(), rows[i].enabled);
        ASSERT_TRUE(win::DestroyWindow(Helper::GetTavlinWndHandle()));
    }
}

// Follows a lost connection through to the new login. A repeated loss must not stack prompts, and
// the news page must be built again because its address contains the session.
TEST_F(TavlinWndTest, TheReconnectPromptIsReplacedAndTheNewsPageRebuiltWithTheNewSession) {
    TavlinWnd* studio = OpenStudio(UsingType::Information);
    ASSERT_NE(studio, nullptr);
    // Window handles are never reused: they tell a new window from one freed before it.
    ASSERT_NE(studio->GetActivePanel(), nullptr);
    // Kept as a handle because the page object is expected to be gone by the time of the
    // comparison.
    const win::HWND firstPage = studio->GetActivePanel()->GetSafeHwnd();
    Send(EventType::Logic, LEC::LoginStatusChange, LoginStatus::LinkLost);
    PromptBox* first = studio->GetPromptBox();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetText(), "网络故障,正在重连中");
    EXPECT_FALSE(first->mCloseOnClick);
    const win::HWND firstPrompt = first->GetSafeHwnd();
    Send(EventType::Logic, LEC::LoginStatusChange, LoginStatus::LinkLost);
    ASSERT_NE(studio->GetPromptBox(), nullptr);
    EXPECT_NE(studio->GetPromptBox()->GetSafeHwnd(), firstPrompt);
    // The replaced prompt may need some rounds to leave the screen, so the count is waited for and
    // not read at once.
    EXPECT_TRUE(PumpUntil(mApp.dispatcher, [] { return Prompts().size() == 1; }));
    EXPECT_FALSE(Enabled());

    // The session changes before the login event, since the rebuilt page takes it from the user
    // info at that moment. Its slash also checks that the session is encoded in the address.
    UserInfo::GetInstance().mSessionId = "new/session";
    const size_t mark = RequestMark();
    Send(EventType::Logic, LEC::LoginStatusChange, LoginStatus::Login);
    EXPECT_TRUE(Enabled());
    EXPECT_EQ(studio->GetPromptBox(), nullptr);
    ASSERT_NE(studio->GetActivePanel(), nullptr);
    EXPECT_NE(studio->GetActivePanel()->GetSafeHwnd(), firstPage);
    // The old page has to be destroyed, not just hidden behind the new one.
    EXPECT_FALSE(win::IsWindow(firstPage));
    EXPECT_EQ(studio->GetActivePanel()->GetRuntimeClassName(), "InformationHtml");
    // The address ends in 0 because the first page of this test has already used up the flag.
    EXPECT_TRUE(WaitForRequest(mark, RedirectOf("/client/hotpage/1/0", "new/session")));
    EXPECT_TRUE(PumpUntil(mApp.dispatcher, [] { return Prompts().empty(); }));
}

// Only the news tab is rebuilt after a reconnect. On another tab the page object stays the same,
// so the user keeps what is on it.
TEST_F(TavlinWndTest, BackOnAnotherTabTheStudioIsOnlyEnabled) {
    TavlinWnd* studio = OpenStudio(UsingType::WebPage);
    ASSERT_NE(studio, nullptr);
    const ui::Wnd* page = studio->GetActivePanel();
    Send(EventType::Logic, LEC::LoginStatusChange, LoginStatus::LinkLost);
    Send(EventType::Logic, LEC::LoginStatusChange, LoginStatus::Login);
    EXPECT_TRUE(Enabled());
    EXPECT_EQ(studio->GetActivePanel(), page);
    EXPECT_EQ(studio->GetPromptBox(), nullptr);
    EXPECT_TRUE(PumpUntil(mApp.dispatcher, [] { return Prompts().empty(); }));
}

// The number of running loads goes 1, 2 with the two starts, 1 after the failure, 2 with the third
// start and 0 after two successes. Prompts do not follow that count: there is one at most, and
// each start replaces it.
TEST_F(TavlinWndTest, TheScriptLoadingPromptFadesOnSuccessAndClosesOnFailure) {
    TavlinWnd* studio = Studio();
    Send(EventType::Logic, LEC::StartLoadingScript);
    PromptBox* first = studio->GetPromptBox();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetText(), "模板加载中");
    // A second load closes the first prompt at once.
    Send(EventType::Logic, LEC::StartLoadingScript);
    // One pass over the messages and no waiting: a prompt that was fading out would still be
    // counted here, one that was closed is not.
    PumpMessages();
    EXPECT_EQ(Prompts().size(), 1u);
    ASSERT_NE(studio->GetPromptBox(), nullptr);
    // Window handles are never reused: they tell a new window from one freed before it.
    const win::HWND second = studio->GetPromptBox()->GetSafeHwnd();
    bool ok = false;
    Send(EventType::Logic, LEC::EndLoadingScript, &ok);
    // Again a single pass, which tells the immediate close on failure from the fade on success.
    PumpMessages();
    EXPECT_TRUE(Prompts().empty());
    EXPECT_FALSE(Enabled());  // one load is still counted
    // A new prompt (the closed one's memory may be handed out again, so its address tells nothing).
    Send(EventType::Logic, LEC::StartLoadingScript);
    ASSERT_NE(studio->GetPromptBox(), nullptr);
    EXPECT_EQ(Prompts().size(), 1u);
    EXPECT_FALSE(Prompts()[0]->IsFading());
    EXPECT_FALSE(win::IsWindow(second));
    EXPECT_NE(studio->GetPromptBox()->GetSafeHwnd(), second);
    ok = true;
    Send(EventType::Logic, LEC::EndLoadingScript, &ok);
    // Two loads are still counted, so it takes two results to enable the studio.
    Send(EventType::Logic, LEC::EndLoadingScript, &ok);
    EXPECT_TRUE(Enabled());
    // The prompt is still visible right after success and goes away only while messages are
    // pumped.
    ASSERT_EQ(Prompts().size(), 1u);
    EXPECT_TRUE(Prompts()[0]->IsFading());
    EXPECT_TRUE(PumpUntil(mApp.dispatcher, [] { return Prompts().empty(); }));
}

TEST_F(TavlinWndTest, EnterAndEscapeKeepTheStudioAndTheTitleBarsCloseWithoutUnsavedWorkClosesAtOnce) {
    TavlinWnd* studio = OpenStudio(UsingType::Friend);
    ASSERT_NE(studio, nullptr);
    const win::HWND hwnd = studio->GetSafeHwnd();
    // The commands 1 and 2 are IDOK and IDCANCEL, which Enter and Escape send in a dialog and
    // which would close one by default.
    win::SendMessage(hwnd, win::WM_COMMAND, 1, 0);
    win::SendMessage(hwnd, win::WM_COMMAND, 2, 0);
    EXPECT_EQ(Helper::GetTavlinWnd(), studio);
    // Created after the studio is open, so that opening the first tab is not held up by the
    // question.
    UnsavedWork work(mApp.dispatcher);
    work.unsaved = false;
    // Windows uses the low four bits of this parameter itself, so the command has to be recognised
    // with any of them set; here they hold 3.
    win::SendMessage(hwnd, win::WM_SYSCOMMAND, win::SC_CLOSE | 3, 0);
    EXPECT_EQ(Helper::GetTavlinWnd(), nullptr);
    EXPECT_FALSE(win::IsWindow(hwnd));
}

TEST_F(TavlinWndTest, TheTitleBarsCloseWithUnsavedWorkAsksFirst) {
    TavlinWnd* studio = OpenStudio(UsingType::Friend);
    ASSERT_NE(studio, nullptr);
    const win::HWND hwnd = studio->GetSafeHwnd();
    UnsavedWork work(mApp.dispatcher);
    // With unsaved work the message only brings up the box. The studio stays, disabled by the open
    // box.
    win::SendMessage(hwnd, win::WM_SYSCOMMAND, win::SC_CLOSE, 0);
    ASSERT_TRUE(ConfirmBox::IsShown());
    ConfirmBox* box = ConfirmBox::GetInstance();
    // The question names the current tab, here the friend tab.
    EXPECT_EQ(box->GetText(), "【好友】还没有保存，确定要关闭吗？");
    EXPECT_EQ(box->GetWindowText(), "关闭工作室");
    EXPECT_FALSE(Enabled());
    box->OnCancel();
    // The box's answer takes effect through queued events, so the state is checked after the
    // dispatch.
    mApp.dispatcher.DispatchAll();
    EXPECT_EQ(Helper::GetTavlinWnd(), studio);
    EXPECT_TRUE(Enabled());

    // Closing again must ask again: a cancelled question leaves no decision behind.
    win::SendMessage(hwnd, win::WM_SYSCOMMAND, win::SC_CLOSE, 0);
    ASSERT_TRUE(ConfirmBox::IsShown());
    ConfirmBox::GetInstance()->OnOK();
    mApp.dispatcher.DispatchAll();
    EXPECT_EQ(Helper::GetTavlinWnd(), nullptr);
    EXPECT_FALSE(win::IsWindow(hwnd));
}

// The studio must not be half switched while the question is open or after it is cancelled. The
// tab panel, the logic and the buttons are therefore checked separately, since each keeps its own
// idea of the current tab.
TEST_F(TavlinWndTest, ATabChangeWithUnsavedWorkWaitsForTheConfirmation) {
    TavlinWnd* studio = OpenStudio(UsingType::Friend);
    ASSERT_NE(studio, nullptr);
    // Starts logging after the friend tab was opened, so the counts cover the change to the pet
    // tab alone.
    EventLog log(mApp.dispatcher, {EventType::UserInterface});
    UnsavedWork work(mApp.dispatcher);
    OpenStudio(UsingType::Pet);
    ASSERT_TRUE(ConfirmBox::IsShown());
    ConfirmBox* box = ConfirmBox::GetInstance();
    EXPECT_EQ(box->GetText(), "【好友】还没有保存，确定要切换吗？");
    EXPECT_EQ(box->GetWindowText(), "功能切换");
    box->OnCancel();
    mApp.dispatcher.DispatchAll();
    // No selection event was sent at all, so nothing had to be taken back.
    EXPECT_EQ(log.Count(EventType::UserInterface, UEC::SelectTab), 0);
    EXPECT_EQ(studio->GetTabPanel().GetCurrentType(), UsingType::Friend);
    EXPECT_EQ(studio->GetWndLogic().GetUsingType(), UsingType::Friend);
    EXPECT_TRUE(Shown(*studio->GetTabPanel().FindTabButtonItem(UsingType::Friend)->mSelectedButton));
    EXPECT_TRUE(Enabled());

    OpenStudio(UsingType::Pet);
    ASSERT_TRUE(ConfirmBox::IsShown());
    ConfirmBox::GetInstance()->OnOK();
    mApp.dispatcher.DispatchAll();
    // Confirming selects the tab exactly once; the cancelled attempt adds nothing later.
    EXPECT_EQ(log.Count(EventType::UserInterface, UEC::SelectTab), 1);
    EXPECT_EQ(studio->GetWndLogic().GetUsingType(), UsingType::Pet);
    EXPECT_EQ(studio->GetWindowText(), "人宠");
}

TEST_F(TavlinWndTest, TheHelpFrameButtonOpensTheHelpPage) {
    TavlinWnd* studio = Studio();
    const win::HWND hwnd = studio->GetSafeHwnd();
    // Near misses: the second value one too high, the first one too low, and both zero. Each
    // returns 0 for not handled and opens no address, so both values have to match.
    for (const auto& [wParam, lParam] : std::vector<std::pair<int, int>>{{512, 637}, {511, 636}, {0, 0}}) {
        EXPECT_EQ(win::SendMessage(hwnd, TavlinWnd::kFrameButtonMessage, wParam, lParam), 0);
    }
    EXPECT_TRUE(opened.empty());
    EXPECT_EQ(win::SendMessage(hwnd, TavlinWnd::kFrameButtonMessage, 512, 636), 1);
    ASSERT_EQ(opened.size(), 1u);
    // The address is opened through the session redirect, so the member arrives at the help page
    // signed in. Only part of it is compared, because the host stands in front.
    EXPECT_NE(opened[0].find(RedirectOf("/help")), std::string::npos) << opened[0];
}

// A selection event points to the tab panel's current type and does not hold a copy. Two requests
// made before a dispatch therefore both deliver the later type, 3 and 3 rather than 1 and 3.
TEST_F(TavlinWndTest, ARequestSelectsTheTabAndTheLogicReadsTheCurrentTypeAtDelivery) {
    TavlinWnd* studio = Studio();
    std::vector<int32_t> delivered;
    EventLog log(mApp.dispatcher, {EventType::UserInterface}, [&delivered](Event* event) {
        if (event->GetCode() == UEC::SelectTab) delivered.push_back(*PointerParam<int32_t>(event->GetUserData()));
        return std::string();
    });
    TabPanel& tabs = studio->GetTabPanel();
    tabs.SelectTab(UsingType::Movie);
    tabs.SelectTab(UsingType::Friend);
    EXPECT_TRUE(delivered.empty());
    mApp.dispatcher.DispatchAll();
    EXPECT_EQ(delivered, (std::vector<int32_t>{3, 3}));
    // The logic ends on the same type as the panel, which is what reading at delivery ensures.
    EXPECT_EQ(studio->GetWndLogic().GetUsingType(), 3);
    for (const auto& item : tabs.GetItems()) {
        // Exactly the current tab shows its selected button; the others show the normal one,
        // including the tab that was requested first and then overtaken.
        const bool current = item->mUsingType == UsingType::Friend;
        EXPECT_EQ(Shown(*item->mSelectedButton), current);
        EXPECT_EQ(Shown(*item->mNormalButton), !current);
    }
    // A kind without a tab changes nothing.
    tabs.SelectTab(9);
    mApp.dispatcher.DispatchAll();
    EXPECT_EQ(tabs.GetCurrentType(), 3);
    EXPECT_EQ(delivered.size(), 2u);
}

// Opening the tab that is already current must not select it again. A category given with the
// request is still passed on, as an event of its own.
TEST_F(TavlinWndTest, TheCurrentTabAgainSelectsOnlyThePendingCategoryKind) {
    TavlinWnd* studio = OpenStudio(UsingType::Cast);
    ASSERT_NE(studio, nullptr);
    EXPECT_EQ(studio->GetWndLogic().GetUsingType(), UsingType::Cast);
    // Adds the category number to the log text of this one event, so that the entry looked for
    // below ends in 6. Other events get no extra text.
    EventLog log(mApp.dispatcher, {EventType::UserInterface, EventType::Logic}, [](Event* event) {
        CategoryType::Enum kind{};
        if (event->GetType() == EventType::Logic && event->GetCode() == LEC::DefaultSelectCategoryType &&
            event->GetUserData().Get(kind)) {
            return std::to_string(kind);
        }
        return std::string();
    });
    OpenStudio(UsingType::Cast, "", CategoryType::Face);
    EXPECT_EQ(log.Count(EventType::UserInterface, UEC::SelectTab), 0);
    EXPECT_TRUE(log.Has("2/64 6")) << ::testing::PrintToString(log.Texts());
    // Without a category there is nothing to pass on, so the count stays at the one event from the
    // call before.
    OpenStudio(UsingType::Cast);
    EXPECT_EQ(log.Count(EventType::Logic, LEC::DefaultSelectCategoryType), 1);
    EXPECT_EQ(log.Count(EventType::UserInterface, UEC::SelectTab), 0);
}

}  // namespace
}  // namespace tavlin::test

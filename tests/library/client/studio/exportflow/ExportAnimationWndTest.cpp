/*
 * Opens the real export choice window on a headless display and checks what it sends, shows and
 * hides. A test clicks by sending the button's command or sends a Logic event, then reads the
 * outcome from a journal registered for user-interface events and from the visibility of the
 * controls. The journal also plays the flow's part by answering an upload choice with the upload
 * page straight away, so the page has already changed when the click returns. The last test adds a
 * real ExportLogic to check how the window is closed from inside its own form.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "library/client/net/NetworkEvent.h"
#include "library/client/studio/exportflow/ExportAnimationWnd.h"
#include "library/client/studio/exportflow/ExportLogic.h"
#include "library/common/Assert.h"
#include "library/common/ClientOptions.h"
#include "library/common/EventType.h"
#include "library/common/Helper.h"
#include "library/common/LEC.h"
#include "library/common/Logger.h"
#include "library/common/UEC.h"
#include "platform/ui/Constants.h"
#include "platform/ui/ControlConstants.h"
#include "platform/win/Constants.h"
#include "platform/win/Display.h"
#include "platform/win/Window.h"
#include "tests/library/client/ui/ToolkitStrings.h"
#include "tests/library/common/LogCapture.h"
#include "tests/library/common/TestApplication.h"
#include "tests/platform/sys/PrivateEnv.h"
#include "tests/support/MessagePump.h"

namespace tavlin::test {
namespace {

// One list serves the whole process, so the fixture's constructor clears it; a text raised in one
// test would otherwise be counted in the next.
std::vector<std::string>& Assertions() {
    static std::vector<std::string> texts;
    return texts;
}

// The window's events with their payloads, answering its question and, as the flow does, its
// upload choice with the upload page.
class WindowJournal : public IEventHandler {
public:
    void Handle(Event* event) override {
        const int32_t code = event->GetCode();
        // The window asks by passing a pointer to its own bool, and writing through that pointer
        // is the answer.
        if (code == UEC::CanUpload) {
            if (bool* answer = PointerParam<bool>(event->GetUserData())) *answer = canUpload;
            return;
        }
        if (code == UEC::GetScriptCategories) {
            if (auto* list = PointerParam<UploadMediaPanel::Categories>(event->GetUserData())) *list = {{3, "搞笑"}};
            return;
        }
        if (code == UEC::OpenExportAnimationWnd) ++opened;
        if (code == UEC::CloseExportAnimationWnd) ++closed;
        if (code == UEC::UploadAnimation || code == UEC::SaveLocalAnimation || code == UEC::SendToFriend) {
            // A payload that is absent is recorded as -1 or a null handle, so a test that expects
            // 0 fails when nothing was sent.
            const int32_t* p1 = event->GetUserData().Get<int32_t>();
            const int32_t* p3 = event->GetPayload3().Get<int32_t>();
            const win::HWND* p2 = event->GetPayload2().Get<win::HWND>();
            choices.push_back({code, p1 ? *p1 : -1, p2 ? *p2 : nullptr, p3 ? *p3 : -1});
            // The choice is recorded before the page is asked for, and a send choice gets no page,
            // so it leaves the window as it was.
            if (code == UEC::UploadAnimation) Helper::SendEvent(EventType::Logic, LEC::ShowUploadPage);
        }
    }
    struct Choice {
        int32_t code, p1;
        win::HWND p2;
        int32_t p3;
    };
    bool canUpload = true;
    int opened = 0, closed = 0;
    std::vector<Choice> choices;
};

class ExportAnimationWndTest : public ::testing::Test {
protected:
    ExportAnimationWndTest() {
        // The members are built by now, so the dispatcher exists. The backend has to be in place
        // before Open creates the first window.
        win::UseDisplayBackend(win::CreateHeadlessBackend(800, 600));
        UseToolkitStrings();
        app.dispatcher.Register(EventType::UserInterface, &journal);
        Assertions().clear();
        Assertion::SetEnabled(true);
        Assertion::SetPromptHook([](const std::string& text) { Assertions().push_back(text); });
        Helper::Hooks().promptBox = [](const std::string&, win::HWND, bool, uint32_t) {};
    }
    ~ExportAnimationWndTest() override {
        // A failed ASSERT can leave a window open. It is destroyed and pumped for while the
        // journal and hooks are still in place, since destroying a window sends the journal its
        // close event.
        for (win::HWND hwnd : win::GetTopLevelWindows()) win::DestroyWindow(hwnd);
        PumpMessages();
        Helper::Hooks().promptBox = nullptr;
        Assertion::SetPromptHook(nullptr);
        Assertion::SetEnabled(false);
        // The journal is declared after app and so is destroyed before it; the dispatcher has to
        // let go of it first.
        app.dispatcher.UnregisterAll(&journal);
        Helper::SetStringResourceSource({});
    }
    ExportAnimationWnd* Open() {
        auto* window = new ExportAnimationWnd(nullptr);
        EXPECT_TRUE(window->Create(nullptr));
        window->ShowWindow(win::SW_SHOW);
        return window;
    }
    // Packs the control id into the low word and BN_CLICKED into the high word, as a button does
    // when it notifies its parent. No mouse is involved, so a hidden button can be clicked too.
    static void Click(ui::Wnd& window, int id) {
        window.SendMessage(win::WM_COMMAND, static_cast<win::WPARAM>(win::MAKELPARAM(id, ui::BN_CLICKED)), 0);
    }
    // A control that has no handle yet counts as not shown.
    static bool Shown(const ui::Wnd& control) { return control.GetSafeHwnd() && win::IsWindowVisible(control.GetSafeHwnd()); }
    // Upload and save controls shown as asked; the send button and its text never.
    static void ExpectMainPage(const ExportAnimationWnd& window, bool shown) {
        EXPECT_EQ(window.IsMainPageShown(), shown);
        // The casts give the braced list a single element type, which the loop needs to deduce it.
        for (const ui::Wnd* control : {static_cast<const ui::Wnd*>(&window.mUploadButton),
                                       static_cast<const ui::Wnd*>(&window.mUploadText),
                                       static_cast<const ui::Wnd*>(&window.mSaveButton),
                                       static_cast<const ui::Wnd*>(&window.mSaveText)}) {
            EXPECT_EQ(Shown(*control), shown);
        }
        EXPECT_FALSE(Shown(window.mSendButton));
        EXPECT_FALSE(Shown(window.mSendText));
    }

    TestApplication app;
    PrivateEnv env;
    WindowJournal journal;
};

// Runs once for each answer with a new window. The answer decides only whether the upload button
// is enabled: the button stays visible either way, and the form exists from the start but hidden.
TEST_F(ExportAnimationWndTest, TheChoicePageOffersUploadWhenAllowedAndSaveAndKeepsSendingHidden) {
    for (const bool allowed : {true, false}) {
        SCOPED_TRACE(allowed);
        journal.canUpload = allowed;
        journal.opened = journal.closed = 0;
        ExportAnimationWnd* window = Open();
        EXPECT_EQ(journal.opened, 1);
        EXPECT_EQ(window->GetWindowText(), "保存动画");
        EXPECT_EQ(window->GetWindowRect().Width(), ExportAnimationWnd::kWidth);
        EXPECT_EQ(window->GetWindowRect().Height(), ExportAnimationWnd::kHeight);
        ExpectMainPage(*window, true);
        EXPECT_EQ(win::IsWindowEnabled(window->mUploadButton.GetSafeHwnd()), allowed);
        EXPECT_EQ(window->mInstruction.GetWindowText(), "你可以将动画：");
        ASSERT_NE(window->GetUploadForm(), nullptr);
        EXPECT_FALSE(Shown(*window->GetUploadForm()));
        // No messages are pumped before the next check, because the close event is sent within
        // DestroyWindow itself.
        window->DestroyWindow();
        EXPECT_EQ(journal.closed, 1);
    }
}

TEST_F(ExportAnimationWndTest, TheUploadChoiceShowsTheFormWhoseCancelShowsTheChoicesAgain) {
    ExportAnimationWnd* window = Open();
    Click(*window, ExportAnimationWnd::kUploadButtonId);
    ASSERT_EQ(journal.choices.size(), 1u);
    EXPECT_EQ(journal.choices[0].code, UEC::UploadAnimation);
    EXPECT_EQ(journal.choices[0].p1, 0);
    EXPECT_EQ(journal.choices[0].p2, window->GetSafeHwnd());
    EXPECT_EQ(journal.choices[0].p3, 0);
    ExpectMainPage(*window, false);
    EXPECT_TRUE(Shown(*window->GetUploadForm()));
    EXPECT_EQ(window->GetUploadForm()->GetClientRect().Width(), window->GetClientRect().Width());
    EXPECT_EQ(window->GetUploadForm()->GetClientRect().Height(), window->GetClientRect().Height());
    // The cancel goes to the form and not to the window, so this checks that the form finds its
    // own way back to the choices.
    window->GetUploadForm()->SendMessage(win::WM_COMMAND, ui::IDCANCEL, 0);
    ExpectMainPage(*window, true);
    EXPECT_FALSE(Shown(*window->GetUploadForm()));

    // The send button is hidden on this page, yet its command must still work. The journal answers
    // neither choice with a page, so both can be tried on the same window.
    for (const auto& [id, code] : {std::pair{ExportAnimationWnd::kSaveButtonId, UEC::SaveLocalAnimation},
                                   std::pair{ExportAnimationWnd::kSendButtonId, UEC::SendToFriend}}) {
        journal.choices.clear();
        Click(*window, id);
        ASSERT_EQ(journal.choices.size(), 1u);
        EXPECT_EQ(journal.choices[0].code, code);
        EXPECT_EQ(journal.choices[0].p2, window->GetSafeHwnd());
    }
    window->DestroyWindow();
}

TEST_F(ExportAnimationWndTest, TheSendPageOpensOnTheSiteOnceAndASecondRequestRaisesTheAssertion) {
    LogCapture log{LogLevel::Debug};
    ExportAnimationWnd* window = Open();
    // A typed null pointer: the request arrives with its payload but without an id, which has to
    // be logged and must leave the choices on screen.
    Helper::SendEvent(EventType::Logic, LEC::ShowSendPage, static_cast<int32_t*>(nullptr));
    EXPECT_TRUE(log.Has(LogLevel::Error, "mediaId is null"));
    EXPECT_EQ(window->GetSendPage(), nullptr);
    ExpectMainPage(*window, true);

    int32_t mediaId = 42;
    Helper::SendEvent(EventType::Logic, LEC::ShowSendPage, &mediaId);
    HtmlView* page = window->GetSendPage();
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(log.Has(LogLevel::Debug, "start to navigate http://" + gClientConst.WebHost + "/client/media/send_to/42"));
    ExpectMainPage(*window, false);
    EXPECT_FALSE(Shown(*window->GetUploadForm()));
    EXPECT_TRUE(Assertions().empty());

    Helper::SendEvent(EventType::Logic, LEC::ShowSendPage, &mediaId);
    ASSERT_EQ(Assertions().size(), 1u);
    // Only the failed condition is looked for, so the rest of the assertion's text may change.
    EXPECT_NE(Assertions()[0].find("mHtmlView == 0"), std::string::npos);
    // The refused request must keep the first page and not replace it.
    EXPECT_EQ(window->GetSendPage(), page);

    // The upload page takes the send page away.
    Helper::SendEvent(EventType::Logic, LEC::ShowUploadPage);
    EXPECT_EQ(window->GetSendPage(), nullptr);
    EXPECT_TRUE(Shown(*window->GetUploadForm()));
    window->DestroyWindow();
}

// The flow closes the window from inside the form's OK: the window goes from the screen at once and
// is destroyed once the form's handlers have returned.
TEST_F(ExportAnimationWndTest, TheFlowClosesTheWindowAfterTheFormsOkHasReturned) {
    ExportLogic flow;
    ExportAnimationWnd* window = Open();
    // The handle is kept because the window is expected to be gone at the end, when only the
    // handle can still be asked about.
    const win::HWND handle = window->GetSafeHwnd();
    Click(*window, ExportAnimationWnd::kUploadButtonId);
    UploadMediaPanel* form = window->GetUploadForm();
    win::SetWindowText(form->GetDlgItem(UploadMediaPanel::kTitleId), "海边");
    // SendMessage returns only when the form's handler has, so the checks below see the state
    // between hiding and destroying.
    win::SendMessage(form->GetSafeHwnd(), win::WM_COMMAND, ui::IDOK, 0);
    EXPECT_TRUE(win::IsWindow(handle));
    EXPECT_FALSE(win::IsWindowVisible(handle));
    EXPECT_EQ(journal.closed, 0);
    // The destruction was left in the message queue; pumping carries it out, and only then is the
    // close event sent.
    PumpMessages();
    EXPECT_FALSE(win::IsWindow(handle));
    EXPECT_EQ(journal.closed, 1);
}

}  // namespace
}  // namespace tavlin::test

/*
 * Opens page dialogs on a headless display, lets their pages load or fail, and checks what the
 * observer hears, when the loading label stops and when dialogs and views are freed. Constructors
 * and destructors keep the counts gAlive and gViews, so a test can see the moment of deletion. The
 * observer is set after Create and before Open, and messages must then be pumped until the
 * completion arrives. A last test covers links that a page uses to send commands to its window.
 */
#include "library/client/ui/HtmlDlg.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "library/client/ui/HtmlView.h"
#include "library/client/ui/NavigateWnd.h"
#include "library/common/ClientOptions.h"
#include "platform/ui/DialogTemplate.h"
#include "platform/win/Constants.h"
#include "platform/win/Display.h"
#include "platform/win/Window.h"
#include "tests/library/client/ui/PageTestSupport.h"
#include "tests/library/client/ui/ToolkitStrings.h"
#include "tests/library/common/TestApplication.h"

namespace {

constexpr uint32_t kTemplate = 9321;

int gAlive = 0;
// Not cleared by SetUp, unlike gAlive; the test that counts views resets it itself.
int gViews = 0;

class CountedView : public tavlin::HtmlView {
public:
    CountedView() { ++gViews; }
    ~CountedView() override { --gViews; }
};

class Observer : public tavlin::IHtmlDlgObserver {
public:
    void OnHtmlComplete(tavlin::HtmlDlg*) override { lines.push_back("complete"); }
    void OnHtmlError(tavlin::HtmlDlg*) override { lines.push_back("error"); }
    std::vector<std::string> lines;
};

// A page window as the client's page dialogs make them: a view over the client area.
class PageDialog : public tavlin::HtmlDlg {
public:
    // With deleteOnDestroy the dialog frees itself along with its window, so its pointer must not
    // be used after that. Without it the test has to delete the dialog.
    explicit PageDialog(bool deleteOnDestroy) : HtmlDlg(kTemplate, nullptr, deleteOnDestroy) { ++gAlive; }
    ~PageDialog() override { --gAlive; }
    // The default argument is evaluated on each call, so each dialog gets a view of its own.
    void Open(const std::string& url, tavlin::HtmlView* view = new tavlin::HtmlView) {
        mHtmlView = view;
        mHtmlView->Create(GetClientRect(), this, this);
        // The label starts before the navigation, so that even a load that ends quickly has
        // something to stop.
        ShowLoading();
        mHtmlView->Navigate2(url);
    }
};

class ActionWnd : public tavlin::NavigateWnd {
public:
    ActionWnd() : NavigateWnd(kTemplate, nullptr) {}
    void OnAction(const std::string& action, const std::map<std::string, std::string>& params) override {
        // Notes the action and the number of parameters, not their values.
        actions.push_back(action + " " + std::to_string(params.size()));
    }
    void OnDocumentComplete(const std::string& url) override { documents.push_back(url); }
    void OnNavigateError(const std::string& url) override { documents.push_back("error " + url); }
    std::vector<std::string> actions;
    std::vector<std::string> documents;
};

class HtmlDlgTest : public ::testing::Test {
protected:
    void SetUp() override {
        win::UseDisplayBackend(win::CreateHeadlessBackend(800, 600));
        static const ui::DialogTemplate kTemplates[] = {
            {kTemplate, win::WS_POPUP | win::WS_VISIBLE, 0, "", "", 0, 0, 0, 200, 100, {}},
        };
        ui::AddDialogTemplates(kTemplates);
        tavlin::test::UseToolkitStrings();
        tavlin::HtmlView::RegisterRuntimeClass();
        mApp.clock.Start();
        gAlive = 0;
    }
    void TearDown() override {
        // Removes windows a test left behind, for example when an ASSERT returned early, and then
        // lets the messages this caused run before the string source is cleared.
        for (win::HWND hwnd : win::GetTopLevelWindows()) win::DestroyWindow(hwnd);
        tavlin::test::PumpMessages();
        tavlin::Helper::SetStringResourceSource({});
    }

    tavlin::test::TestApplication mApp;
};

TEST_F(HtmlDlgTest, TheObserverHearsOfTheLoadAndTheLoadingLabelStopsEitherWay) {
    for (const char* url : {"about:hello", "nope://page"}) {
        Observer observer;
        auto* dialog = new PageDialog(true);
        ASSERT_TRUE(dialog->Create(kTemplate));
        dialog->mObserver = &observer;
        dialog->Open(url);
        EXPECT_TRUE(dialog->IsLoading());
        tavlin::test::SettlePage(*dialog->GetHtmlView());
        EXPECT_EQ(observer.lines, std::vector<std::string>{url[0] == 'a' ? "complete" : "error"});
        EXPECT_FALSE(dialog->IsLoading());
        // Ends the dialog while the observer, a local of this loop, still exists, since the dialog
        // holds a plain pointer to it.
        dialog->DestroyWindow();
        EXPECT_EQ(gAlive, 0);
    }
}

// Observers that end the page or the whole dialog from their completion, the documented use.
class ClosingObserver : public tavlin::IHtmlDlgObserver {
public:
    explicit ClosingObserver(bool wholeDialog) : mWholeDialog(wholeDialog) {}
    void OnHtmlComplete(tavlin::HtmlDlg* dialog) override { Close(dialog); }
    void OnHtmlError(tavlin::HtmlDlg* dialog) override { Close(dialog); }
    int closed = 0;

private:
    void Close(tavlin::HtmlDlg* dialog) {
        ++closed;
        // Runs inside the dialog's own callback. Nothing here touches the dialog after this call,
        // since destroying the window can end the object.
        if (mWholeDialog) dialog->DestroyWindow();
        else dialog->CloseHtml();
    }
    bool mWholeDialog;
};

TEST_F(HtmlDlgTest, AnObserverMayCloseThePageOrTheDialogFromItsCompletion) {
    for (const char* url : {"about:hello", "nope://page"}) {
        for (bool wholeDialog : {false, true}) {
            ClosingObserver observer(wholeDialog);
            auto* dialog = new PageDialog(true);
            ASSERT_TRUE(dialog->Create(kTemplate));
            dialog->mObserver = &observer;
            dialog->Open(url);
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            // Waits on the observer and not on the view, because the view may disappear while its
            // completion is being handled. The deadline keeps a lost completion from hanging the
            // test.
            while (!observer.closed && std::chrono::steady_clock::now() < deadline) {
                tavlin::test::PumpMessages();
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            EXPECT_EQ(observer.closed, 1) << url;
            // Deletion may be put off until the handler has returned, so messages are pumped once
            // more before the counts are checked.
            tavlin::test::PumpMessages();
            if (wholeDialog) {
                EXPECT_EQ(gAlive, 0) << url;
            } else {
                EXPECT_EQ(dialog->GetHtmlView(), nullptr);
                EXPECT_FALSE(dialog->IsLoading());
                dialog->DestroyWindow();
            }
        }
    }
}

// Closes the page or the dialog from its completion and counts the views left at that moment.
class CountingCloser : public tavlin::IHtmlDlgObserver {
public:
    explicit CountingCloser(bool wholeDialog) : mWholeDialog(wholeDialog) {}
    void OnHtmlComplete(tavlin::HtmlDlg* dialog) override {
        if (mWholeDialog) dialog->DestroyWindow();
        else dialog->CloseHtml();
        // Read after the close, still inside the callback: 1 means the view outlives the call that
        // came from it.
        viewsInHandler = gViews;
    }
    // Stays at -1 until the handler has run, which is what the waiting loop tests; 0 would already
    // be a real count.
    int viewsInHandler = -1;

private:
    bool mWholeDialog;
};

TEST_F(HtmlDlgTest, AViewClosedFromTheCompletionGoesOnlyAfterTheHandler) {
    for (bool wholeDialog : {false, true}) {
        gViews = 0;
        CountingCloser observer(wholeDialog);
        auto* dialog = new PageDialog(true);
        ASSERT_TRUE(dialog->Create(kTemplate));
        dialog->mObserver = &observer;
        dialog->Open("about:hello", new CountedView);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (observer.viewsInHandler < 0 && std::chrono::steady_clock::now() < deadline) {
            tavlin::test::PumpMessages();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // The view was closed but must still exist here, because its own code is further up the
        // call stack. It goes in the pump that follows.
        EXPECT_EQ(observer.viewsInHandler, 1);
        tavlin::test::PumpMessages();
        EXPECT_EQ(gViews, 0);
        if (!wholeDialog) dialog->DestroyWindow();
        EXPECT_EQ(gAlive, 0);
    }
}

TEST_F(HtmlDlgTest, WithoutDeleteOnDestroyTheDialogSurvivesItsWindow) {
    auto* dialog = new PageDialog(false);
    ASSERT_TRUE(dialog->Create(kTemplate));
    dialog->Open("about:x");
    // Closing destroys the window and the view, but the dialog object stays until the explicit
    // delete.
    dialog->SendMessage(win::WM_SYSCOMMAND, win::SC_CLOSE, 0);
    EXPECT_FALSE(dialog->GetSafeHwnd());
    EXPECT_EQ(dialog->GetHtmlView(), nullptr);
    EXPECT_EQ(gAlive, 1);
    delete dialog;
    EXPECT_EQ(gAlive, 0);
}

TEST_F(HtmlDlgTest, EnterEscapeAndOtherSystemCommandsKeepTheDialog) {
    auto* dialog = new PageDialog(true);
    ASSERT_TRUE(dialog->Create(kTemplate));
    // IDOK and IDCANCEL are the commands that Enter and Escape send in a dialog. The default
    // handling of both would close it.
    dialog->SendMessage(win::WM_COMMAND, ui::IDOK, 0);
    dialog->SendMessage(win::WM_COMMAND, ui::IDCANCEL, 0);
    // SC_CLOSE alone closes the dialog, as the test above shows; with an extra low bit the value
    // no longer matches and the window stays.
    dialog->SendMessage(win::WM_SYSCOMMAND, win::SC_CLOSE | 0x2, 0);
    EXPECT_TRUE(win::IsWindow(dialog->GetSafeHwnd()));
    dialog->DestroyWindow();
}

TEST_F(HtmlDlgTest, ANavigateWndTurnsCommandLinksIntoActionsAndCancelsThem) {
    auto* wnd = new ActionWnd;
    EXPECT_EQ(wnd->GetStartUrl(), "http://" + gClientConst.WebHost + "/client/user/sign_up");
    ASSERT_TRUE(wnd->Create(kTemplate));
    tavlin::HtmlView* view = wnd->GetHtmlView();
    ASSERT_NE(view, nullptr);
    // The view gets half of the client width, rounded up: a width of 201 would give 201 - 100 =
    // 101.
    EXPECT_EQ(view->GetWindowRect().Width(), wnd->GetClientRect().Width() - wnd->GetClientRect().Width() / 2);
    tavlin::test::SettlePage(*view);
    // Drops whatever the start page reported, so that the list shows just the navigations below.
    wnd->documents.clear();

    view->Navigate2("role://cmd/action=add&id=7");
    tavlin::test::SettlePage(*view);
    view->Navigate2("role://refresh/");
    tavlin::test::SettlePage(*view);
    // The count of 2 covers both "action" and "id". The refresh link adds no action, and neither
    // link reaches the document callbacks, because both navigations are cancelled.
    EXPECT_EQ(wnd->actions, std::vector<std::string>{"add 2"});
    EXPECT_TRUE(wnd->documents.empty());
    // An ordinary address is allowed to go on.
    EXPECT_TRUE(wnd->OnBeforeNavigate("http://host/page"));
    view->Navigate2("about:page");
    tavlin::test::SettlePage(*view);
    EXPECT_EQ(wnd->documents, std::vector<std::string>{"about:page"});
    wnd->DestroyWindow();
}

}  // namespace

/*
 * Checks how window messages find their handlers on the headless screen: along a chain of classes,
 * through a subclassed window, and between a control and its parent. The window classes hand out
 * static handler tables linked to their base's table, and their handlers append a line to the
 * shared gCalls, so a test reads the order of calls from one list. The fixture empties that list
 * after the common set-up, because it outlives a single test. The last parts cover a dialog that
 * frees itself and the names given to window classes.
 */
#include <string>
#include <vector>

#include "tests/platform/ui/UiTestSupport.h"

namespace {

using ui::LRESULT;
using ui::WPARAM;
using ui::LPARAM;

std::vector<std::string> gCalls;

class BaseWnd : public ui::Wnd {
public:
    // The handlers return numbers of their own (1, 2 and 3 in the derived class), so the result of
    // SendMessage tells which one ran.
    LRESULT OnPing(WPARAM, LPARAM) {
        gCalls.push_back("base ping");
        return 1;
    }
    LRESULT OnPong(WPARAM, LPARAM) {
        gCalls.push_back("base pong");
        return 2;
    }
    // Has no entry in kBaseEntries: the call comes through Wnd's own table, to which this class's
    // table is linked, and lands here by virtual dispatch.
    void OnSize(ui::UINT, int cx, int cy) override { gCalls.push_back("size " + std::to_string(cx) + "x" + std::to_string(cy)); }

    static const ui::HandlerTable kHandlers;
    // A subclass that adds entries has to override this too, or the search would start at its
    // base's table.
    const ui::HandlerTable& Handlers() const override { return kHandlers; }
};
const ui::HandlerEntry kBaseEntries[] = {ui::OnMessage<&BaseWnd::OnPing>(win::WM_USER + 1),
                                         ui::OnMessage<&BaseWnd::OnPong>(win::WM_USER + 2)};
const ui::HandlerTable BaseWnd::kHandlers = ui::MakeHandlerTable(&ui::Wnd::kHandlers, kBaseEntries);

class DerivedWnd : public BaseWnd {
public:
    // Hides BaseWnd::OnPong without overriding it; the entry in kDerivedEntries is what puts this
    // one first.
    LRESULT OnPong(WPARAM, LPARAM) {
        gCalls.push_back("derived pong");
        return 3;
    }
    static const ui::HandlerTable kHandlers;
    const ui::HandlerTable& Handlers() const override { return kHandlers; }
};
// WM_USER + 1 is left out on purpose of the test: it has to fall through to BaseWnd's entries.
const ui::HandlerEntry kDerivedEntries[] = {ui::OnMessage<&DerivedWnd::OnPong>(win::WM_USER + 2)};
const ui::HandlerTable DerivedWnd::kHandlers = ui::MakeHandlerTable(&BaseWnd::kHandlers, kDerivedEntries);

class UiWndTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        gCalls.clear();
    }
};

TEST_F(UiWndTest, HandlersOfTheClassComeFirstThenItsBaseThenTheDefault) {
    DerivedWnd wnd;
    ASSERT_TRUE(wnd.CreateEx(0, "", "derived", win::WS_POPUP, {0, 0, 40, 30}, nullptr, 0));
    EXPECT_EQ(ui::Wnd::FromHandlePermanent(wnd.GetSafeHwnd()), &wnd);
    EXPECT_EQ((std::vector<std::string>{"size 40x30"}), gCalls);  // virtual handler from the base table
    EXPECT_EQ(wnd.SendMessage(win::WM_USER + 1), 1);
    EXPECT_EQ(wnd.SendMessage(win::WM_USER + 2), 3);
    // Neither table answers WM_USER + 3, so the default gives 0 and gCalls gains no line.
    EXPECT_EQ(wnd.SendMessage(win::WM_USER + 3), 0);
    EXPECT_EQ((std::vector<std::string>{"size 40x30", "base ping", "derived pong"}), gCalls);
}

TEST_F(UiWndTest, SubclassedWindowKeepsItsOldProcedureAsDefault) {
    // Made without a ui::Wnd, so the window already has a procedure of its own when the object
    // attaches to it.
    win::HWND plain = win::CreateWindowEx(0, "Button", "old", win::WS_POPUP, 0, 0, 10, 10, nullptr, 0, nullptr);
    BaseWnd wnd;
    ASSERT_TRUE(wnd.SubclassWindow(plain));
    EXPECT_EQ(wnd.SendMessage(win::WM_USER + 1), 1);
    wnd.SetWindowText("new");  // WM_SETTEXT reaches the old procedure
    EXPECT_EQ(win::GetWindowText(plain), "new");
    EXPECT_EQ(wnd.UnsubclassWindow(), plain);
    // Once detached, the message no longer reaches OnPing, which would answer 1.
    EXPECT_EQ(win::SendMessage(plain, win::WM_USER + 1, 0, 0), 0);
    win::DestroyWindow(plain);
}

// A control that answers its own colour and click, and a parent that would answer them too.
class ColourButton : public ui::Wnd {
public:
    // While false, OnChildNotify declines without asking the base, the reflected entries are not
    // looked up, and the parent's handlers get their turn.
    bool handle = true;
    LRESULT OnCtlColor(WPARAM, LPARAM) {
        gCalls.push_back("control colour");
        return 0x1234;
    }
    void OnClicked() { gCalls.push_back("control clicked"); }
    bool OnChildNotify(ui::UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override {
        return handle && ui::Wnd::OnChildNotify(message, wParam, lParam, result);
    }
    static const ui::HandlerTable kHandlers;
    const ui::HandlerTable& Handlers() const override { return kHandlers; }
};
// Reflected entries answer messages that were sent to the parent about this control, not messages
// sent to the button itself.
const ui::HandlerEntry kButtonEntries[] = {ui::OnReflect<&ColourButton::OnCtlColor>(ui::WM_CTLCOLORBTN),
                                           ui::OnReflect<&ColourButton::OnClicked>(win::WM_COMMAND, ui::BN_CLICKED)};
const ui::HandlerTable ColourButton::kHandlers = ui::MakeHandlerTable(&ui::Wnd::kHandlers, kButtonEntries);

class ParentWnd : public ui::Wnd {
public:
    LRESULT OnCtlColor(WPARAM, LPARAM) {
        gCalls.push_back("parent colour");
        return 0x5678;
    }
    void OnClicked() { gCalls.push_back("parent clicked"); }
    static const ui::HandlerTable kHandlers;
    const ui::HandlerTable& Handlers() const override { return kHandlers; }
};
// The command entry matches the control id as well as the code, so the button has to be created
// with id 7.
const ui::HandlerEntry kParentEntries[] = {ui::OnMessage<&ParentWnd::OnCtlColor>(ui::WM_CTLCOLORBTN),
                                           ui::OnCommand<&ParentWnd::OnClicked>(7, ui::BN_CLICKED)};
const ui::HandlerTable ParentWnd::kHandlers = ui::MakeHandlerTable(&ui::Wnd::kHandlers, kParentEntries);

TEST_F(UiWndTest, ControlNotificationsReachTheControlBeforeItsParent) {
    ParentWnd parent;
    ASSERT_TRUE(parent.CreateEx(0, "", "", win::WS_POPUP, {0, 0, 100, 100}, nullptr, 0));
    ColourButton button;
    ASSERT_TRUE(button.CreateEx(0, "Button", "", win::WS_CHILD, {0, 0, 20, 20}, parent.GetSafeHwnd(), 7));
    // Both messages carry the control's handle in lParam, which is how the parent knows whom to
    // ask first.
    const LPARAM control = reinterpret_cast<LPARAM>(button.GetSafeHwnd());
    gCalls.clear();
    EXPECT_EQ(parent.SendMessage(ui::WM_CTLCOLORBTN, 0, control), 0x1234);
    parent.SendMessage(win::WM_COMMAND, ui::MAKEWPARAM(7, ui::BN_CLICKED), control);
    button.handle = false;
    EXPECT_EQ(parent.SendMessage(ui::WM_CTLCOLORBTN, 0, control), 0x5678);
    parent.SendMessage(win::WM_COMMAND, ui::MAKEWPARAM(7, ui::BN_CLICKED), control);
    EXPECT_EQ((std::vector<std::string>{"control colour", "control clicked", "parent colour", "parent clicked"}),
              gCalls);
}

// A modeless dialog that destroys itself from its own OK handler and is freed afterwards.
class SelfDeletingDialog : public ui::Dialog {
public:
    explicit SelfDeletingDialog(bool* freed) : mFreed(freed) {}
    ~SelfDeletingDialog() override { *mFreed = true; }
    void OnOK() override {
        // The window goes here, but the object must outlive this call because OnOK still writes a
        // member below. Freeing it inside DestroyWindow would fail the next check.
        DestroyWindow();
        EXPECT_FALSE(*mFreed);
        mAfterDestroy = 42;  // still this object's memory (ASan would report a use after free)
        gCalls.push_back("ok returns " + std::to_string(mAfterDestroy));
    }

protected:
    void PostNcDestroy() override {
        gCalls.push_back("post nc destroy");
        // Requires that the dialog came from new.
        delete this;
    }

private:
    // Belongs to the caller and must outlive the dialog, whose destructor writes through it.
    bool* mFreed;
    int mAfterDestroy = 0;
};

const ui::DialogItem kOkItems[] = {{"Button", ui::IDOK, "OK", win::WS_TABSTOP | win::WS_VISIBLE, 0, 5, 10, 20, 10}};
const ui::DialogTemplate kOkDialog{900, win::WS_POPUP, 0, "ok", "", 0, 0, 0, 60, 30, kOkItems};

TEST_F(UiWndTest, DialogDestroyedInItsOwnHandlerIsFreedAfterTheHandlerReturns) {
    bool freed = false;
    auto* dialog = new SelfDeletingDialog(&freed);
    ASSERT_TRUE(dialog->CreateIndirect(kOkDialog, nullptr));
    win::HWND hwnd = dialog->GetSafeHwnd();
    // The dialog is deleted by the time this returns, so from here on only the saved handle and
    // the flag may be used.
    win::SendMessage(hwnd, win::WM_COMMAND, ui::MAKEWPARAM(ui::IDOK, ui::BN_CLICKED), 0);
    EXPECT_TRUE(freed);
    EXPECT_FALSE(win::IsWindow(hwnd));
    EXPECT_EQ(ui::Wnd::FromHandlePermanent(hwnd), nullptr);
    EXPECT_EQ((std::vector<std::string>{"ok returns 42", "post nc destroy"}), gCalls);
}

TEST_F(UiWndTest, ClassNamesFollowTheStyle) {
    EXPECT_EQ(ui::AfxRegisterWndClass(0), ui::AfxRegisterWndClass(0));
    EXPECT_NE(ui::AfxRegisterWndClass(0), ui::AfxRegisterWndClass(win::CS_DBLCLKS));
    // The numbers in the name are hexadecimal: 8 is CS_DBLCLKS and 7f89 is IDC_HAND (32649).
    EXPECT_EQ(ui::AfxRegisterWndClass(win::CS_DBLCLKS, win::IDC_HAND), "Afx:8:7f89:0:0");
}

}  // namespace

/*
 * Exercises dialog unit conversion and the life of ui::Dialog windows. The unit tests call the
 * conversion functions directly, while the window tests build dialogs from static templates, feed
 * them keys or timer ticks, and compare what the handlers recorded or what DoModal returned.
 * FormDialog notes its commands in order instead of closing, so one dialog can take several keys
 * in a row. The modal tests name their template by id, so it has to be registered before DoModal
 * runs, and they switch headless loops on because a real loop has to turn.
 */
#include <string>
#include <vector>

#include "tests/platform/ui/UiTestSupport.h"

namespace {

using ui::LPARAM;
using ui::LRESULT;
using ui::WPARAM;

TEST(DialogUnits, FollowTheFontsAverageWidthAndHeight) {
    const ui::BaseUnits font{6, 13};
    struct Case {
        win::RECT units;
        win::RECT pixels;
    };
    // A horizontal unit is a quarter of the average width and a vertical one an eighth of the
    // height, with halves rounded up: 50 * 6 / 4 = 75, 14 * 13 / 8 = 22.75 gives 23, and 7 * 6 / 4
    // = 10.5 gives 11.
    const Case cases[] = {
        {{0, 0, 50, 14}, {0, 0, 75, 23}},
        {{0, 0, 1, 1}, {0, 0, 2, 2}},
        {{7, 8, 57, 22}, {11, 13, 86, 36}},
    };
    for (const Case& c : cases) EXPECT_EQ(ui::MapDialogRect(c.units, font), c.pixels);
    // Rounding goes away from zero on the negative side too: -6 / 4 = -1.5 gives -2. A zero
    // divisor yields -1 instead of a division fault.
    EXPECT_EQ(ui::MulDiv(-1, 6, 4), -2);
    EXPECT_EQ(ui::MulDiv(1, 1, 0), -1);
}

TEST(DialogUnits, ComeFromTheTemplateFont) {
    const ui::BaseUnits units = ui::BaseUnitsOf("Tahoma", 9);
    // Only strict bounds are checked, so the test does not hang on the exact metrics of the font
    // that gets measured.
    EXPECT_GT(units.cx, 3);
    EXPECT_LT(units.cx, 12);
    EXPECT_GT(units.cy, 8);
    EXPECT_LT(units.cy, 24);
}

constexpr win::DWORD kCheckBox = 0x3;  // no push button: Enter goes to the default button
constexpr int kName = 1001, kAge = 1002, kLabel = 1003, kApply = 1004;

// The order of the entries is the tab order. kLabel lacks WS_TABSTOP, which leaves four stops:
// name, age, apply, cancel.
const ui::DialogItem kFormItems[] = {
    {"Button", kName, "name", win::WS_TABSTOP | win::WS_VISIBLE | kCheckBox, 0, 5, 5, 40, 12},
    {"Button", kLabel, "label", win::WS_VISIBLE | kCheckBox, 0, 5, 20, 40, 12},
    {"Button", kAge, "age", win::WS_TABSTOP | win::WS_VISIBLE | kCheckBox, 0, 5, 35, 40, 12},
    {"Button", kApply, "apply", win::WS_TABSTOP | win::WS_VISIBLE | ui::BS_DEFPUSHBUTTON, 0, 60, 5, 40, 12},
    {"Button", ui::IDCANCEL, "cancel", win::WS_TABSTOP | win::WS_VISIBLE, 0, 60, 20, 40, 12},
};
const ui::DialogTemplate kForm{910, win::WS_POPUP | win::WS_CAPTION | ui::DS_SETFONT | win::WS_VISIBLE, 0, "form",
                               "Tahoma", 9, 10, 10, 110, 60, kFormItems};

// Neither override calls the base class, so Esc and Enter leave the window open and only add to
// the list.
class FormDialog : public ui::Dialog {
public:
    std::vector<int> commands;
    void OnApply() { commands.push_back(kApply); }
    void OnCancel() override { commands.push_back(ui::IDCANCEL); }
    void OnOK() override { commands.push_back(ui::IDOK); }
    static const ui::HandlerTable kHandlers;
    const ui::HandlerTable& Handlers() const override { return kHandlers; }
};
// Only kApply needs an entry of its own; OK and Cancel arrive through the virtual methods that
// FormDialog overrides.
const ui::HandlerEntry kFormEntries[] = {ui::OnCommand<&FormDialog::OnApply>(kApply)};
const ui::HandlerTable FormDialog::kHandlers = ui::MakeHandlerTable(&ui::Dialog::kHandlers, kFormEntries);

TEST_F(UiTest, TemplateDialogTabsAmongTabStopsAndAnswersEnterAndEsc) {
    FormDialog dialog;
    ASSERT_TRUE(dialog.CreateIndirect(kForm, nullptr));
    EXPECT_TRUE(dialog.IsWindowVisible());
    EXPECT_EQ(win::GetFocus(), dialog.GetDlgItem(kName));
    EXPECT_EQ(win::GetWindowText(dialog.GetDlgItem(kLabel)), "label");

    Press(win::VK_TAB, '\t');
    EXPECT_EQ(win::GetFocus(), dialog.GetDlgItem(kAge));  // the label is no tab stop
    // From age the three Tabs go to apply, to cancel and back to name.
    Press(win::VK_TAB, '\t');
    Press(win::VK_TAB, '\t');
    Press(win::VK_TAB, '\t');
    EXPECT_EQ(win::GetFocus(), dialog.GetDlgItem(kName));  // wrapped round
    // Shift has to be down while Tab is handled; going backwards from the first stop wraps to the
    // last.
    win::InjectKey(win::VK_SHIFT, true);
    Press(win::VK_TAB, '\t');
    win::InjectKey(win::VK_SHIFT, false);
    EXPECT_EQ(win::GetFocus(), dialog.GetDlgItem(ui::IDCANCEL));

    Press(win::VK_ESCAPE, 0x1B);
    // Focus is on the cancel button after the backward Tab. It moves to a check box first, because
    // Enter on a focused push button would press that button and not the default one.
    dialog.GotoDlgCtrl(dialog.GetDlgItem(kAge));
    Press(win::VK_RETURN, '\r');  // the default push button
    EXPECT_EQ((std::vector<int>{ui::IDCANCEL, kApply}), dialog.commands);
}

TEST_F(UiTest, EnterWithoutDefaultButtonMeansOk) {
    // With no default push button and no IDOK control in the template, Enter still has to reach
    // OnOK.
    const ui::DialogItem items[] = {{"Button", kName, "name", win::WS_TABSTOP | win::WS_VISIBLE | kCheckBox, 0, 5, 5, 40, 12}};
    const ui::DialogTemplate plain{911, win::WS_POPUP | win::WS_VISIBLE, 0, "", "", 0, 0, 0, 60, 30, items};
    FormDialog dialog;
    ASSERT_TRUE(dialog.CreateIndirect(plain, nullptr));
    Press(win::VK_RETURN, '\r');
    EXPECT_EQ((std::vector<int>{ui::IDOK}), dialog.commands);
}

// A modal dialog that ends itself from a timer.
class TimedDialog : public ui::Dialog {
public:
    using ui::Dialog::Dialog;
    win::HWND owner = nullptr;
    // Starts as true, so the test's EXPECT_FALSE fails if no tick ever looked at the owner.
    bool ownerEnabledInLoop = true;
    int ticks = 0;
    bool OnInitDialog() override {
        SetTimer(5, 10);
        return true;
    }
    void OnTimer(uintptr_t) override {
        ownerEnabledInLoop = win::IsWindowEnabled(owner);
        // Waiting for the second tick shows that the loop goes on dispatching after the first. The
        // 7 is what DoModal must return.
        if (++ticks == 2) EndDialog(7);
    }
};

const ui::DialogTemplate kTimed{920, win::WS_POPUP | win::WS_CAPTION, 0, "timed", "", 0, 0, 0, 60, 30, {}};

TEST_F(UiTest, ModalLoopDisablesTheOwnerRunsTimersAndReturnsTheEndValue) {
    ui::AddDialogTemplates(std::span(&kTimed, 1));
    ui::SetHeadlessModalLoops(true);
    ui::Wnd owner;
    ASSERT_TRUE(owner.CreateEx(0, "", "owner", win::WS_POPUP | win::WS_VISIBLE, {0, 0, 200, 200}, nullptr, 0));
    TimedDialog dialog(920, &owner);
    dialog.owner = owner.GetSafeHwnd();
    EXPECT_EQ(dialog.DoModal(), 7);
    EXPECT_EQ(dialog.ticks, 2);
    EXPECT_FALSE(dialog.ownerEnabledInLoop);
    // The owner is disabled only while the loop runs, and the dialog's window is gone by the time
    // DoModal returns.
    EXPECT_TRUE(win::IsWindowEnabled(owner.GetSafeHwnd()));
    EXPECT_EQ(dialog.GetSafeHwnd(), nullptr);
}

TEST_F(UiTest, ModalLoopEndsOnQuitAndPassesTheQuitOn) {
    ui::AddDialogTemplates(std::span(&kTimed, 1));
    ui::SetHeadlessModalLoops(true);
    ui::Dialog dialog(920);
    // The quit message is queued before the loop starts, so the loop meets it at once. DoModal
    // gives up with -1 and must leave the quit, exit code 3 included, for the outer loop to find.
    win::PostQuitMessage(3);
    EXPECT_EQ(dialog.DoModal(), -1);
    win::MSG msg;
    ASSERT_TRUE(win::PeekMessage(&msg, nullptr, 0, 0, win::PM_REMOVE));
    EXPECT_EQ(msg.message, win::WM_QUIT);
    EXPECT_EQ(msg.wParam, 3U);
}

TEST_F(UiTest, ScriptedAnswersReturnWithoutALoop) {
    std::vector<uint32_t> asked;
    // The answerer is asked first, by template id. An empty optional means it has no opinion, and
    // the dialog falls back to its default.
    ui::SetModalAnswerer([&](uint32_t id) -> std::optional<intptr_t> {
        asked.push_back(id);
        if (id == 920) return ui::IDYES;
        return std::nullopt;
    });
    ui::Dialog answered(920);
    EXPECT_EQ(answered.DoModal(), ui::IDYES);
    ui::Dialog unanswered(921);  // headless without loops: the default answer
    EXPECT_EQ(unanswered.DoModal(), ui::IDCANCEL);
    EXPECT_EQ((std::vector<uint32_t>{920, 921}), asked);
    // Neither question built a window.
    EXPECT_TRUE(win::GetTopLevelWindows().empty());
}

}  // namespace

/*
 * Queues a modifier's press, some key strokes and the modifier's release, then pumps once and
 * checks the effect on an edit, a dialog's focus and an accelerator table. The release is already
 * queued when the first key is handled, so the tests hold only if the modifier state follows the
 * message being handled and not the latest input.
 */
#include <vector>

#include "platform/ui/Accelerator.h"
#include "tests/platform/ui/ControlTestSupport.h"

// Keys injected in one batch before a single pump: each message sees the modifiers of its moment.
namespace {

using namespace ui;

using BatchedKeysTest = ControlTest;

// Presses of (key, character) with `modifier` held, all queued before anything is read.
void Batch(win::UINT modifier, const std::vector<std::pair<win::UINT, char32_t>>& keys) {
    win::InjectKey(modifier, true);
    for (const auto& [key, character] : keys) {
        // The character goes with the press; the release carries the key alone.
        win::InjectKey(key, true, character);
        win::InjectKey(key, false);
    }
    win::InjectKey(modifier, false);
}

TEST_F(BatchedKeysTest, CtrlASelectsAll) {
    win::HWND edit = Make("Edit", "hello world", ES_AUTOHSCROLL, {10, 10, 200, 30}, 3);
    win::SetFocus(edit);
    Batch(win::VK_CONTROL, {{'A', 0}});
    Pump();
    // start begins at 1, so a 0 afterwards shows that the message wrote it.
    win::DWORD start = 1, end = 0;
    win::SendMessage(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    EXPECT_EQ(start, 0U);
    EXPECT_EQ(end, 11U);
    EXPECT_EQ(win::GetKeyState(win::VK_CONTROL), 0);  // caught up: released
}

TEST_F(BatchedKeysTest, ShiftTabMovesFocusBackwards) {
    const ui::DialogItem items[] = {
        {"Edit", 11, "", win::WS_TABSTOP | win::WS_VISIBLE | win::WS_BORDER, 0, 5, 5, 60, 12},
        {"Edit", 12, "", win::WS_TABSTOP | win::WS_VISIBLE | win::WS_BORDER, 0, 5, 20, 60, 12},
        {"Edit", 13, "", win::WS_TABSTOP | win::WS_VISIBLE | win::WS_BORDER, 0, 5, 35, 60, 12},
    };
    const ui::DialogTemplate edits{912, win::WS_POPUP | win::WS_CAPTION | ui::DS_SETFONT | win::WS_VISIBLE, 0,
                                   "edits", "Tahoma", 9, 10, 10, 80, 55, items};
    ui::Dialog dialog;
    ASSERT_TRUE(dialog.CreateIndirect(edits, nullptr));
    // Focus must begin on the first field: going backwards then wraps round to 13, while a Tab
    // whose Shift was lost would land on 12.
    ASSERT_EQ(win::GetFocus(), dialog.GetDlgItem(11));
    Batch(win::VK_SHIFT, {{win::VK_TAB, '\t'}});
    Pump();
    EXPECT_EQ(win::GetFocus(), dialog.GetDlgItem(13));
}

// Global because a window procedure is a plain function and can carry no state of its own.
std::vector<WPARAM> gCommands;
LRESULT CommandProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == win::WM_COMMAND) gCommands.push_back(wParam);
    return win::DefWindowProc(hwnd, message, wParam, lParam);
}

TEST_F(BatchedKeysTest, AltSGivesItsAcceleratorsCommand) {
    win::WNDCLASS commands;
    commands.lpszClassName = "batched commands";
    commands.lpfnWndProc = &CommandProc;
    win::RegisterClass(commands);
    win::HWND hwnd = win::CreateWindowEx(0, "batched commands", "", win::WS_POPUP | win::WS_VISIBLE, 0, 0, 50, 50,
                                         nullptr, 0, nullptr);
    win::SetFocus(hwnd);
    // Both rows name S and differ in FALT. With Alt held the first gives 32863; if Alt already
    // read as released, the second would give 32864.
    const ACCEL rows[] = {{FVIRTKEY | FALT, 'S', 32863}, {FVIRTKEY, 'S', 32864}};
    gCommands.clear();
    Batch(win::VK_MENU, {{'S', 0}});
    tavlin::test::PumpMessages([&](win::MSG* msg) { return TranslateAccelerator(hwnd, rows, msg); });
    // The high word 1 marks a command that came from an accelerator, and the single entry shows
    // that S gave no second command.
    EXPECT_EQ(gCommands, (std::vector<WPARAM>{MAKEWPARAM(32863, 1)}));
}

}  // namespace

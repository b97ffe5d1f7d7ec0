/*
 * Checks that a Tab key passing through the message pump moves the focus between a dialog's
 * controls once the listener is added. It runs on a headless 200 by 100 display, so it needs no
 * desktop.
 */
#include <gtest/gtest.h>

#include "library/common/WinMsgTask.h"
#include "platform/ui/Dialog.h"
#include "platform/win/Display.h"
#include "tavlin_client/app/UiFrameHooks.h"

namespace {

const ui::DialogItem kItems[] = {
    {"TabStop", 1, "first", win::WS_TABSTOP | win::WS_VISIBLE, 0, 5, 5, 40, 12},
    {"TabStop", 2, "second", win::WS_TABSTOP | win::WS_VISIBLE, 0, 5, 20, 40, 12},
};
const ui::DialogTemplate kDialog{940, win::WS_POPUP | win::WS_VISIBLE, 0, "", "", 0, 0, 0, 60, 40, kItems};

TEST(UiFrameHooks, TheMessagePumpGivesDialogsTheirKeyboard) {
    win::UseDisplayBackend(win::CreateHeadlessBackend(200, 100));
    win::WNDCLASS tabStop;
    tabStop.lpszClassName = "TabStop";
    tabStop.lpfnWndProc = &win::DefWindowProc;
    // The dialog items name this class, so it has to be registered before CreateIndirect makes
    // them.
    win::RegisterClass(tabStop);
    tavlin::WinMsgTask pump;
    tavlin::UiPreTranslateListener listener;
    pump.AddListener(&listener);
    {
        ui::Dialog dialog;
        ASSERT_TRUE(dialog.CreateIndirect(kDialog, nullptr));
        ASSERT_EQ(win::GetFocus(), dialog.GetDlgItem(1));
        win::InjectKey(win::VK_TAB, true, '\t');
        win::InjectKey(win::VK_TAB, false);
        pump.Execute(0, 0, 0, 0);
        EXPECT_EQ(win::GetFocus(), dialog.GetDlgItem(2));
    }
    // The dialog is destroyed by now while the listener is still added, so this run covers the
    // pump with no dialog left.
    pump.Execute(0, 0, 0, 0);
}

}  // namespace

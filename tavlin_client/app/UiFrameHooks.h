#pragma once

#include "library/common/WinMsgTask.h"

namespace tavlin {

// The window frame's pre-translation in the main loop's message pump: PreTranslateMessage of the
// target window's object and its parents, which gives dialogs their keyboard.
class UiPreTranslateListener : public IWinMsgListener {
public:
    bool PreTranslateMsg(const win::MSG& message) override;
};

// Registers the program's resources, gives WM_ERASEBKGND a DC over the window (skin backgrounds draw
// there), makes the string tables the Helper's string source and routes the frame's log lines into
// the logger; ClearUiFrameHooks undoes the last three.
void InstallUiFrameHooks();
void ClearUiFrameHooks();

}  // namespace tavlin

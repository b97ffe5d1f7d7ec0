#pragma once

#include "platform/ui/Wnd.h"
#include "platform/win/Window.h"

namespace tavlin::test {

// Handles every queued message as the program's loop does: a window's pre-translation (a dialog's
// keys) first, then translation and dispatch.
inline void PumpLikeTheLoop() {
    win::MSG msg;
    while (win::PeekMessage(&msg, nullptr, 0, 0, win::PM_REMOVE)) {
        if (ui::WalkPreTranslateTree(&msg)) continue;
        win::TranslateMessage(&msg);
        win::DispatchMessage(&msg);
    }
}

}  // namespace tavlin::test

/*
 * Gives buttons a hand cursor and lets one kind repeat its command while held. The press arms a
 * timer and sends the first command, and later ticks send more until the release, or a tick that
 * finds the mouse button up, stops the timer.
 */
#include "library/client/ui/CursorButton.h"

#include "library/common/Helper.h"
#include "library/common/LayoutKeys.h"
#include "library/common/Logger.h"
#include "platform/win/Constants.h"
#include "platform/win/Window.h"

namespace tavlin {

bool CursorButton::OnSetCursor(win::HWND, win::UINT, win::UINT) {
    win::SetCursor(Helper::GetCursor(kHandCursor));
    return true;
}

void ContinuouslyButton::OnLButtonDown(win::UINT, win::POINT) {
    TV_LOG_FUNC();
    KillTimer(kRepeatTimer);
    SetTimer(kRepeatTimer, static_cast<win::UINT>(gLayout.CONTINUOUSLY_BUTTON_INTERVAL));
    SendCommand();
}

void ContinuouslyButton::OnLButtonUp(win::UINT flags, win::POINT point) {
    TV_LOG_FUNC();
    KillTimer(kRepeatTimer);
    CursorButton::OnLButtonUp(flags, point);
}

void ContinuouslyButton::OnTimer(uintptr_t id) {
    TV_LOG_FUNC();
    if (id != kRepeatTimer) return;
    // A negative key state means the button is down. This stops the repeat after a release that
    // never reached OnLButtonUp, such as one outside the window.
    if (win::GetKeyState(win::VK_LBUTTON) >= 0) {
        KillTimer(kRepeatTimer);
        return;
    }
    win::POINT cursor{};
    win::GetCursorPos(&cursor);
    const win::RECT rect = GetWindowRect();
    if (cursor.x >= rect.left && cursor.x < rect.right && cursor.y >= rect.top && cursor.y < rect.bottom) SendCommand();
}

void ContinuouslyButton::SendCommand() {
    win::SendMessage(GetParent(), win::WM_COMMAND, static_cast<win::WPARAM>(GetDlgCtrlID()), 0);
}

}  // namespace tavlin

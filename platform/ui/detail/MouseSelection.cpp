/*
 * The code keeps no state between messages: the window's mouse capture says whether a drag is
 * under way, and the caller's anchor and caret hold the selection.
 */
#include "platform/ui/detail/MouseSelection.h"

#include "platform/win/Constants.h"

namespace ui::detail {

bool SelectWithMouse(win::HWND hwnd, win::UINT message, win::WPARAM wParam, win::LPARAM lParam,
                     const std::function<size_t(win::POINT)>& indexAt, size_t& anchor, size_t& caret) {
    const win::POINT point{win::GET_X_LPARAM(lParam), win::GET_Y_LPARAM(lParam)};
    switch (message) {
        case win::WM_LBUTTONDOWN:
        case win::WM_LBUTTONDBLCLK:
            caret = indexAt(point);
            if (!(wParam & win::MK_SHIFT)) anchor = caret;
            win::SetCapture(hwnd);
            return true;
        case win::WM_MOUSEMOVE:
            // Without both checks, a move over the control with no drag begun in it would shift
            // the caret.
            if (win::GetCapture() != hwnd || !(wParam & win::MK_LBUTTON)) return false;
            caret = indexAt(point);
            return true;
        case win::WM_LBUTTONUP:
            if (win::GetCapture() == hwnd) win::ReleaseCapture();
            return false;
        default:
            return false;
    }
}

}  // namespace ui::detail

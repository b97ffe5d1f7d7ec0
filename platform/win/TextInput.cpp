/*
 * Converts a point from a control's client coordinates to its root window's, via screen
 * coordinates, for the display backend.
 */
#include "platform/win/TextInput.h"

#include "platform/win/Display.h"
#include "platform/win/Window.h"

namespace win {

void SetInputSpot(HWND hwnd, POINT clientPoint) {
    HWND root = GetAncestorRoot(hwnd);
    if (!root) return;
    ClientToScreen(hwnd, &clientPoint);
    ScreenToClient(root, &clientPoint);
    GetDisplayBackend().InputSpot(root, clientPoint);
}

}  // namespace win

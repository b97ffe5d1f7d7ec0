/*
 * Keeps the minimised, flashing, icon and caption-drag state in the shared State, changing it
 * under the mutex and calling the backend or sending messages after letting go. A drag runs from
 * BeginMoveDrag, which hands it to the desktop or records it in state.drag, through FollowMoveDrag
 * on mouse moves to EndMoveDrag when the left button goes up. FrameDefWindowProc is where
 * DefWindowProc's system commands and caption presses come in and lead to these steps.
 */
#include <mutex>
#include <utility>

#include "platform/win/Display.h"
#include "platform/win/Window.h"
#include "platform/win/detail/State.h"

// What the desktop's frame gives a top-level window: minimising and restoring, moving by the
// caption, the window icons, and the pictures the backends show for icons and cursors.
namespace win {
using namespace detail;

namespace {

std::mutex gPictureMutex;
PictureSource gPictureSource;

// Sets a top-level window's flash; the previous value, and in `changed` whether it differs.
bool SetFlashing(HWND hwnd, bool on, bool* changed) {
    State& state = GetState();
    std::lock_guard<std::mutex> lock(state.mutex);
    Window* window = Find(state, hwnd);
    if (!window || window->IsChild()) {
        *changed = false;
        return false;
    }
    const bool before = std::exchange(window->flashing, on);
    *changed = before != on;
    return before;
}

}  // namespace

bool IsIconic(HWND hwnd) {
    State& state = GetState();
    std::lock_guard<std::mutex> lock(state.mutex);
    Window* window = Find(state, hwnd);
    return window && (window->style & WS_MINIMIZE);
}

// Minimises or restores a top-level window and returns whether it was visible before. The style
// bit changes first, so handlers called further down already get the new answer from IsIconic.
bool detail::ShowMinimized(HWND hwnd, bool minimize) {
    State& state = GetState();
    bool wasVisible = false;
    bool wasIconic = false;
    RECT rect;
    {
        std::lock_guard<std::mutex> lock(state.mutex);
        Window* window = Find(state, hwnd);
        if (!window) return false;
        wasVisible = window->Visible();
        if (window->IsChild()) return wasVisible;
        wasIconic = (window->style & WS_MINIMIZE) != 0;
        if (minimize) window->style |= WS_MINIMIZE;
        else window->style &= ~WS_MINIMIZE;
        // Copied while locked; the WM_SIZE of a restore reports this size.
        rect = window->rect;
    }
    if (minimize) {
        if (!wasVisible) ShowWindow(hwnd, SW_SHOWNA);
        // A minimised window keeps neither activation nor keyboard focus, and focus on one of its
        // children is dropped as well.
        if (GetActiveWindow() == hwnd) SetActiveWindow(nullptr);
        HWND focus = GetFocus();
        if (focus && (focus == hwnd || IsChild(hwnd, focus))) SetFocus(nullptr);
        // Sent on a real change: minimising twice gives one WM_SIZE.
        if (!wasIconic) SendMessage(hwnd, WM_SIZE, SIZE_MINIMIZED, 0);
    } else {
        if (!wasVisible) ShowWindow(hwnd, SW_SHOW);
        else SetActiveWindow(hwnd);
        if (wasIconic) {
            SendMessage(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(rect.Width(), rect.Height()));
            InvalidateRect(hwnd, nullptr, true);
        }
    }
    NotifyChanged(hwnd);
    return wasVisible;
}

bool FlashWindow(HWND hwnd, bool invert) {
    bool changed = false;
    const bool before = SetFlashing(hwnd, invert, &changed);
    // Repeating the same value does not reach the backend again.
    if (changed) GetDisplayBackend().Flash(hwnd, invert);
    return before;
}

bool IsWindowFlashing(HWND hwnd) {
    State& state = GetState();
    std::lock_guard<std::mutex> lock(state.mutex);
    Window* window = Find(state, hwnd);
    return window && window->flashing;
}

// ActivateWindow calls this for the window it has made active, which ends the call for attention.
void detail::StopFlash(HWND hwnd) {
    bool changed = false;
    SetFlashing(hwnd, false, &changed);
    if (changed) GetDisplayBackend().Flash(hwnd, false);
}

void detail::BeginMoveDrag(HWND hwnd) {
    HWND root = GetAncestorRoot(hwnd);
    POINT cursor;
    RECT rect;
    // A held key reads as negative (0x8000 in 16 bits). The press came through the queue, so the
    // button may be up again by now, and a drag started then would have missed the release that
    // ends it.
    if (!root || GetAsyncKeyState(VK_LBUTTON) >= 0 || !GetCursorPos(&cursor) || !GetWindowRect(root, &rect)) return;
    if (GetDisplayBackend().BeginMoveDrag(root, cursor)) return;
    State& state = GetState();
    std::lock_guard<std::mutex> lock(state.mutex);
    // Remembers where inside the window it was grabbed: cursor (150,120) on a window at (100,100)
    // gives (50,20), and a move to (200,130) then places the window at (150,110).
    state.drag = MoveDrag{root, POINT{cursor.x - rect.left, cursor.y - rect.top}};
}

bool detail::FollowMoveDrag(POINT screen) {
    MoveDrag drag;
    {
        State& state = GetState();
        std::lock_guard<std::mutex> lock(state.mutex);
        // Copied so that SetWindowPos runs without the mutex held.
        drag = state.drag;
    }
    if (!drag.hwnd) return false;
    SetWindowPos(drag.hwnd, nullptr, screen.x - drag.grab.x, screen.y - drag.grab.y, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    return true;
}

bool detail::EndMoveDrag() {
    State& state = GetState();
    std::lock_guard<std::mutex> lock(state.mutex);
    // Reads and clears the drag in one step; true tells InjectMouseButton to swallow the release.
    return std::exchange(state.drag, MoveDrag{}).hwnd != nullptr;
}

LRESULT detail::FrameDefWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_SYSCOMMAND:
            // The low four bits are not part of the command: SC_MOVE | HTCAPTION, as sent by the
            // caption press below, must still match SC_MOVE.
            switch (wParam & 0xFFF0) {
                case SC_CLOSE: SendMessage(hwnd, WM_CLOSE, 0, 0); break;
                case SC_MINIMIZE: ShowWindow(hwnd, SW_MINIMIZE); break;
                case SC_RESTORE: ShowWindow(hwnd, SW_RESTORE); break;
                case SC_MOVE: BeginMoveDrag(hwnd); break;
                default: break;
            }
            return 0;
        case WM_NCLBUTTONDOWN:
            // Goes back through the window's own procedure, which can thus handle or refuse the
            // move before it starts.
            if (wParam == static_cast<WPARAM>(HTCAPTION)) SendMessage(hwnd, WM_SYSCOMMAND, SC_MOVE | HTCAPTION, lParam);
            return 0;
        case WM_SETICON:
        case WM_GETICON: {
            // Whatever is not ICON_BIG uses the small icon's slot.
            const size_t which = wParam == ICON_BIG ? 1 : 0;
            State& state = GetState();
            LRESULT previous = 0;
            uint32_t shown = 0;
            bool topLevel = false;
            {
                std::lock_guard<std::mutex> lock(state.mutex);
                Window* window = Find(state, hwnd);
                if (!window) return 0;
                previous = window->icons[which];
                if (message == WM_GETICON) return previous;
                window->icons[which] = static_cast<uint32_t>(lParam);
                shown = window->icons[1] ? window->icons[1] : window->icons[0];
                topLevel = !window->IsChild();
            }
            if (topLevel) GetDisplayBackend().IconChanged(hwnd, shown);
            return previous;
        }
        default: return 0;
    }
}

void SetPictureSource(PictureSource source) {
    std::lock_guard<std::mutex> lock(gPictureMutex);
    gPictureSource = std::move(source);
}

bool GetPicture(bool icon, uint32_t id, Picture* picture) {
    PictureSource source;
    {
        std::lock_guard<std::mutex> lock(gPictureMutex);
        // The copy is called outside the lock, so a source may itself call SetPictureSource
        // without deadlock.
        source = gPictureSource;
    }
    return source && source(icon, id, picture);
}

}  // namespace win

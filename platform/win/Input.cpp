/*
 * Turns injected device input into window messages and keeps the focus, capture, activation,
 * cursor, key and hover state they depend on. A mouse event first updates the shared State, then
 * may be taken by a caption drag; otherwise TargetAt picks its window, HitTestAndCursor refines
 * that unless the mouse is captured, and the message is queued for the window. Keys go to the
 * focused window, else the active one. State is changed under its mutex and messages are sent
 * after it is released, since handlers call back into these functions.
 */
#include <cstdlib>

#include "platform/win/Display.h"
#include "platform/win/Window.h"
#include "platform/win/detail/State.h"

namespace win {
using namespace detail;

namespace {

constexpr int32_t kHoverSlop = 2;   // half of the hover rectangle
// Largest distance between the two presses, on each axis.
constexpr int32_t kDoubleClickSlop = 2;

// Takes no lock itself: callers hold state.mutex, so the flags match the other values they read
// with them.
WPARAM MouseKeyFlags(const State& state) {
    WPARAM flags = 0;
    if (state.keys[VK_LBUTTON]) flags |= MK_LBUTTON;
    if (state.keys[VK_RBUTTON]) flags |= MK_RBUTTON;
    if (state.keys[VK_MBUTTON]) flags |= MK_MBUTTON;
    if (state.keys[VK_SHIFT]) flags |= MK_SHIFT;
    if (state.keys[VK_CONTROL]) flags |= MK_CONTROL;
    return flags;
}

// Needs state.mutex held. Screen point (130,70) over a window at (100,50) gives (30,20); under
// capture the point may lie outside the window and go negative.
LPARAM ClientPointParam(State& state, HWND hwnd, POINT screen) {
    Window* window = Find(state, hwnd);
    if (!window) return 0;
    RECT rect = ScreenRectLocked(state, *window);
    return MAKELPARAM(screen.x - rect.left, screen.y - rect.top);
}

// Makes the root of hwnd active and returns the window that was active before. The state changes
// ahead of the messages, so a handler asking GetActiveWindow gets the new window, and the default
// WM_ACTIVATE handler can call SetFocus without activating again.
HWND ActivateWindow(HWND hwnd, WPARAM how) {
    State& state = GetState();
    HWND old = nullptr;
    HWND root = nullptr;
    {
        std::lock_guard<std::mutex> lock(state.mutex);
        root = RootLocked(state, hwnd);
        old = state.active;
        // Activating the active window again sends nothing, which also ends the recursion when a
        // handler of WM_ACTIVATE does so.
        if (root == old) return old;
        state.active = root;
        // Clearing the activation leaves the foreground window as it was.
        if (root) state.foreground = root;
    }
    // Raises the window; SWP_NOACTIVATE says that this is not to activate in turn.
    if (root) SetWindowPos(root, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    // The old window may have been destroyed since the lock was released.
    if (old && IsWindow(old)) SendMessage(old, WM_ACTIVATE, WA_INACTIVE, reinterpret_cast<LPARAM>(root));
    if (root) SendMessage(root, WM_ACTIVATE, how, reinterpret_cast<LPARAM>(old));
    if (root) GetDisplayBackend().Activated(root);
    if (root) StopFlash(root);
    return old;
}

// What TargetAt finds under one lock: the window that takes the event, whether capture chose it
// (then hit test and cursor are skipped), and the window the caller owes a WM_MOUSELEAVE.
struct MouseTarget {
    HWND hwnd = nullptr;
    bool captured = false;
    HWND leaveTo = nullptr;  // a tracked window the mouse left
};

// The window under the pointer: within the top-level the display shows there when it said which,
// else the first of ours there in our order.
HWND PointerWindowLocked(State& state, POINT screen) {
    if (state.pointerOver) {
        if (HWND hit = WindowFromPointInLocked(state, state.pointerOver, screen)) return hit;
    }
    return WindowFromPointLocked(state, screen);
}

// Besides choosing the window this advances hover tracking, so callers must post the leave it
// reports: the record is already cleared and the leave will not be reported twice.
MouseTarget TargetAt(POINT screen) {
    State& state = GetState();
    std::lock_guard<std::mutex> lock(state.mutex);
    MouseTarget target;
    target.captured = state.capture != nullptr;
    target.hwnd = state.capture ? state.capture : PointerWindowLocked(state, screen);
    HoverTracking& tracking = state.tracking;
    if (tracking.hwnd && tracking.hwnd != target.hwnd) {
        if (tracking.flags & TME_LEAVE) target.leaveTo = tracking.hwnd;
        tracking = HoverTracking{};
    } else if (tracking.hwnd && (std::abs(screen.x - tracking.origin.x) > kHoverSlop ||
                                 std::abs(screen.y - tracking.origin.y) > kHoverSlop)) {
        tracking.start = 0;  // restarted below with the clock read outside the lock
        // Small jitter keeps the clock running: from an origin at x 100, moving to 102 changes
        // nothing, while 103 restarts the hover at the new place.
        tracking.origin = screen;
    }
    return target;
}

// Completes the restart TargetAt asked for with start 0. As 0 means "not running" to
// TakeHoverMessage and HoverDueIn, a clock that reads 0 is stored as 1.
void RestartHoverClock() {
    DWORD now = Now();
    State& state = GetState();
    std::lock_guard<std::mutex> lock(state.mutex);
    if (state.tracking.hwnd && state.tracking.start == 0) state.tracking.start = now == 0 ? 1 : now;
}

// WM_NCHITTEST and WM_SETCURSOR for the window under the mouse; the hit-test code. A child that
// answers HTTRANSPARENT passes the mouse to its parent (`hwnd` becomes the window that takes it).
LRESULT HitTestAndCursor(HWND& hwnd, POINT screen, UINT mouseMessage) {
    LRESULT hit = SendMessage(hwnd, WM_NCHITTEST, 0, MAKELPARAM(screen.x, screen.y));
    // A top-level window that answers HTTRANSPARENT has no parent to pass to and keeps the mouse.
    while (hit == HTTRANSPARENT && (GetWindowLongPtr(hwnd, GWL_STYLE) & WS_CHILD)) {
        hwnd = GetParent(hwnd);
        hit = SendMessage(hwnd, WM_NCHITTEST, 0, MAKELPARAM(screen.x, screen.y));
    }
    // The low word carries the hit code, which DefWindowProc compares with HTCLIENT, and the high
    // word the mouse message.
    SendMessage(hwnd, WM_SETCURSOR, reinterpret_cast<WPARAM>(hwnd),
                MAKELPARAM(static_cast<int32_t>(hit), static_cast<int32_t>(mouseMessage)));
    return hit;
}

UINT ButtonMessage(MouseButton button, bool down) {
    switch (button) {
        case MouseButton::Left: return down ? WM_LBUTTONDOWN : WM_LBUTTONUP;
        case MouseButton::Right: return down ? WM_RBUTTONDOWN : WM_RBUTTONUP;
        default: return down ? WM_MBUTTONDOWN : WM_MBUTTONUP;
    }
}

UINT ButtonKey(MouseButton button) {
    return button == MouseButton::Left ? VK_LBUTTON : button == MouseButton::Right ? VK_RBUTTON : VK_MBUTTON;
}

}  // namespace

// Clears the window from the input state without sending messages. It does not lock, so the caller
// must hold state.mutex. The slots are tested one by one because one window can be focus, capture
// and active at once.
void detail::ForgetWindowInput(State& state, HWND hwnd) {
    if (state.focus == hwnd) state.focus = nullptr;
    if (state.capture == hwnd) state.capture = nullptr;
    if (state.active == hwnd) state.active = nullptr;
    if (state.foreground == hwnd) state.foreground = nullptr;
    if (state.tracking.hwnd == hwnd) state.tracking = HoverTracking{};
    if (state.lastClick.hwnd == hwnd) state.lastClick = LastClick{};
    if (state.drag.hwnd == hwnd) state.drag = MoveDrag{};
}

// Makes the WM_MOUSEHOVER on demand when the thread owning the tracked window looks for messages
// and the pointer has rested long enough; nothing is queued for it beforehand.
bool detail::TakeHoverMessage(DWORD threadId, MSG* msg, bool remove) {
    DWORD now = Now();
    State& state = GetState();
    std::lock_guard<std::mutex> lock(state.mutex);
    HoverTracking& tracking = state.tracking;
    if (!tracking.hwnd || !(tracking.flags & TME_HOVER) || tracking.start == 0) return false;
    Window* window = Find(state, tracking.hwnd);
    if (!window || window->thread != threadId) return false;
    // Unsigned subtraction survives the clock's wrap: start 0xFFFFFFF0 and now 0x10 give 32 ms.
    if (now - tracking.start < tracking.hoverTime) return false;
    *msg = MSG{tracking.hwnd, WM_MOUSEHOVER, MouseKeyFlags(state), ClientPointParam(state, tracking.hwnd, state.cursor),
               now, state.cursor};
    // One request gives one hover; a TME_LEAVE set with it stays. A look without removal leaves
    // the hover to be found again.
    if (remove) tracking.flags &= ~TME_HOVER;
    return true;
}

// How long the thread may wait before TakeHoverMessage has something: with a hover time of 400 and
// 150 ms gone, 250; 0 when it is due, nullopt when this thread has no hover running.
std::optional<DWORD> detail::HoverDueIn(DWORD threadId) {
    DWORD now = Now();
    State& state = GetState();
    std::lock_guard<std::mutex> lock(state.mutex);
    const HoverTracking& tracking = state.tracking;
    if (!tracking.hwnd || !(tracking.flags & TME_HOVER) || tracking.start == 0) return std::nullopt;
    Window* window = Find(state, tracking.hwnd);
    if (!window || window->thread != threadId) return std::nullopt;
    const DWORD since = now - tracking.start;
    return since >= tracking.hoverTime ? 0 : tracking.hoverTime - since;
}

HWND SetFocus(HWND hwnd) {
    State& state = GetState();
    HWND old = nullptr;
    HWND root = nullptr;
    {
        std::lock_guard<std::mutex> lock(state.mutex);
        if (hwnd && !Find(state, hwnd)) return nullptr;
        old = state.focus;
        if (old == hwnd) return old;
        root = hwnd ? RootLocked(state, hwnd) : nullptr;
    }
    // Activation sends messages, and their handlers may move the focus: the default one focuses
    // the root itself. Hence the state is read again below instead of trusting the first `old`.
    if (root && GetActiveWindow() != root) ActivateWindow(root, WA_ACTIVE);
    {
        std::lock_guard<std::mutex> lock(state.mutex);
        old = state.focus;
        if (old == hwnd) return old;
        // Set before the messages go out, so GetFocus in either handler names the new window. Null
        // clears the focus and sends just WM_KILLFOCUS.
        state.focus = hwnd;
    }
    if (old && IsWindow(old)) SendMessage(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
    if (hwnd) SendMessage(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
    return old;
}

HWND GetFocus() {
    State& state = GetState();
    std::lock_guard<std::mutex> lock(state.mutex);
    return state.focus;
}

HWND SetCapture(HWND hwnd) {
    State& state = GetState();
    HWND old = nullptr;
    {
        std::lock_guard<std::mutex> lock(state.mutex);
        // An unknown or null window changes nothing; giving up the capture is ReleaseCapture's
        // job.
        if (!Find(state, hwnd)) return nullptr;
        old = state.capture;
        state.capture = hwnd;
    }
    // Capturing again for the same window sends no WM_CAPTURECHANGED.
    if (old && old != hwnd && IsWindow(old)) SendMessage(old, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(hwnd));
    return old;
}

bool ReleaseCapture() {
    State& state = GetState();
    HWND old = nullptr;
    {
        std::lock_guard<std::mutex> lock(state.mutex);
        old = state.capture;
        // Cleared before the old holder hears of it, so a handler that calls ReleaseCapture again
        // finds nothing and the recursion ends.
        state.capture = nullptr;
    }
    if (old && IsWindow(old)) SendMessage(old, WM_CAPTURECHANGED, 0, 0);
    return true;
}

HWND GetCapture() {
    State& state = GetState();
    std::lock_guard<std::mutex> lock(state.mutex);
    return state.capture;
}

HWND SetActiveWindow(HWND hwnd) { return ActivateWindow(hwnd, WA_ACTIVE); }

HWND GetActiveWindow() {
    State& state = GetState();
    std::lock_guard<std::mutex> lock(state.mutex);
    return state.active;
}

bool SetForegroundWindow(HWND hwnd) {
    if (!IsWindow(hwnd)) return false;
    ActivateWindow(hwnd, WA_ACTIVE);
    return true;
}

HWND GetForegroundWindow() {
    State& state = GetState();
    std::lock_guard<std::mutex> lock(state.mutex);
    return state.foreground;
}

// Starts, extends or cancels the single tracking record all windows share; asking for another
// window under the mouse replaces it.
bool TrackMouseEvent(TRACKMOUSEEVENT* track) {
    if (!track) return false;
    DWORD now = Now();
    State& state = GetState();
    bool leaveAtOnce = false;
    {
        std::lock_guard<std::mutex> lock(state.mutex);
        if (!Find(state, track->hwndTrack)) return false;
        HoverTracking& tracking = state.tracking;
        if (track->dwFlags & TME_CANCEL) {
            // Cancelling drops just the flags named, and only for the window being tracked. Once
            // none are left the record is emptied.
            if (tracking.hwnd == track->hwndTrack) tracking.flags &= ~(track->dwFlags & (TME_HOVER | TME_LEAVE));
            if (tracking.flags == 0) tracking = HoverTracking{};
            return true;
        }
        // The same choice as in TargetAt, so the next move does not take a window accepted here
        // for one the mouse has left.
        bool over = (state.capture ? state.capture : PointerWindowLocked(state, state.cursor)) == track->hwndTrack;
        if (!over) {
            // The mouse is elsewhere already, so no later move would report the leave; it is
            // posted at once.
            leaveAtOnce = (track->dwFlags & TME_LEAVE) != 0;
        } else {
            if (tracking.hwnd != track->hwndTrack) tracking = HoverTracking{track->hwndTrack, 0, 0, 0, state.cursor};
            // Flags add up: asking for hover and later for leave on the same window keeps both.
            tracking.flags |= track->dwFlags & (TME_HOVER | TME_LEAVE);
            if (track->dwFlags & TME_HOVER) {
                tracking.hoverTime = track->dwHoverTime == HOVER_DEFAULT ? kDefaultHoverTimeMs : track->dwHoverTime;
                tracking.start = now == 0 ? 1 : now;
                tracking.origin = state.cursor;
            }
        }
    }
    if (leaveAtOnce) PostMessage(track->hwndTrack, WM_MOUSELEAVE, 0, 0);
    return true;
}

bool GetCursorPos(POINT* point) {
    if (!point) return false;
    State& state = GetState();
    std::lock_guard<std::mutex> lock(state.mutex);
    *point = state.cursor;
    return true;
}

HCURSOR SetCursor(HCURSOR cursor) {
    State& state = GetState();
    HCURSOR old;
    {
        std::lock_guard<std::mutex> lock(state.mutex);
        old = state.cursorShape;
        state.cursorShape = cursor;
    }
    // WM_SETCURSOR comes with each uncaptured move over a window, so an unchanged shape is not
    // sent to the display again.
    if (old != cursor) GetDisplayBackend().CursorChanged(cursor);
    return old;
}

HCURSOR GetCursor() {
    State& state = GetState();
    std::lock_guard<std::mutex> lock(state.mutex);
    return state.cursorShape;
}

// A cursor's handle is its id, so nothing is loaded here.
HCURSOR LoadCursor(UINT id) { return id; }

// As of the last input message the thread took while more of its input waits (a batched chord
// keeps its modifiers); the device's state once the thread has caught up.
int16_t GetKeyState(UINT virtualKey) {
    bool down = false;
    if (QueuedKeyState(virtualKey, &down)) return down ? static_cast<int16_t>(0x8000) : 0;
    return GetAsyncKeyState(virtualKey);
}

int16_t GetAsyncKeyState(UINT virtualKey) {
    State& state = GetState();
    std::lock_guard<std::mutex> lock(state.mutex);
    // The mask keeps the index within 0 to 255, and InjectKey masks alike, so both reach the same
    // slot. 0x8000 is the sign bit, which lets callers test for a negative value.
    return state.keys[virtualKey & 0xFF] ? static_cast<int16_t>(0x8000) : 0;
}

void InjectMouseMove(POINT screenPoint, HWND over) {
    {
        State& state = GetState();
        std::lock_guard<std::mutex> lock(state.mutex);
        state.cursor = screenPoint;
        state.pointerOver = over;
    }
    // While a caption drag runs, the move goes into placing the window and no window gets a mouse
    // message.
    if (FollowMoveDrag(screenPoint)) return;
    MouseTarget target = TargetAt(screenPoint);
    RestartHoverClock();
    if (target.leaveTo) PostMessage(target.leaveTo, WM_MOUSELEAVE, 0, 0);
    if (!target.hwnd) return;
    // May change target.hwnd to a parent, so the client point is worked out after it.
    if (!target.captured) HitTestAndCursor(target.hwnd, screenPoint, WM_MOUSEMOVE);
    State& state = GetState();
    WPARAM flags;
    LPARAM point;
    {
        std::lock_guard<std::mutex> lock(state.mutex);
        flags = MouseKeyFlags(state);
        point = ClientPointParam(state, target.hwnd, screenPoint);
    }
    PostMessage(target.hwnd, WM_MOUSEMOVE, flags, point);
}

// WM_PARENTNOTIFY to each ancestor of a pressed child, innermost first, as Windows sends it; a
// window with WS_EX_NOPARENTNOTIFY stops the chain.
void NotifyParents(HWND child, UINT message, POINT screen) {
    for (HWND hwnd = child; GetWindowLongPtr(hwnd, GWL_STYLE) & WS_CHILD;) {
        if (GetWindowLongPtr(hwnd, GWL_EXSTYLE) & WS_EX_NOPARENTNOTIFY) return;
        const HWND parent = GetParent(hwnd);
        if (!parent) return;
        // Each ancestor gets the point in its own client coordinates, always converted from the
        // screen point.
        POINT point = screen;
        ScreenToClient(parent, &point);
        SendMessage(parent, WM_PARENTNOTIFY, static_cast<WPARAM>(message), MAKELPARAM(point.x, point.y));
        hwnd = parent;
    }
}

void InjectMouseButton(MouseButton button, bool down) {
    State& state = GetState();
    POINT screen;
    {
        std::lock_guard<std::mutex> lock(state.mutex);
        screen = state.cursor;
        // Set before the flags are read: a left press carries MK_LBUTTON in its wParam, and its
        // release no longer does.
        state.keys[ButtonKey(button)] = down ? 1 : 0;
    }
    // The release that ends our own drag is swallowed, as the press became a caption press.
    if (button == MouseButton::Left && !down && EndMoveDrag()) return;
    MouseTarget target = TargetAt(screen);
    if (target.leaveTo) PostMessage(target.leaveTo, WM_MOUSELEAVE, 0, 0);
    if (!target.hwnd || !IsWindowEnabled(target.hwnd)) return;
    UINT message = ButtonMessage(button, down);
    // Capture counts as a client hit, so a press under capture cannot start a caption drag.
    const LRESULT hit = target.captured ? HTCLIENT : HitTestAndCursor(target.hwnd, screen, message);
    if (down) {
        HWND root = GetAncestorRoot(target.hwnd);
        bool noActivate = (GetWindowLongPtr(root, GWL_EXSTYLE) & WS_EX_NOACTIVATE) != 0;
        // Activation comes before the press is queued, so the window is already active when it
        // handles the click.
        if (!noActivate && GetActiveWindow() != root) ActivateWindow(root, WA_CLICKACTIVE);
    }
    if (message == WM_LBUTTONDOWN && hit == HTCAPTION) {
        // Sent with screen coordinates. Returning here also keeps caption presses out of the
        // double-click memory below.
        PostInput(target.hwnd, WM_NCLBUTTONDOWN, static_cast<WPARAM>(HTCAPTION), MAKELPARAM(screen.x, screen.y));
        return;
    }
    if (down) NotifyParents(target.hwnd, message, screen);
    DWORD now = Now();
    WPARAM flags;
    LPARAM point;
    {
        std::lock_guard<std::mutex> lock(state.mutex);
        flags = MouseKeyFlags(state);
        point = ClientPointParam(state, target.hwnd, screen);
        Window* window = Find(state, target.hwnd);
        if (down && window) {
            LastClick& last = state.lastClick;
            bool doubleClick = (window->classStyle & CS_DBLCLKS) && last.hwnd == target.hwnd &&
                               last.message == message && now - last.time <= kDoubleClickTimeMs &&
                               std::abs(screen.x - last.point.x) <= kDoubleClickSlop &&
                               std::abs(screen.y - last.point.y) <= kDoubleClickSlop;
            if (doubleClick) {
                // The three buttons number their messages alike, so one offset serves all: in
                // Win32 a right press, 0x204, becomes 0x206.
                message += WM_LBUTTONDBLCLK - WM_LBUTTONDOWN;
                // Forgotten so that a third quick press starts a new pair: down, double click,
                // down.
                last = LastClick{};
            } else {
                last = LastClick{target.hwnd, message, now, screen};
            }
        }
    }
    PostInput(target.hwnd, message, flags, point);
}

void InjectMouseWheel(int32_t delta) {
    State& state = GetState();
    HWND target;
    WPARAM flags;
    POINT screen;
    {
        std::lock_guard<std::mutex> lock(state.mutex);
        screen = state.cursor;
        // The wheel follows the keyboard focus, and the pointer's window takes it when nothing has
        // the focus.
        target = state.focus ? state.focus : PointerWindowLocked(state, screen);
        flags = MouseKeyFlags(state);
    }
    if (!target) return;
    // The high word holds the signed delta. Going through uint16_t stops sign extension into
    // higher bits: -120 with Control held gives 0xFF880008.
    WPARAM wParam = (static_cast<WPARAM>(static_cast<uint16_t>(static_cast<int16_t>(delta))) << 16) | flags;
    PostMessage(target, WM_MOUSEWHEEL, wParam, MAKELPARAM(screen.x, screen.y));
}

void InjectKey(UINT virtualKey, bool down, char32_t character) {
    State& state = GetState();
    HWND target;
    bool alt;
    {
        std::lock_guard<std::mutex> lock(state.mutex);
        state.keys[virtualKey & 0xFF] = down ? 1 : 0;
        target = state.focus ? state.focus : state.active;
        // Alt's own release has just cleared its key state, so the key is also compared by code;
        // otherwise that release would come as WM_KEYUP.
        alt = state.keys[VK_MENU] != 0 || virtualKey == VK_MENU;
    }
    if (!target) return;
    UINT message = down ? (alt ? WM_SYSKEYDOWN : WM_KEYDOWN) : (alt ? WM_SYSKEYUP : WM_KEYUP);
    // Win32's key layout: a repeat count of 1, and for a release bits 30 and 31 on top, meaning
    // the key was down and is going up.
    LPARAM lParam = down ? 1 : static_cast<LPARAM>(0xC0000001u);
    if (down && character) {
        if (auto queue = QueueOf(ThreadOf(target))) {
            std::lock_guard<std::mutex> lock(queue->mutex);
            // Queued before the key message, so the character is already there when the target's
            // thread takes the key and translates it.
            queue->chars.push_back(PendingChar{target, virtualKey, character});
        }
    }
    PostInput(target, message, virtualKey, lParam);
}

}  // namespace win

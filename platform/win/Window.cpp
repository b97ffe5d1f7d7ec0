/*
 * Creates, destroys, shows, moves, stacks and finds windows, all kept in one shared State behind
 * state.mutex. Handles are looked up there with Find; a child's rectangle is relative to its
 * parent, and only top-level windows own a pixel surface. Calls that change a window follow one
 * pattern: edit the state under the lock, release it, then send messages, invalidate and tell the
 * display backend. The order matters because a window procedure may call back into these
 * functions, which take the same non-recursive mutex. It may also destroy the window, so code that
 * needs it after a message looks it up again.
 */
#include <algorithm>
#include <cctype>
#include <cstring>

#include "platform/win/Display.h"
#include "platform/win/Window.h"
#include "platform/win/detail/Geometry.h"
#include "platform/win/detail/Remote.h"
#include "platform/win/detail/State.h"

namespace win {
using namespace detail;

namespace {

// The cast to unsigned char is needed because std::tolower is undefined for negative values, which
// bytes above 127 become where char is signed.
std::string Lower(const std::string& text) {
    std::string out = text;
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// A top-level window's surface from the old size to the new: its pixels keep their place from the top
// left and new ones are zero. In the same buffer while that holds the new size and is not far larger:
// a figure's window changes its size with nearly every frame.
void ResizeSurface(std::vector<uint32_t>& surface, const RECT& from, const RECT& to) {
    const int32_t oldWidth = from.Width(), width = to.Width();
    const size_t size = static_cast<size_t>(width) * to.Height();
    const int32_t rows = std::min(from.Height(), to.Height()), columns = std::min(oldWidth, width);
    // A surface whose size does not match the old rectangle has no known row layout, so nothing is
    // copied from it and the result is all zero.
    const bool whole = surface.size() == static_cast<size_t>(oldWidth) * from.Height();
    // A new buffer is taken when the old one is too small or more than about four times too large.
    // For 100 x 100, which is 10,000 pixels, a capacity of 30,000 is reused (7,500 is not above
    // 10,000), while 50,000 is given up (12,500 is).
    if (!whole || size > surface.capacity() || surface.capacity() / 4 > size) {
        std::vector<uint32_t> resized(size, 0);
        for (int32_t row = 0; whole && row < rows; ++row)
            std::copy_n(surface.begin() + static_cast<std::ptrdiff_t>(row) * oldWidth, columns,
                        resized.begin() + static_cast<std::ptrdiff_t>(row) * width);
        surface.swap(resized);
        return;
    }
    // Only growth happens here, and within the capacity checked above, so nothing is reallocated.
    // Shrinking has to wait for the end, since rows still to be moved may lie beyond the new size.
    if (surface.size() < size) surface.resize(size);
    uint32_t* const pixels = surface.data();
    const auto at = [](int32_t row, int32_t rowWidth) { return static_cast<size_t>(row) * rowWidth; };
    // Row 0 is already in place. Going from width 3 to 2, row 1 moves from index 3 to index 2,
    // over pixels that are no longer wanted; memmove is used because source and target can
    // overlap.
    if (width <= oldWidth) {  // rows move towards the front: from the top
        for (int32_t row = 1; row < rows; ++row)
            std::memmove(pixels + at(row, width), pixels + at(row, oldWidth), columns * sizeof(uint32_t));
    } else {  // towards the back: from the bottom, each row's new columns cleared
        // Going from width 2 to 3 with two rows, row 1 first moves from index 2 to 3 and index 5
        // is cleared, then row 0 clears index 2. Starting from the top would clear index 2 while
        // it still held row 1's first pixel.
        for (int32_t row = rows - 1; row >= 0; --row) {
            std::memmove(pixels + at(row, width), pixels + at(row, oldWidth), columns * sizeof(uint32_t));
            std::fill(pixels + at(row, width) + columns, pixels + at(row + 1, width), 0u);
        }
    }
    // Clears the rows below the kept ones, which may still hold old pixels when the window became
    // narrower and taller at once.
    std::fill(pixels + at(rows, width), pixels + size, 0u);
    surface.resize(size);
}

// Gives the index just past the leading topmost windows, where a normal window goes to be on top
// of the other normal ones. The scan stops at the first window that is not topmost or no longer
// exists.
size_t FirstNormalIndex(State& state) {
    size_t i = 0;
    while (i < state.topLevels.size()) {
        Window* w = Find(state, state.topLevels[i]);
        if (!w || !(w->exStyle & WS_EX_TOPMOST)) break;
        ++i;
    }
    return i;
}

// Places a window in its sibling order; Win32's rules for the topmost band.
void RestackLocked(State& state, Window& window, HWND after) {
    // A child is ordered only among its parent's children, front meaning on top. There is no
    // topmost band here, so HWND_TOPMOST and HWND_NOTOPMOST act like HWND_TOP, and an `after` that
    // is not a sibling also puts the child in front.
    if (window.IsChild()) {
        Window* parent = Find(state, window.parent);
        if (!parent) return;
        auto& list = parent->children;
        list.erase(std::remove(list.begin(), list.end(), window.hwnd), list.end());
        if (after == HWND_TOP || after == HWND_TOPMOST || after == HWND_NOTOPMOST) list.insert(list.begin(), window.hwnd);
        else if (after == HWND_BOTTOM) list.push_back(window.hwnd);
        else {
            auto pos = std::find(list.begin(), list.end(), after);
            list.insert(pos == list.end() ? list.begin() : pos + 1, window.hwnd);
        }
        return;
    }
    auto& list = state.topLevels;
    auto old = std::find(list.begin(), list.end(), window.hwnd);
    // The index is noted before the window is taken out, so that inserting it there again restores
    // its place. A window not yet in the list counts as index 0.
    size_t oldIndex = old == list.end() ? 0 : static_cast<size_t>(old - list.begin());
    if (old != list.end()) list.erase(old);
    bool topmost = (window.exStyle & WS_EX_TOPMOST) != 0;
    size_t index = 0;
    if (after == HWND_TOPMOST) {
        window.exStyle |= WS_EX_TOPMOST;
        index = 0;
    } else if (after == HWND_NOTOPMOST) {
        // Only a window that was topmost moves, to the head of the normal windows. One that was
        // already normal keeps its position.
        if (topmost) {
            window.exStyle &= ~WS_EX_TOPMOST;
            index = FirstNormalIndex(state);
        } else {
            index = oldIndex;
        }
    } else if (after == HWND_TOP) {
        // HWND_TOP does not lift a normal window over the topmost ones: with two topmost windows
        // at indexes 0 and 1, it lands at index 2.
        index = topmost ? 0 : FirstNormalIndex(state);
    } else if (after == HWND_BOTTOM) {
        // The bottom lies outside the topmost band, so the window loses that style; otherwise a
        // topmost window would sit below normal ones.
        window.exStyle &= ~WS_EX_TOPMOST;
        index = list.size();
    } else {
        auto pos = std::find(list.begin(), list.end(), after);
        Window* other = Find(state, after);
        // An unknown `after` leaves the window where it was. This also covers `after` being the
        // window itself, which has just been taken out of the list.
        if (pos == list.end() || !other) {
            index = std::min(oldIndex, list.size());
        } else {
            // The window takes on the topmost state of the one it is placed behind, which keeps
            // the topmost windows together at the front of the list.
            if (other->exStyle & WS_EX_TOPMOST) window.exStyle |= WS_EX_TOPMOST;
            else window.exStyle &= ~WS_EX_TOPMOST;
            index = static_cast<size_t>(pos - list.begin()) + 1;
        }
    }
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(std::min(index, list.size())), window.hwnd);
}

// Appends the window first and then each child's subtree, so a parent comes before its
// descendants. DestroyWindow relies on that order and on its reverse. Requires state.mutex to be
// held.
void CollectDescendants(State& state, HWND hwnd, std::vector<HWND>& out) {
    Window* window = Find(state, hwnd);
    if (!window) return;
    out.push_back(hwnd);
    for (HWND child : window->children) CollectDescendants(state, child, out);
}

// Finds the deepest child under a point given in the window's own coordinates, or the window
// itself when no child takes it. Children are tried from the top of their order, and the first hit
// is final.
HWND ChildFromPointLocked(State& state, Window& window, POINT local) {
    for (HWND childHandle : window.children) {
        Window* child = Find(state, childHandle);
        // A hidden or disabled child is skipped with its whole subtree, so the point falls to a
        // sibling below it or to the parent.
        if (!child || !child->Visible() || (child->style & WS_DISABLED) || !child->rect.Contains(local)) continue;
        // Turns the point into the child's coordinates: (50, 40) over a child at (30, 10) becomes
        // (20, 30).
        POINT inner{local.x - child->rect.left, local.y - child->rect.top};
        if (!InRegionLocked(*child, inner)) continue;
        return ChildFromPointLocked(state, *child, inner);
    }
    return window.hwnd;
}

}  // namespace

// Tests a single top-level window and gives null when the point passes through it, so that the
// caller can try the next one. That happens for hidden, minimised or WS_EX_TRANSPARENT windows,
// outside the rectangle or region, and where the pixel's alpha is 0. A child handle gives null
// too. Requires state.mutex to be held.
HWND detail::WindowFromPointInLocked(State& state, HWND top, POINT screen) {
    Window* window = Find(state, top);
    if (!window || window->parent || !window->Visible() || (window->style & WS_MINIMIZE) ||
        (window->exStyle & WS_EX_TRANSPARENT) || !window->rect.Contains(screen)) {
        return nullptr;
    }
    POINT local{screen.x - window->rect.left, screen.y - window->rect.top};
    if (!InRegionLocked(*window, local) || AlphaAtLocked(*window, local) == 0) return nullptr;
    return ChildFromPointLocked(state, *window, local);
}

// Goes from the top of the z-order down, so the first window that does not let the point through
// wins. Requires state.mutex to be held.
HWND detail::WindowFromPointLocked(State& state, POINT screen) {
    for (HWND top : state.topLevels) {
        if (HWND hit = WindowFromPointInLocked(state, top, screen)) return hit;
    }
    return nullptr;
}

// Also refuses a class without a procedure. The key is in lower case, which makes class names
// case-insensitive, while the stored class keeps the spelling that GetClassName later returns. An
// existing class is not replaced.
bool RegisterClass(const WNDCLASS& windowClass) {
    if (windowClass.lpszClassName.empty() || !windowClass.lpfnWndProc) return false;
    State& state = GetState();
    std::lock_guard<std::mutex> lock(state.mutex);
    return state.classes.emplace(Lower(windowClass.lpszClassName), windowClass).second;
}

// Windows already created are unaffected, because CreateWindowEx copies the class's fields into
// each window.
bool UnregisterClass(const std::string& className) {
    State& state = GetState();
    std::lock_guard<std::mutex> lock(state.mutex);
    return state.classes.erase(Lower(className)) > 0;
}

HWND CreateWindowEx(DWORD exStyle, const std::string& className, const std::string& windowName, DWORD style,
                    int32_t x, int32_t y, int32_t width, int32_t height, HWND parentOrOwner, intptr_t id,
                    void* param) {
    // Clamped before any use, so the stored rectangle, the surface, CREATESTRUCT and the WM_SIZE
    // and WM_MOVE messages agree on the same values.
    x = ClampPosition(x);
    y = ClampPosition(y);
    width = ClampSide(width);
    height = ClampSide(height);
    DWORD thread = CurrentQueue()->threadId;
    State& state = GetState();
    HWND hwnd = nullptr;
    {
        std::lock_guard<std::mutex> lock(state.mutex);
        auto found = state.classes.find(Lower(className));
        if (found == state.classes.end()) return nullptr;
        // A child needs an existing parent, whereas an unknown owner of a top-level window just
        // leaves it without one.
        if ((style & WS_CHILD) && !Find(state, parentOrOwner)) return nullptr;
        auto window = std::make_unique<Window>();
        hwnd = HandleFromValue(state.nextHandle++);
        window->hwnd = hwnd;
        window->className = found->second.lpszClassName;
        window->proc = found->second.lpfnWndProc;
        window->classStyle = found->second.style;
        window->classCursor = found->second.hCursor;
        window->hasBackground = found->second.hasBackground;
        window->background = found->second.background;
        // The window starts hidden even if WS_VISIBLE was asked for. ShowWindow returns early when
        // the visibility already matches, so keeping the bit would skip WM_SHOWWINDOW, the first
        // invalidation and activation.
        window->style = style & ~WS_VISIBLE;
        window->exStyle = exStyle;
        window->rect = RECT{x, y, x + width, y + height};
        window->text = windowName;
        window->id = id;
        window->thread = thread;
        if (style & WS_CHILD) {
            window->parent = parentOrOwner;
            // A new child goes on top of its siblings.
            Find(state, parentOrOwner)->children.insert(Find(state, parentOrOwner)->children.begin(), hwnd);
        } else {
            // A child window given as owner is replaced by its top-level window, so owners are
            // always top-level. DestroyWindow finds the windows it must take along by comparing
            // this field.
            window->owner = Find(state, parentOrOwner) ? RootLocked(state, parentOrOwner) : nullptr;
            window->surface.assign(static_cast<size_t>(window->rect.Width()) * window->rect.Height(), 0);
        }
        // The reference stays valid after the move below, since moving the unique_ptr into the map
        // does not move the Window it points to.
        Window& ref = *window;
        state.windows.emplace(HandleValue(hwnd), std::move(window));
        if (!(style & WS_CHILD)) RestackLocked(state, ref, HWND_TOP);
    }
    // The backend learns of the window before the first message, so a creation that fails below
    // gives it a matching WindowDestroyed.
    if (!(style & WS_CHILD)) GetDisplayBackend().WindowCreated(hwnd);
    // The structure lives on this stack and points into the caller's strings, so a window
    // procedure must copy whatever it wants to keep beyond the message.
    CREATESTRUCT create{param, parentOrOwner, id, x, y, width, height, style, windowName.c_str(), className.c_str(),
                        exStyle};
    LPARAM createParam = reinterpret_cast<LPARAM>(&create);
    // If WM_NCCREATE is refused, WM_CREATE is not sent. Either refusal goes through the full
    // DestroyWindow, so the procedure still gets WM_DESTROY and WM_NCDESTROY.
    if (!SendMessage(hwnd, WM_NCCREATE, 0, createParam) || SendMessage(hwnd, WM_CREATE, 0, createParam) == -1) {
        DestroyWindow(hwnd);
        return nullptr;
    }
    // The procedure may have destroyed its own window while handling WM_CREATE without returning
    // -1.
    if (!IsWindow(hwnd)) return nullptr;
    SendMessage(hwnd, WM_SIZE, 0, MAKELPARAM(width, height));
    SendMessage(hwnd, WM_MOVE, 0, MAKELPARAM(x, y));
    if (style & WS_VISIBLE) ShowWindow(hwnd, SW_SHOW);
    return hwnd;
}

// Takes the window down in stages: owned windows, hiding, messages, then removal from the state
// and the queues. The handles stay valid until both rounds of messages are done, so handlers can
// still query their windows.
bool DestroyWindow(HWND hwnd) {
    State& state = GetState();
    std::vector<HWND> order;
    std::vector<HWND> owned;
    {
        std::lock_guard<std::mutex> lock(state.mutex);
        Window* window = Find(state, hwnd);
        if (!window || window->destroying) return false;
        // Makes a second call for the same window return false, for instance one from its own
        // WM_DESTROY handler. FindWindow skips windows marked this way.
        window->destroying = true;
        for (HWND top : state.topLevels)
            if (Window* w = Find(state, top); w && w->owner == hwnd) owned.push_back(top);
    }
    // Done without the lock on a copied list, as each call sends messages and changes
    // state.topLevels. Windows owned by these go the same way, one level deeper.
    for (HWND o : owned) DestroyWindow(o);
    // Hiding first lets ShowWindow release the capture, the focus and the active state while the
    // window still exists.
    ShowWindow(hwnd, SW_HIDE);
    {
        std::lock_guard<std::mutex> lock(state.mutex);
        // Collected only now because the handlers run so far may have added or removed children.
        CollectDescendants(state, hwnd, order);
    }
    // For A with children B and C, where B holds D, WM_DESTROY goes to A, B, D, C and WM_NCDESTROY
    // to C, D, B, A: each parent hears the first before its descendants and the second after them.
    for (HWND w : order) SendMessage(w, WM_DESTROY, 0, 0);
    for (auto it = order.rbegin(); it != order.rend(); ++it) SendMessage(*it, WM_NCDESTROY, 0, 0);
    UnpublishOnDestroy(hwnd);
    bool topLevel = false;
    std::vector<std::pair<DWORD, HWND>> timerOwners;
    {
        std::lock_guard<std::mutex> lock(state.mutex);
        Window* window = Find(state, hwnd);
        // Noted before the window is erased, because the backend is told only at the end, outside
        // the lock.
        topLevel = window && !window->IsChild();
        if (window && window->parent) {
            if (Window* parent = Find(state, window->parent)) {
                auto& list = parent->children;
                list.erase(std::remove(list.begin(), list.end(), hwnd), list.end());
            }
        }
        state.topLevels.erase(std::remove(state.topLevels.begin(), state.topLevels.end(), hwnd), state.topLevels.end());
        for (HWND w : order) {
            if (Window* gone = Find(state, w)) {
                // The thread is remembered here since the window is gone by the time its queue is
                // cleaned. That cleaning waits until state.mutex is released, so the two mutexes
                // are not held together.
                timerOwners.emplace_back(gone->thread, w);
                SetUpdatePending(state, *gone, false);
            }
            ForgetWindowInput(state, w);
            state.windows.erase(HandleValue(w));
        }
    }
    for (const auto& [thread, owned] : timerOwners) {
        const HWND w = owned;
        // The queue may be missing, in which case there is nothing to clean. Otherwise, timers and
        // pending characters that name the destroyed window are dropped.
        if (auto queue = QueueOf(thread)) {
            std::lock_guard<std::mutex> lock(queue->mutex);
            std::erase_if(queue->timers, [owner = w](const Timer& t) { return t.hwnd == owner; });
            std::erase_if(queue->chars, [owner = w](const PendingChar& c) { return c.hwnd == owner; });
        }
    }
    if (topLevel) GetDisplayBackend().WindowDestroyed(hwnd);
    return true;
}

bool IsWindow(HWND hwnd) {
    // A remote handle is accepted from its value alone, without a lookup in the window table.
    if (IsRemoteHandle(hwnd)) return true;
    State& state = GetState();
    std::lock_guard<std::mutex> lock(state.mutex);
    return Find(state, hwnd) != nullptr;
}

// Calls the procedure directly on the current thread, without going through a queue; a null one
// falls back to DefWindowProc.
LRESULT CallWindowProc(WNDPROC proc, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return proc ? proc(hwnd, message, wParam, lParam) : DefWindowProc(hwnd, message, wParam, lParam);
}

// The result 0 is ambiguous: it can be a stored value, an unknown window or an unsupported index.
LONG_PTR GetWindowLongPtr(HWND hwnd, int32_t index) {
    State& state = GetState();
    std::lock_guard<std::mutex> lock(state.mutex);
    Window* window = Find(state, hwnd);
    if (!window) return 0;
    switch (index) {
        case GWLP_WNDPROC: return reinterpret_cast<LONG_PTR>(window->proc);
        case GWLP_ID: return window->id;
        case GWL_STYLE: return static_cast<LONG_PTR>(window->style);
        case GWL_EXSTYLE: return static_cast<LONG_PTR>(window->exStyle);
        case GWLP_USERDATA: return window->userData;
        default: return 0;
    }
}

LONG_PTR SetWindowLongPtr(HWND hwnd, int32_t index, LONG_PTR value) {
    State& state = GetState();
    LONG_PTR previous = 0;
    bool restyled = false;
    HWND root = nullptr;
    {
        std::lock_guard<std::mutex> lock(state.mutex);
        Window* window = Find(state, hwnd);
        if (!window) return 0;
        root = RootLocked(state, hwnd);
        switch (index) {
            case GWLP_WNDPROC:
                previous = reinterpret_cast<LONG_PTR>(window->proc);
                window->proc = reinterpret_cast<WNDPROC>(value);
                break;
            case GWLP_ID: previous = window->id; window->id = value; break;
            case GWL_STYLE:
                previous = static_cast<LONG_PTR>(window->style);
                // WS_VISIBLE keeps its current value whatever the caller passes, because a change
                // of visibility has to go through ShowWindow with its messages and repainting.
                window->style = (static_cast<DWORD>(value) & ~WS_VISIBLE) | (window->style & WS_VISIBLE);
                restyled = true;
                break;
            case GWL_EXSTYLE:
                previous = static_cast<LONG_PTR>(window->exStyle);
                window->exStyle = static_cast<DWORD>(value);
                // Without WS_EX_LAYERED the pushed pixels and the other layered settings no longer
                // apply, so they are reset to their defaults.
                if (!(window->exStyle & WS_EX_LAYERED)) window->layered = LayeredState{};
                restyled = true;
                break;
            case GWLP_USERDATA: previous = window->userData; window->userData = value; break;
            default: return 0;
        }
    }
    // Told after the lock is released, and with the top-level window, even when the restyled
    // window is a child.
    if (restyled) NotifyChanged(root);
    return previous;
}

std::string GetClassName(HWND hwnd) {
    State& state = GetState();
    std::lock_guard<std::mutex> lock(state.mutex);
    Window* window = Find(state, hwnd);
    return window ? window->className : std::string();
}

bool ShowWindow(HWND hwnd, int32_t command) {
    // Minimising and restoring are handled apart from visibility. SW_SHOWNORMAL counts as a
    // restore only for a minimised window; otherwise it shows and activates like SW_SHOW. The flag
    // passed on is true to minimise and false to restore.
    if (command == SW_MINIMIZE || command == SW_SHOWMINIMIZED || command == SW_RESTORE ||
        (command == SW_SHOWNORMAL && IsIconic(hwnd))) {
        return ShowMinimized(hwnd, command != SW_RESTORE && command != SW_SHOWNORMAL);
    }
    State& state = GetState();
    bool wasVisible = false;
    bool show = command != SW_HIDE;
    bool activate = command == SW_SHOW || command == SW_SHOWNORMAL;
    HWND root = nullptr;
    HWND parent = nullptr;
    RECT rect;
    std::vector<HWND> inside;
    {
        std::lock_guard<std::mutex> lock(state.mutex);
        Window* window = Find(state, hwnd);
        if (!window) return false;
        wasVisible = window->Visible();
        // Nothing is sent, repainted or activated when the visibility would not change, so SW_SHOW
        // on a visible window does not activate it.
        if (wasVisible == show) return wasVisible;
        root = RootLocked(state, hwnd);
        parent = window->parent;
        rect = window->rect;
        if (window->exStyle & WS_EX_NOACTIVATE) activate = false;
        if (!show) CollectDescendants(state, hwnd, inside);
    }
    // Sent before the style changes, so the handler still sees the old visibility. It may destroy
    // the window, hence the second lookup below.
    SendMessage(hwnd, WM_SHOWWINDOW, show ? 1 : 0, 0);
    {
        std::lock_guard<std::mutex> lock(state.mutex);
        Window* window = Find(state, hwnd);
        if (!window) return wasVisible;
        if (show) window->style |= WS_VISIBLE;
        else window->style &= ~WS_VISIBLE;
    }
    if (show) {
        InvalidateRect(hwnd, nullptr, true);
        if (activate && !parent) SetActiveWindow(hwnd);
    } else {
        // Capture and focus may belong to any descendant, not just the window itself, so both are
        // checked against the whole subtree collected above.
        if (std::find(inside.begin(), inside.end(), GetCapture()) != inside.end()) ReleaseCapture();
        if (std::find(inside.begin(), inside.end(), GetFocus()) != inside.end()) SetFocus(nullptr);
        if (!parent && GetActiveWindow() == hwnd) {
            SendMessage(hwnd, WM_ACTIVATE, WA_INACTIVE, 0);
            std::lock_guard<std::mutex> lock(state.mutex);
            // Checked again under the lock, because the WM_ACTIVATE handler may have activated
            // another window, which must not be cleared.
            if (state.active == hwnd) state.active = nullptr;
            if (state.foreground == hwnd) state.foreground = nullptr;
        }
        // The area the child covered has to be drawn again by its parent.
        if (parent) InvalidateRect(parent, &rect, true);
    }
    if (parent) GetDisplayBackend().ChildChanged(hwnd);
    else NotifyChanged(root);
    return wasVisible;
}

bool IsWindowVisible(HWND hwnd) {
    State& state = GetState();
    std::lock_guard<std::mutex> lock(state.mutex);
    Window* window = Find(state, hwnd);
    return window && IsVisibleLocked(state, *window);
}

// Applies position, size and z-order in one locked step, so other threads do not see a half-made
// change, then sends the messages. Each aspect is left alone when its SWP_NO flag is set.
bool SetWindowPos(HWND hwnd, HWND insertAfter, int32_t x, int32_t y, int32_t cx, int32_t cy, UINT flags) {
    State& state = GetState();
    RECT oldRect;
    RECT newRect;
    HWND parent = nullptr;
    HWND root = nullptr;
    bool topLevel = false;
    {
        std::lock_guard<std::mutex> lock(state.mutex);
        Window* window = Find(state, hwnd);
        if (!window) return false;
        oldRect = newRect = window->rect;
        // The move comes first, since the size is measured from the new corner. With no clamping
        // in effect, (10, 10, 110, 60) moved to (20, 30) and sized 200 x 80 becomes (20, 30, 220,
        // 110).
        if (!(flags & SWP_NOMOVE))
            newRect = Offset(newRect, ClampPosition(x) - newRect.left, ClampPosition(y) - newRect.top);
        if (!(flags & SWP_NOSIZE)) {
            newRect.right = newRect.left + ClampSide(cx);
            newRect.bottom = newRect.top + ClampSide(cy);
        }
        window->rect = newRect;
        topLevel = !window->IsChild();
        // Only a top-level window has a surface to resize; a child draws into that of its
        // top-level window.
        if (topLevel && (newRect.Width() != oldRect.Width() || newRect.Height() != oldRect.Height())) {
            ResizeSurface(window->surface, oldRect, newRect);
            if (window->layered.pushed) {
                // The next push brings the new size's pixels, into the same buffer.
                std::vector<uint32_t> buffer = std::move(window->layered.pixels);
                // clear() empties the buffer but keeps its capacity. It is moved out before the
                // reset below, which would otherwise release it.
                buffer.clear();
                window->layered = LayeredState{};
                window->layered.pixels = std::move(buffer);
                window->layered.resized = true;
            }
        }
        if (!(flags & SWP_NOZORDER)) RestackLocked(state, *window, insertAfter);
        parent = window->parent;
        root = RootLocked(state, hwnd);
    }
    bool moved = newRect.left != oldRect.left || newRect.top != oldRect.top;
    bool sized = newRect.Width() != oldRect.Width() || newRect.Height() != oldRect.Height();
    // SW_SHOWNA shows without activating; activation is decided further down by SWP_NOACTIVATE.
    if (flags & SWP_SHOWWINDOW) ShowWindow(hwnd, SW_SHOWNA);
    if (flags & SWP_HIDEWINDOW) ShowWindow(hwnd, SW_HIDE);
    if (sized) SendMessage(hwnd, WM_SIZE, 0, MAKELPARAM(newRect.Width(), newRect.Height()));
    if (moved) SendMessage(hwnd, WM_MOVE, 0, MAKELPARAM(newRect.left, newRect.top));
    // A moved or resized child affects its parent at both the old and the new place. A top-level
    // window that only moved needs no repaint, as its surface keeps its pixels.
    if ((sized || moved) && !(flags & SWP_NOREDRAW)) {
        if (parent) {
            InvalidateRect(parent, &oldRect, true);
            InvalidateRect(parent, &newRect, true);
        }
        if (sized) InvalidateRect(hwnd, nullptr, true);
    }
    if (!(flags & SWP_NOACTIVATE) && topLevel && IsWindowVisible(hwnd)) SetActiveWindow(hwnd);
    // A top-level window is reported even when its rectangle is unchanged, because its place in
    // the z-order may be new.
    if (topLevel) NotifyChanged(root);
    else if (sized || moved) GetDisplayBackend().ChildChanged(hwnd);
    return true;
}

bool MoveWindow(HWND hwnd, int32_t x, int32_t y, int32_t width, int32_t height, bool repaint) {
    // The null insertAfter has no effect, as SWP_NOZORDER keeps the window's place.
    return SetWindowPos(hwnd, nullptr, x, y, width, height,
                        SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

bool GetWindowRect(HWND hwnd, RECT* rect) {
    State& state = GetState();
    std::lock_guard<std::mutex> lock(state.mutex);
    Window* window = Find(state, hwnd);
    if (!window || !rect) return false;
    *rect = ScreenRectLocked(state, *window);
    return true;
}

bool GetClientRect(HWND hwnd, RECT* rect) {
    State& state = GetState();
    std::lock_guard<std::mutex> lock(state.mutex);
    Window* window = Find(state, hwnd);
    if (!window || !rect) return false;
    *rect = RECT{0, 0, window->rect.Width(), window->rect.Height()};
    return true;
}

// Adding the window's screen corner is enough because the client area starts there, with no frame
// between. For a window at (100, 50), client (5, 5) is screen (105, 55); ScreenToClient subtracts
// the same corner.
bool ClientToScreen(HWND hwnd, POINT* point) {
    RECT rect;
    if (!point || !GetWindowRect(hwnd, &rect)) return false;
    point->x += rect.left;
    point->y += rect.top;
    return true;
}

bool ScreenToClient(HWND hwnd, POINT* point) {
    RECT rect;
    if (!point || !GetWindowRect(hwnd, &rect)) return false;
    point->x -= rect.left;
    point->y -= rect.top;
    return true;
}

bool EnableWindow(HWND hwnd, bool enable) {
    bool wasDisabled = false;
    {
        State& state = GetState();
        std::lock_guard<std::mutex> lock(state.mutex);
        Window* window = Find(state, hwnd);
        if (!window) return false;
        wasDisabled = (window->style & WS_DISABLED) != 0;
        // Sends nothing when the window is already in the wanted state.
        if (wasDisabled == !enable) return wasDisabled;
        if (enable) window->style &= ~WS_DISABLED;
        else window->style |= WS_DISABLED;
    }
    // A disabled window gives up focus and capture before it hears WM_ENABLE. Only the window
    // itself is compared, so a descendant keeps them.
    if (!enable) {
        if (GetFocus() == hwnd) SetFocus(nullptr);
        if (GetCapture() == hwnd) ReleaseCapture();
    }
    SendMessage(hwnd, WM_ENABLE, enable ? 1 : 0, 0);
    return wasDisabled;
}

// Looks at the window's own style only; a disabled ancestor does not count.
bool IsWindowEnabled(HWND hwnd) {
    State& state = GetState();
    std::lock_guard<std::mutex> lock(state.mutex);
    Window* window = Find(state, hwnd);
    return window && !(window->style & WS_DISABLED);
}

// The text goes through the window procedure as WM_SETTEXT, so the procedure decides whether it is
// accepted. GetWindowText, by contrast, reads the stored text without a message.
bool SetWindowText(HWND hwnd, const std::string& text) {
    return IsWindow(hwnd) && SendMessage(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str())) != 0;
}

std::string GetWindowText(HWND hwnd) {
    State& state = GetState();
    std::lock_guard<std::mutex> lock(state.mutex);
    Window* window = Find(state, hwnd);
    return window ? window->text : std::string();
}

HWND GetParent(HWND hwnd) {
    State& state = GetState();
    std::lock_guard<std::mutex> lock(state.mutex);
    Window* window = Find(state, hwnd);
    if (!window) return nullptr;
    return window->parent ? window->parent : window->owner;
}

HWND SetParent(HWND child, HWND newParent) {
    State& state = GetState();
    HWND oldParent = nullptr;
    RECT rect;
    {
        std::lock_guard<std::mutex> lock(state.mutex);
        Window* window = Find(state, child);
        Window* target = Find(state, newParent);
        if (!window || !target || !window->IsChild() || child == newParent) return nullptr;
        // Walks up from the new parent and refuses if it meets the child. With A holding B and B
        // holding C, moving A under C visits C, B, A and fails. Such a loop would make
        // CollectDescendants recurse without end.
        for (Window* w = target; w; w = Find(state, w->parent)) {
            if (w->hwnd == child) return nullptr;
            if (!w->parent) break;
        }
        oldParent = window->parent;
        // Moving to the same parent changes nothing, not even the order among siblings.
        if (oldParent == newParent) return oldParent;
        if (Window* old = Find(state, oldParent)) std::erase(old->children, child);
        window->parent = newParent;
        target->children.insert(target->children.begin(), child);
        rect = window->rect;
    }
    // The same rectangle serves both parents, since the child keeps its client position. The old
    // parent is checked because the lock was released and it may be gone by now.
    if (IsWindow(oldParent)) InvalidateRect(oldParent, &rect, true);
    InvalidateRect(newParent, &rect, true);
    GetDisplayBackend().ChildChanged(child);
    return oldParent;
}

HWND GetAncestorRoot(HWND hwnd) {
    State& state = GetState();
    std::lock_guard<std::mutex> lock(state.mutex);
    return RootLocked(state, hwnd);
}

HWND GetWindow(HWND hwnd, UINT relation) {
    State& state = GetState();
    std::lock_guard<std::mutex> lock(state.mutex);
    Window* window = Find(state, hwnd);
    if (!window) return nullptr;
    if (relation == GW_OWNER) return window->owner;
    if (relation == GW_CHILD) return window->children.empty() ? nullptr : window->children.front();
    // Siblings are the other top-level windows, or the parent's children for a child window. The
    // pointer refers to the live list, so it must not be used after the lock is released.
    const std::vector<HWND>* siblings = &state.topLevels;
    if (window->parent) {
        Window* parent = Find(state, window->parent);
        if (!parent) return nullptr;
        siblings = &parent->children;
    }
    if (siblings->empty()) return nullptr;
    if (relation == GW_HWNDFIRST) return siblings->front();
    if (relation == GW_HWNDLAST) return siblings->back();
    auto pos = std::find(siblings->begin(), siblings->end(), hwnd);
    if (pos == siblings->end()) return nullptr;
    // Next means further down the z-order and previous further up; both give null at the end of
    // the list.
    if (relation == GW_HWNDNEXT) return pos + 1 == siblings->end() ? nullptr : *(pos + 1);
    if (relation == GW_HWNDPREV) return pos == siblings->begin() ? nullptr : *(pos - 1);
    return nullptr;
}

bool IsChild(HWND parent, HWND hwnd) {
    State& state = GetState();
    std::lock_guard<std::mutex> lock(state.mutex);
    // Follows parents at any depth. A window is not its own child, and owners are not followed.
    for (Window* w = Find(state, hwnd); w && w->parent; w = Find(state, w->parent))
        if (w->parent == parent) return true;
    return false;
}

// A null argument matches anything. The topmost match wins; class names ignore case, while titles
// must match exactly.
HWND FindWindow(const char* className, const char* windowName) {
    {
        State& state = GetState();
        std::lock_guard<std::mutex> lock(state.mutex);
        for (HWND top : state.topLevels) {
            Window* window = Find(state, top);
            if (!window || window->destroying) continue;
            if (className && Lower(className) != Lower(window->className)) continue;
            if (windowName && window->text != windowName) continue;
            return top;
        }
    }
    // Other processes are searched by title alone, so a call that names a class stays within this
    // one. The lock is already released here.
    if (!className && windowName) return FindRemoteWindow(windowName);
    return nullptr;
}

HWND WindowFromPoint(POINT screenPoint) {
    State& state = GetState();
    std::lock_guard<std::mutex> lock(state.mutex);
    return WindowFromPointLocked(state, screenPoint);
}

// Returns a copy, so the caller can go through it without the lock, but its windows may be gone or
// reordered by then.
std::vector<HWND> GetTopLevelWindows() {
    State& state = GetState();
    std::lock_guard<std::mutex> lock(state.mutex);
    return state.topLevels;
}

// Takes owner and topmost state together with the order under a single lock, so the entries agree
// with each other; the top window comes first.
std::vector<detail::StackEntry> detail::StackOrder() {
    State& state = GetState();
    std::vector<StackEntry> order;
    std::lock_guard<std::mutex> lock(state.mutex);
    order.reserve(state.topLevels.size());
    for (HWND top : state.topLevels)
        if (const Window* w = Find(state, top))
            order.push_back(StackEntry{top, w->owner, (w->exStyle & WS_EX_TOPMOST) != 0});
    return order;
}

}  // namespace win

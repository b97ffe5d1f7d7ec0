/*
 * Answers the messages a window procedure leaves unhandled, from closing and erasing to titles,
 * hit tests, cursors and focus on activation. System commands, caption presses and icons go on to
 * FrameDefWindowProc, and a child's wheel and cursor messages climb to its parent. Window records
 * are read under the state's mutex, which is let go before anything that sends messages or reaches
 * the display.
 */
#include <algorithm>
#include <cstring>

#include "platform/win/Window.h"
#include "platform/win/detail/Geometry.h"
#include "platform/win/detail/State.h"

namespace win {
using namespace detail;

namespace {

bool FillBackground(HWND hwnd) {
    SurfaceView view;
    uint32_t color = 0;
    {
        State& state = GetState();
        std::lock_guard<std::mutex> lock(state.mutex);
        Window* window = Find(state, hwnd);
        // A window without a background stays unerased, and WM_ERASEBKGND then answers 0.
        if (!window || !window->hasBackground) return false;
        color = window->background;
    }
    if (!GetWindowSurface(hwnd, &view)) return false;
    // Fills the clip rectangle row by row: with stride 100 and clip.left 5, row 2 starts at pixel
    // 205. The cast makes the product pointer-sized before it is added.
    for (int32_t y = view.clip.top; y < view.clip.bottom; ++y)
        std::fill_n(view.pixels + static_cast<std::ptrdiff_t>(y) * view.stride + view.clip.left, view.clip.Width(),
                    color);
    return true;
}

}  // namespace

LRESULT DefWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_NCCREATE: return 1;
        case WM_CLOSE: DestroyWindow(hwnd); return 0;
        case WM_ERASEBKGND: return FillBackground(hwnd) ? 1 : 0;
        case WM_PAINT: {
            PAINTSTRUCT paint;
            BeginPaint(hwnd, &paint);
            EndPaint(hwnd, &paint);
            return 0;
        }
        case WM_SETTEXT: {
            State& state = GetState();
            bool topLevel = false;
            {
                std::lock_guard<std::mutex> lock(state.mutex);
                Window* window = Find(state, hwnd);
                if (!window) return 0;
                window->text = lParam ? reinterpret_cast<const char*>(lParam) : "";
                topLevel = !window->IsChild();
            }
            if (topLevel) NotifyChanged(hwnd);  // the desktop shows the new title
            return 1;
        }
        case WM_GETTEXT: {
            std::string text = GetWindowText(hwnd);
            if (wParam == 0 || !lParam) return 0;
            // wParam counts the terminator too: a buffer of 5 takes "Window" as "Wind" plus the
            // zero, and 4 is returned.
            size_t count = std::min<size_t>(text.size(), wParam - 1);
            std::memcpy(reinterpret_cast<char*>(lParam), text.data(), count);
            reinterpret_cast<char*>(lParam)[count] = '\0';
            return static_cast<LRESULT>(count);
        }
        case WM_NCHITTEST: {
            RECT rect;
            if (!GetWindowRect(hwnd, &rect)) return HTNOWHERE;
            return rect.Contains(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}) ? HTCLIENT : HTNOWHERE;
        }
        case WM_SETCURSOR: {
            HWND parent = (GetWindowLongPtr(hwnd, GWL_STYLE) & WS_CHILD) ? GetParent(hwnd) : nullptr;
            // The parent goes first, so a nonzero answer from it keeps the child's class cursor
            // from replacing its choice.
            if (parent && SendMessage(parent, WM_SETCURSOR, wParam, lParam)) return 1;
            if (LOWORD(static_cast<uintptr_t>(lParam)) != HTCLIENT) return 0;
            HCURSOR cursor = 0;
            {
                State& state = GetState();
                std::lock_guard<std::mutex> lock(state.mutex);
                if (Window* window = Find(state, hwnd)) cursor = window->classCursor;
            }
            if (cursor) SetCursor(cursor);
            return cursor ? 1 : 0;
        }
        case WM_ACTIVATE:
            if (LOWORD(wParam) != WA_INACTIVE) {
                HWND focus = GetFocus();
                // Focus already on the window or inside it is kept, so activation does not pull it
                // away from a child control.
                if (focus != hwnd && !IsChild(hwnd, focus)) SetFocus(hwnd);
            }
            return 0;
        case WM_MOUSEWHEEL:
            if (GetWindowLongPtr(hwnd, GWL_STYLE) & WS_CHILD) return SendMessage(GetParent(hwnd), message, wParam, lParam);
            return 0;
        case WM_SYSCOMMAND:
        case WM_NCLBUTTONDOWN:
        case WM_SETICON:
        case WM_GETICON: return FrameDefWindowProc(hwnd, message, wParam, lParam);
        case WM_CANCELMODE:
            if (GetCapture() == hwnd) ReleaseCapture();
            return 0;
        default: return 0;
    }
}

}  // namespace win

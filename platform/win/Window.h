#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/win/Constants.h"
#include "platform/win/Types.h"

// The window layer: windows, per-thread message queues, timers, input state and painting,
// with Win32's semantics. A window belongs to the thread that created it; its procedure runs there.
namespace win {

// ---- classes and windows ----
struct WNDCLASS {
    UINT style = 0;                 // CS_*
    WNDPROC lpfnWndProc = nullptr;
    HCURSOR hCursor = 0;            // set by DefWindowProc's WM_SETCURSOR over the client area
    bool hasBackground = false;     // DefWindowProc's WM_ERASEBKGND fills with `background`
    uint32_t background = 0;        // BGRA, 0xAARRGGBB
    std::string lpszClassName;
};

bool RegisterClass(const WNDCLASS& windowClass);  // false when the name is taken or empty
bool UnregisterClass(const std::string& className);

// Coordinates: screen for top-level windows, the parent's client area for WS_CHILD windows.
// Sends WM_NCCREATE and WM_CREATE (lpCreateParams = param); null when the class is unknown or
// WM_CREATE returned -1. The window rectangle and the client rectangle are the same (no frame).
HWND CreateWindowEx(DWORD exStyle, const std::string& className, const std::string& windowName, DWORD style,
                    int32_t x, int32_t y, int32_t width, int32_t height, HWND parentOrOwner, intptr_t id,
                    void* param);
bool DestroyWindow(HWND hwnd);  // children first get WM_DESTROY after the parent; WM_NCDESTROY last
bool IsWindow(HWND hwnd);

LRESULT DefWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CallWindowProc(WNDPROC proc, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LONG_PTR GetWindowLongPtr(HWND hwnd, int32_t index);
LONG_PTR SetWindowLongPtr(HWND hwnd, int32_t index, LONG_PTR value);  // returns the previous value
std::string GetClassName(HWND hwnd);

bool ShowWindow(HWND hwnd, int32_t command);  // returns whether it was visible before
bool IsWindowVisible(HWND hwnd);               // visible itself and all its ancestors
// Minimised top-level windows (SW_MINIMIZE) stay visible but leave the screen until SW_RESTORE.
bool IsIconic(HWND hwnd);
// Flashes a top-level window's taskbar button (`invert` true) until the window is next activated;
// false stops it. Returns whether it flashed before; false for an unknown window too.
bool FlashWindow(HWND hwnd, bool invert);
bool IsWindowFlashing(HWND hwnd);
bool SetWindowPos(HWND hwnd, HWND insertAfter, int32_t x, int32_t y, int32_t cx, int32_t cy, UINT flags);
bool MoveWindow(HWND hwnd, int32_t x, int32_t y, int32_t width, int32_t height, bool repaint);
bool GetWindowRect(HWND hwnd, RECT* rect);  // screen coordinates
bool GetClientRect(HWND hwnd, RECT* rect);  // (0, 0, width, height)
bool ClientToScreen(HWND hwnd, POINT* point);
bool ScreenToClient(HWND hwnd, POINT* point);
bool EnableWindow(HWND hwnd, bool enable);  // sends WM_ENABLE on change; returns whether it was disabled
bool IsWindowEnabled(HWND hwnd);
bool SetWindowText(HWND hwnd, const std::string& text);
std::string GetWindowText(HWND hwnd);
HWND GetParent(HWND hwnd);  // the parent of a child, the owner of a top-level window
HWND GetAncestorRoot(HWND hwnd);  // the top-level window that holds it
// Moves a child window under another window, on top of its new siblings, at the same client
// position; the previous parent, or null when either window is missing, the window is not a child,
// or the new parent is the window itself or one of its descendants.
HWND SetParent(HWND child, HWND newParent);
HWND GetWindow(HWND hwnd, UINT relation);  // GW_*; siblings in z-order (top-level: the screen's order)
bool IsChild(HWND parent, HWND hwnd);
// Top-level window by exact title (and class when given); across processes for published titles.
HWND FindWindow(const char* className, const char* windowName);
HWND WindowFromPoint(POINT screenPoint);
std::vector<HWND> GetTopLevelWindows();  // top of the z-order first

// ---- messages ----
bool PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);  // blocks across threads
bool PostThreadMessage(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam);
void PostQuitMessage(int32_t exitCode);
bool PeekMessage(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags);
int32_t GetMessage(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax);  // 0 on WM_QUIT
bool TranslateMessage(const MSG* msg);  // WM_KEYDOWN with a typed character posts WM_CHAR (code point)
LRESULT DispatchMessage(const MSG* msg);
bool InSendMessage();
DWORD GetCurrentThreadId();
// Milliseconds until the calling thread's queue has a message (0: it has one now, or device input
// waits to be read), or none: what an idle loop may sleep before it pumps again. Input that still
// comes through the backend's descriptor, and posts from other threads, wake it sooner.
std::optional<DWORD> MessageDueIn();

// ---- timers ----
uintptr_t SetTimer(HWND hwnd, uintptr_t id, UINT elapseMs, TIMERPROC proc);
bool KillTimer(HWND hwnd, uintptr_t id);
// The millisecond clock of timers, hover and double clicks (timeGetTime semantics); tests inject one.
void SetTimeSource(std::function<DWORD()> source);  // empty restores the system clock
DWORD GetTickTime();

// ---- focus, capture, activation, mouse tracking, keyboard ----
HWND SetFocus(HWND hwnd);
HWND GetFocus();
HWND SetCapture(HWND hwnd);
bool ReleaseCapture();
HWND GetCapture();
HWND SetActiveWindow(HWND hwnd);
HWND GetActiveWindow();
bool SetForegroundWindow(HWND hwnd);
HWND GetForegroundWindow();
bool TrackMouseEvent(TRACKMOUSEEVENT* track);
bool GetCursorPos(POINT* point);
HCURSOR SetCursor(HCURSOR cursor);
HCURSOR GetCursor();
HCURSOR LoadCursor(UINT id);  // cursors are ids; the display shows the closest system shape
int16_t GetKeyState(UINT virtualKey);  // high bit set while down, as of the last input message taken
int16_t GetAsyncKeyState(UINT virtualKey);  // the device's state now

// ---- painting ----
struct PAINTSTRUCT {
    bool fErase = false;
    RECT rcPaint;
};

// A window's pixels: 32-bit BGRA, premultiplied alpha, rows top-down, `stride` in pixels.
// For a child window it is a view into its top-level window's buffer.
struct SurfaceView {
    uint32_t* pixels = nullptr;
    int32_t width = 0;   // of the whole buffer
    int32_t height = 0;
    int32_t stride = 0;
    POINT origin;        // the window's client (0, 0) in the buffer
    RECT clip;           // in buffer coordinates: the window's visible part
};

// Pixels handed to UpdateLayeredWindow: BGRA premultiplied, top-down, `stride` in pixels.
struct BitmapBits {
    const uint32_t* pixels = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    int32_t stride = 0;
};

bool InvalidateRect(HWND hwnd, const RECT* rect, bool erase);  // null rect: the whole client area
bool ValidateRect(HWND hwnd, const RECT* rect);
bool GetUpdateRect(HWND hwnd, RECT* rect);
bool UpdateWindow(HWND hwnd);  // sends WM_PAINT now when an update is pending
bool RedrawWindow(HWND hwnd, const RECT* rect, UINT flags);
// Validates and sends WM_ERASEBKGND (wParam from the DC hook) when erasing is pending.
bool BeginPaint(HWND hwnd, PAINTSTRUCT* paint);
bool EndPaint(HWND hwnd, const PAINTSTRUCT* paint);  // shows the painted pixels
bool GetWindowSurface(HWND hwnd, SurfaceView* view);
// Shows pixels drawn outside WM_PAINT (a window DC); null rect: the whole window.
bool PresentWindow(HWND hwnd, const RECT* rect);

// The 2D graphics module supplies the WPARAM of WM_ERASEBKGND (a DC over the window) through this hook.
struct DcHooks {
    std::function<WPARAM(HWND)> acquire;
    std::function<void(HWND, WPARAM)> release;
};
void SetDcHooks(DcHooks hooks);

// Layered windows (WS_EX_LAYERED). `destination` moves the window, `size` resizes it; the pixels are copied.
bool UpdateLayeredWindow(HWND hwnd, const POINT* destination, const SIZE* size, const BitmapBits* source,
                         const POINT* sourcePoint, COLORREF colorKey, const BLENDFUNCTION* blend, DWORD flags);
bool SetLayeredWindowAttributes(HWND hwnd, COLORREF colorKey, uint8_t alpha, DWORD flags);

// A window region: the union of rectangles in window coordinates; empty list with `clear` removes it.
bool SetWindowRgn(HWND hwnd, const std::vector<RECT>& rects, bool clear, bool redraw);
// The window's region; false when it has none (an empty list is a region that shows nothing).
bool GetWindowRgn(HWND hwnd, std::vector<RECT>* rects);

int32_t GetSystemMetrics(int32_t index);

inline const COPYDATASTRUCT* CopyDataOf(LPARAM lParam) { return reinterpret_cast<const COPYDATASTRUCT*>(lParam); }

}  // namespace win

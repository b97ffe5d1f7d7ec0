#pragma once

#include <array>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/win/Window.h"

namespace win {
struct WindowImage;
}

// Shared state of the window layer. `State::mutex` guards windows, classes and input state;
// each thread queue has its own mutex. Neither is held while a window procedure runs.
namespace win::detail {

struct LayeredState {
    bool pushed = false;               // UpdateLayeredWindow gave pixels
    uint64_t alphaSerial = 0;          // new whenever the pushed pixels' alpha or their look may change
    bool resized = false;              // a resize dropped the pushed pixels; the next push brings the new size's
    std::vector<uint32_t> pixels;      // premultiplied BGRA of the window's size
    uint8_t constantAlpha = 255;
    bool perPixelAlpha = true;
    bool colorKeyOn = false;
    COLORREF colorKey = 0;
    bool attributes = false;           // SetLayeredWindowAttributes was used
    uint8_t attributeAlpha = 255;
    DWORD attributeFlags = 0;
    COLORREF attributeKey = 0;
};

struct Window {
    HWND hwnd = nullptr;
    std::string className;
    WNDPROC proc = nullptr;
    UINT classStyle = 0;
    HCURSOR classCursor = 0;
    bool hasBackground = false;
    uint32_t background = 0;
    DWORD style = 0;
    DWORD exStyle = 0;
    HWND parent = nullptr;             // WS_CHILD windows
    HWND owner = nullptr;              // top-level windows
    std::vector<HWND> children;        // top of the z-order first
    RECT rect;                         // parent client coordinates, or screen for top-level windows
    std::string text;
    LONG_PTR userData = 0;
    intptr_t id = 0;
    DWORD thread = 0;
    bool hasUpdate = false;
    bool erase = false;
    RECT update;
    std::vector<uint32_t> surface;     // top-level windows: client pixels
    LayeredState layered;
    bool hasRegion = false;
    std::vector<RECT> region;
    bool destroying = false;
    uint32_t icons[2] = {};            // WM_SETICON: ICON_SMALL, ICON_BIG
    bool flashing = false;             // FlashWindow, until the next activation

    bool IsChild() const { return (style & WS_CHILD) != 0; }
    bool Visible() const { return (style & WS_VISIBLE) != 0; }
};

struct SentMessage;

struct Timer {
    HWND hwnd = nullptr;
    uintptr_t id = 0;
    UINT elapse = 0;
    DWORD due = 0;
    TIMERPROC proc = nullptr;
};

struct PendingChar {
    HWND hwnd = nullptr;
    UINT virtualKey = 0;
    char32_t character = 0;
};

using KeyStates = std::array<uint8_t, 256>;

// A posted message; input messages carry the key state as of their making.
struct PostedMessage {
    MSG msg;
    std::shared_ptr<const KeyStates> keys;
};

struct ThreadQueue {
    DWORD threadId = 0;
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<PostedMessage> posted;
    KeyStates keys{};  // as of the last input message taken
    std::deque<std::shared_ptr<SentMessage>> sent;
    std::vector<Timer> timers;
    std::deque<PendingChar> chars;
    bool quit = false;
    int32_t exitCode = 0;
    int32_t handlingSent = 0;
    ~ThreadQueue();
};

struct SentMessage {
    MSG msg;
    LRESULT result = 0;
    bool done = false;
    std::shared_ptr<ThreadQueue> sender;
};

struct HoverTracking {
    HWND hwnd = nullptr;
    DWORD flags = 0;
    DWORD hoverTime = 0;
    DWORD start = 0;
    POINT origin;
};

struct LastClick {
    HWND hwnd = nullptr;
    UINT message = 0;
    DWORD time = 0;
    POINT point;
};

// A window moved by the mouse after a press on its caption.
struct MoveDrag {
    HWND hwnd = nullptr;
    POINT grab;  // the cursor's offset from the window's top-left corner
};

struct State {
    std::mutex mutex;
    std::map<std::string, WNDCLASS> classes;  // lower-case names
    std::unordered_map<uintptr_t, std::unique_ptr<Window>> windows;
    uintptr_t nextHandle = 0x100;
    std::vector<HWND> topLevels;  // top first
    std::unordered_map<DWORD, int32_t> pendingPaints;  // per thread: windows with an update area
    std::unordered_map<DWORD, std::weak_ptr<ThreadQueue>> queues;
    HWND focus = nullptr;
    HWND capture = nullptr;
    HWND active = nullptr;
    HWND foreground = nullptr;
    POINT cursor;
    HWND pointerOver = nullptr;  // the top-level the display last showed under the pointer, if it said
    HCURSOR cursorShape = IDC_ARROW;
    KeyStates keys{};
    HoverTracking tracking;
    LastClick lastClick;
    MoveDrag drag;
    std::function<DWORD()> timeSource;
    DcHooks dcHooks;
};

State& GetState();
Window* Find(State& state, HWND hwnd);  // caller holds state.mutex; null for unknown or remote handles
// Sets or clears a window's pending update and keeps its thread's count; caller holds state.mutex.
void SetUpdatePending(State& state, Window& window, bool pending);
std::shared_ptr<ThreadQueue> CurrentQueue();
std::shared_ptr<ThreadQueue> QueueOf(DWORD threadId);
DWORD Now();
DWORD ThreadOf(HWND hwnd);  // 0 when the window is gone
RECT ScreenRectLocked(State& state, const Window& window);
bool IsVisibleLocked(State& state, const Window& window);
HWND RootLocked(State& state, HWND hwnd);

// Posts a keyboard or mouse-button message with the key state as of now (Message.cpp).
bool PostInput(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// The thread's key state while input it has not taken yet waits; false when none waits (Message.cpp).
bool QueuedKeyState(UINT virtualKey, bool* down);

// Wakes the thread that owns a window (paint or input became pending).
void WakeThread(DWORD threadId);
// The backend hears of a changed top-level window (moved, shown, z-order, pixels).
void NotifyChanged(HWND topLevel);
void NotifyPresent(HWND topLevel, const RECT& dirty);

// Layered-window alpha at a point of the window (window coordinates); 255 for plain windows.
uint8_t AlphaAtLocked(const Window& window, POINT point);
bool InRegionLocked(const Window& window, POINT point);
// GetWindowImage for the pixels inside `area` (window coordinates) only; the others are left as the
// buffer held them, in a buffer of the window's size.
bool GetWindowImageArea(HWND hwnd, const RECT& area, WindowImage* image);

// A top-level window's place in the z-order as the display backends stack it.
struct StackEntry {
    HWND hwnd = nullptr;
    HWND owner = nullptr;
    bool topmost = false;
};
std::vector<StackEntry> StackOrder();  // top of the z-order first (Window.cpp)

// Removes the windows of an ended thread and their children, without messages (ThreadEnd.cpp).
void ForgetThreadWindows(DWORD threadId);

// Input routing helpers used by the display backends (Input.cpp).
void ForgetWindowInput(State& state, HWND hwnd);
HWND WindowFromPointLocked(State& state, POINT screen);
// As WindowFromPointLocked, within the one top-level window; null where it does not take the point.
HWND WindowFromPointInLocked(State& state, HWND top, POINT screen);
// Generated input messages of a thread (Input.cpp): WM_MOUSEHOVER when due.
bool TakeHoverMessage(DWORD threadId, MSG* msg, bool remove);
// Milliseconds until the thread's hover message is due (0: now), or none.
std::optional<DWORD> HoverDueIn(DWORD threadId);
// SW_MINIMIZE / SW_RESTORE of a top-level window; whether it was visible (Frame.cpp).
bool ShowMinimized(HWND hwnd, bool minimize);
// Ends a top-level window's flash (it was activated).
void StopFlash(HWND hwnd);
// DefWindowProc of the frame's messages: WM_SYSCOMMAND, WM_NCLBUTTONDOWN, WM_SETICON, WM_GETICON.
LRESULT FrameDefWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// Starts moving a top-level window with the mouse (Frame.cpp); the backend may take it over.
void BeginMoveDrag(HWND hwnd);
// Moves the dragged window to the cursor; false when no drag runs (Frame.cpp).
bool FollowMoveDrag(POINT screen);
bool EndMoveDrag();
// WM_PAINT for a window of the thread with a pending update, parents first (Paint.cpp).
HWND FindPaintWindow(DWORD threadId);

}  // namespace win::detail

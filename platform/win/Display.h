#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/win/Types.h"

// Display backends. The backend is chosen on first use: TAVLIN_DISPLAY=headless|x11, otherwise x11
// when $DISPLAY is set and can be opened, otherwise headless.
namespace win {

class DisplayBackend {
public:
    virtual ~DisplayBackend() = default;
    virtual std::string Name() const = 0;
    // The display server's address that other programs open (an X display name), empty when none.
    virtual std::string Address() const { return {}; }
    virtual SIZE ScreenSize() const = 0;
    // The part of the screen the desktop's panels leave to windows; the whole screen unless the
    // backend knows better.
    virtual RECT WorkArea() const {
        const SIZE size = ScreenSize();
        return RECT{0, 0, size.cx, size.cy};
    }
    // Sets the work area where the program decides it (headless); false where the desktop does.
    virtual bool SetWorkArea(const RECT& /*area*/) { return false; }
    // The widths of the desktop's frame round a captioned top-level window (left, top, right,
    // bottom); none where no manager frames it. Moving such a window places its frame's corner.
    virtual RECT FrameExtents(HWND) const { return RECT{}; }
    // Sets the frame widths where the program decides them (headless); false where the desktop does.
    virtual bool SetFrameExtents(const RECT& /*widths*/) { return false; }
    // A top-level window was created, changed (shown, hidden, moved, resized, restacked, restyled) or destroyed.
    virtual void WindowCreated(HWND) {}
    virtual void WindowChanged(HWND) {}
    virtual void WindowDestroyed(HWND) {}
    // New pixels of a top-level window (window coordinates).
    virtual void Present(HWND, const RECT&) {}
    virtual void CursorChanged(HCURSOR) {}
    // Returns once the display has taken every request sent so far. A layered window's new pixels and
    // moves are sent without waiting (they come every frame); what reads the screen by another
    // connection calls this first.
    virtual void Sync() {}
    // Turns pending device input into injected input; called by PeekMessage and GetMessage.
    virtual void Poll() {}
    // The descriptor that is readable when device input comes (-1: none), and whether input was read
    // from it already and waits for Poll: an idle loop sleeps on the one only without the other.
    virtual int InputFd() { return -1; }
    virtual bool InputWaits() { return false; }
    // Poll, for an idle loop woken by InputFd: true when something came and all of it was the
    // display's answer to our own requests (a popup's new place, a picture put and the areas it
    // covers), which makes no work; then the loop may sleep on.
    virtual bool PollQuiet() {
        Poll();
        return false;
    }
    // Writes the requests still buffered, before a sleep that would hold them back.
    virtual void Flush() {}
    // A window that answered HTCAPTION starts a move with the left button down; true when the
    // desktop moves it (the layer otherwise follows the mouse itself).
    virtual bool BeginMoveDrag(HWND, POINT /*screenPoint*/) { return false; }
    // A top-level window became the active one.
    virtual void Activated(HWND) {}
    // FlashWindow started or ended a top-level window's call for attention.
    virtual void Flash(HWND, bool /*on*/) {}
    // WM_SETICON changed a top-level window's icon (the big one, else the small one; 0 for none).
    virtual void IconChanged(HWND, uint32_t /*icon*/) {}
    // The desktop's clipboard: false / nullopt when the backend has none (the process keeps the text).
    virtual bool SetClipboardText(const std::string& /*text*/) { return false; }
    virtual std::optional<std::string> GetClipboardText() { return std::nullopt; }
    // The caret of the focused control moved (a point of the top-level window's client area).
    virtual void InputSpot(HWND, POINT) {}
    // A child window was moved, resized, shown or hidden.
    virtual void ChildChanged(HWND) {}
    // A native window that follows the child window (place, size, visibility) for another program's
    // view to embed itself into (XEmbed); 0 when the backend has none. Released before the child goes.
    virtual unsigned long EmbedWindow(HWND /*child*/) { return 0; }
    virtual void ReleaseEmbedWindow(HWND /*child*/) {}
    // The window system's id of a top-level window (another program's dialog is made transient for
    // it); 0 when the backend has none.
    virtual unsigned long NativeWindow(HWND) { return 0; }
    // The windows of a program we started (a chooser, by its process id) count as made transient for
    // owner, whether or not that program says so; a null owner forgets the program.
    virtual void OwnProgramWindows(long /*pid*/, HWND /*owner*/) {}
};

// Replaces the backend (only while no window exists); returns false otherwise.
bool UseDisplayBackend(std::unique_ptr<DisplayBackend> backend);
DisplayBackend& GetDisplayBackend();
std::unique_ptr<DisplayBackend> CreateHeadlessBackend(int32_t width = 1024, int32_t height = 768);
// Null when the display cannot be opened.
std::unique_ptr<DisplayBackend> CreateX11Backend(const std::string& displayName);
// How many times X11 backends made a layered window's shape from its picture's alpha (for tests).
uint64_t X11ShapeBuilds();
// For tests: X11 backends made from now on wait for the server after each request they send and then
// call `step` on the thread that sent it; an empty one leaves them as usual.
void StepX11Requests(std::function<void()> step);
// The backend of a display the program was asked to show itself on: a server that cannot be reached
// after a few tries over about a second ends the program as the server's going does (the notice
// hears why, status 1), never leaving it to run unseen.
std::unique_ptr<DisplayBackend> OpenX11BackendOrEnd(const std::string& displayName);

// When the X server goes away the program ends: the notice (the program's log) hears why once, then
// the process exits with status 1 at once, taking no lock and running no exit or thread-end code (the
// thread that found the connection broken may hold the display's lock). Covers every X connection of
// the process; a toolkit that installs its own handler calls WatchX11Connections after its start. A
// crash caught by sys::InstallCrashHandler's handler once the backend's server is gone (a library
// asserting on its broken connection first) ends the program the same way.
using DisplayLostNotice = std::function<void(const std::string& why)>;
void SetDisplayLostNotice(DisplayLostNotice notice);
void WatchX11Connections();
// The member pressed a key or button at the X server's time in a window of another X connection of
// the program (the tray's): windows the program shows activated after it may take the focus.
void NoteUserInput(unsigned long serverTime);

// The pictures of program icons and cursors (premultiplied BGRA, rows top-down) for backends that
// show them; the window frame registers the source.
struct Picture {
    SIZE size;
    std::vector<uint32_t> pixels;
    POINT hotSpot;
};
using PictureSource = std::function<bool(bool icon, uint32_t id, Picture* picture)>;
void SetPictureSource(PictureSource source);
bool GetPicture(bool icon, uint32_t id, Picture* picture);

// A top-level window as it looks: premultiplied BGRA of its size (region, colour key and
// constant alpha applied; plain windows opaque).
struct WindowImage {
    RECT screenRect;
    std::vector<uint32_t> pixels;
    bool awaited = false;  // a layered window resized before its picture of the new size came (transparent)
    // The same for two pictures of a layered window whose alpha is the same in both; 0: not known.
    uint64_t alphaSerial = 0;
};
bool GetWindowImage(HWND hwnd, WindowImage* image);
// The virtual screen: every visible top-level window blended bottom to top over an opaque black desktop.
std::vector<uint32_t> ComposeScreen(SIZE size);

// Device input as a backend (or a test) feeds it: screen coordinates, routed like Win32
// (capture, hit test, WM_NCHITTEST/WM_SETCURSOR, activation, double clicks, hover and leave tracking).
enum class MouseButton { Left, Right, Middle };
// `over`: the top-level window the screen shows under the pointer where the backend knows it (its
// stacking may differ from ours); null hit-tests our own order.
void InjectMouseMove(POINT screenPoint, HWND over = nullptr);
void InjectMouseButton(MouseButton button, bool down);
void InjectMouseWheel(int32_t delta);
// A key press or release; `character` (a code point, 0 for none) becomes WM_CHAR through TranslateMessage.
void InjectKey(UINT virtualKey, bool down, char32_t character = 0);

}  // namespace win

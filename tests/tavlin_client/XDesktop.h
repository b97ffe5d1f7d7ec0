#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/win/Types.h"
#include "tests/platform/win/Xvfb.h"

// Xlib's macros clash with GoogleTest's names: include this header after GoogleTest's.
#include <X11/Xlib.h>

namespace tavlin::test {

// A window's pixels on the captured screen, with its counts of strongly coloured pixels and of
// strong blue ones.
struct WindowLook {
    std::vector<uint32_t> pixels;
    int coloured = 0;
    int blue = 0;
};
template <class Screen>
WindowLook LookAt(const Screen& screen, const win::RECT& place) {
    WindowLook look;
    for (int y = place.top; y < place.bottom; ++y) {
        for (int x = place.left; x < place.right; ++x) {
            const uint32_t pixel = screen.At(x, y);
            look.pixels.push_back(pixel);
            const int r = static_cast<int>(pixel >> 16), g = static_cast<int>((pixel >> 8) & 0xFF),
                      b = static_cast<int>(pixel & 0xFF);
            look.blue += b > 0xC0 && b > r + 100;
            look.coloured += std::max({r, g, b}) - std::min({r, g, b}) > 100;
        }
    }
    return look;
}

// Two looks of one window differing in under 5 % of their pixels: settled, though a figure in it idles.
inline bool Settled(const std::vector<uint32_t>& now, const std::vector<uint32_t>& last) {
    if (now.size() != last.size()) return false;
    size_t changed = 0;
    for (size_t i = 0; i < now.size(); ++i) changed += now[i] != last[i];
    return changed < now.size() / 20;
}

// Waits (at most `seconds`, checking every 50 ms) until the condition holds.
template <class Condition>
bool WaitUntil(int seconds, Condition condition) {
    for (int i = 0; i < seconds * 20; ++i) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

// A window's size and place for a failure's message: "WxH at x,y".
inline std::string SizeAt(const win::RECT& place) {
    return std::to_string(place.Width()) + "x" + std::to_string(place.Height()) + " at " + std::to_string(place.left) +
           "," + std::to_string(place.top);
}

// A private X desktop for the client program as a process: Xvfb with a small XEmbed tray owner
// (a grey panel that docks the icons asked for), the windows shown on it, and a person's mouse and
// keys through xdotool.
class XDesktop {
public:
    static constexpr win::RECT kPanel{20, 20, 140, 60};

    explicit XDesktop(const std::string& screen = "1024x768x24");
    ~XDesktop();
    XDesktop(const XDesktop&) = delete;
    XDesktop& operator=(const XDesktop&) = delete;

    // Empty when the desktop runs, else why it cannot.
    const std::string& Problem() const { return mProblem; }
    // The display's name, e.g. ":12".
    const std::string& Name() const { return mServer.Name(); }
    ::Display* Display() const { return mDisplay; }
    ::Window Panel() const { return mPanel; }

    // Waits (at most `seconds`) for a dock request and docks its icon; the icon's window or 0.
    ::Window Dock(int seconds = 120);
    // Docks the icon of a pending dock request, as a tray does, at the size its hints ask for; its
    // window, or 0 when no request waits.
    ::Window TakeDockRequest();

    // The viewable top-level windows other than the test's own.
    std::set<::Window> Shown();
    win::RECT Place(::Window window);
    // The window's UTF-8 name (_NET_WM_NAME), else its plain name.
    std::string Title(::Window window);
    // A plain window of the test's own, another X client than the program, mapped at the rectangle.
    ::Window MakeWindow(const win::RECT& rect, unsigned long colour);

    // Starts a window manager (openbox) on the desktop and waits for it; empty when it runs, else why not.
    std::string RunWindowManager();
    // The program's window inside a window manager's frame (the one with WM_STATE), else the window.
    ::Window ClientIn(::Window window);
    // The child of the root that holds the window (its frame when managed).
    ::Window TopOf(::Window window);
    // The children of the root, bottom first.
    std::vector<::Window> Stack();

    // Kills the X server, as a crash would (the test's own connection closed first); the desktop is
    // of no further use.
    void KillServer();

    // Asks the window to close as a window manager does (WM_DELETE_WINDOW).
    void CloseWindow(::Window window);

    // Starts `./run demo`'s script on the client program's build in a session of its own on this
    // display, with the program folder `home`, its output to `output`; the script's process or -1.
    pid_t StartDemo(const std::string& home, const std::string& output, const std::vector<std::string>& moreEnv = {});

    // Runs xdotool on this display with the arguments; true when it succeeded.
    bool Xdotool(const std::vector<std::string>& arguments);

private:
    Xvfb mServer;
    pid_t mManager = -1;
    std::string mProblem;
    ::Display* mDisplay = nullptr;
    ::Window mPanel = 0;
    std::set<::Window> mOwn;
    int (*mPreviousHandler)(::Display*, XErrorEvent*) = nullptr;
};

}  // namespace tavlin::test

/*
 * Puts a full-screen layered window of one known colour behind the figures, so a test can tell
 * uncovered pixels and clicks that fall through. The constructor registers the class, paints and
 * shows the window; the destructor removes it.
 */
#pragma once

#include <cstdint>
#include <vector>

#include "platform/win/Window.h"

namespace tavlin::test {

constexpr uint32_t kDesktopColour = 0xFF3A6EA5;

// The desktop under the figures: one opaque colour over the whole screen, counting its clicks.
class Desktop {
public:
    explicit Desktop(win::SIZE screen) {
        // A static initialiser runs once per process, so later desktops reuse the registered
        // window class.
        static const bool registered = [] {
            win::WNDCLASS desktop;
            desktop.lpszClassName = "test_desktop";
            desktop.lpfnWndProc = &Proc;
            return win::RegisterClass(desktop);
        }();
        (void)registered;
        mHwnd = win::CreateWindowEx(win::WS_EX_LAYERED | win::WS_EX_NOACTIVATE, "test_desktop", "desktop",
                                    win::WS_POPUP, 0, 0, screen.cx, screen.cy, nullptr, 0, nullptr);
        std::vector<uint32_t> pixels(static_cast<size_t>(screen.cx) * screen.cy, kDesktopColour);
        win::BitmapBits bits{pixels.data(), screen.cx, screen.cy, screen.cx};
        win::POINT to{0, 0}, from{0, 0};
        win::BLENDFUNCTION blend{win::AC_SRC_OVER, 0, 255, win::AC_SRC_ALPHA};
        win::UpdateLayeredWindow(mHwnd, &to, &screen, &bits, &from, 0, &blend, win::ULW_ALPHA);
        win::ShowWindow(mHwnd, win::SW_SHOWNOACTIVATE);
        // The count is static because Proc has no object to reach; each new desktop restarts it,
        // so use one at a time.
        sClicks = 0;
    }
    ~Desktop() { win::DestroyWindow(mHwnd); }
    static int Clicks() { return sClicks; }

private:
    static win::LRESULT Proc(win::HWND hwnd, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
        if (message == win::WM_LBUTTONDOWN) ++sClicks;
        return win::DefWindowProc(hwnd, message, wParam, lParam);
    }
    static inline int sClicks = 0;
    win::HWND mHwnd = nullptr;
};

}  // namespace tavlin::test

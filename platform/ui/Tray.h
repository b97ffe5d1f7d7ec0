#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Constants.h"

// The notification-area icon (Shell_NotifyIcon). A click on an icon reaches its owner as the
// callback message: wParam the icon id, lParam the mouse message (WM_LBUTTONUP, WM_RBUTTONUP,
// WM_LBUTTONDBLCLK ...); GetCursorPos then gives the click's point.
// Backends: headless (recorded icons that tests click), sni (a StatusNotifierItem on the session bus,
// for desktops with a StatusNotifierWatcher) and x11 (the XEmbed system tray). With the x11 display
// backend the desktop tray uses both: the items show through the watcher while there is one, and
// through the XEmbed tray otherwise; a watcher or a tray that starts after the program, or restarts,
// gets the icons, so NIM_ADD keeps an icon that no tray shows yet. Missing: balloon tips.
namespace ui {

constexpr DWORD NIM_ADD = 0, NIM_MODIFY = 1, NIM_DELETE = 2;
constexpr UINT NIF_MESSAGE = 0x1, NIF_ICON = 0x2, NIF_TIP = 0x4;
constexpr size_t kTipBytes = 128;  // 127 bytes and the terminating zero

struct NOTIFYICONDATA {
    DWORD cbSize = 504;
    HWND hWnd = nullptr;
    UINT uID = 0;
    UINT uFlags = 0;
    UINT uCallbackMessage = 0;
    HICON hIcon = 0;
    std::string szTip;  // cut to 127 bytes at a character boundary
};

bool Shell_NotifyIcon(DWORD message, const NOTIFYICONDATA* data);

// An icon as the backends keep it.
struct TrayIconState {
    HWND owner = nullptr;
    UINT id = 0;
    UINT callbackMessage = 0;
    HICON icon = 0;
    std::string tip;
};

class TrayBackend {
public:
    virtual ~TrayBackend() = default;
    virtual std::string Name() const = 0;
    virtual bool Add(const TrayIconState& icon) = 0;
    virtual bool Modify(const TrayIconState& icon) = 0;
    virtual bool Delete(HWND owner, UINT id) = 0;
    // While withdrawn the backend keeps its icons but shows none (another backend shows them).
    virtual void Withdraw(bool) {}
};

// Replaces the backend and forgets the icons; null lets the next use choose again.
void UseTrayBackend(std::unique_ptr<TrayBackend> backend);
std::unique_ptr<TrayBackend> CreateHeadlessTray();
// Null when the display cannot be opened.
std::unique_ptr<TrayBackend> CreateX11Tray(const std::string& displayName);
// Null when there is no session bus. The items register with the watcher whenever one appears; the
// callback hears on the bus thread whether there is a watcher, once at the start and on each change.
// The items' left, middle and right clicks (Activate, SecondaryActivate, ContextMenu) reach the owner
// as a button's down and up messages with the cursor at the item's point.
std::unique_ptr<TrayBackend> CreateSniTray(std::function<void(bool)> onWatcher = {});
// The sni tray while a watcher is on the session bus, else the x11 tray; either may be missing (no
// bus, a display that cannot be opened). Null when both are.
std::unique_ptr<TrayBackend> CreateDesktopTray(const std::string& displayName);

// The icons of the headless tray, and a click on one (the cursor moves to its place first).
std::vector<TrayIconState> HeadlessTrayIcons();
bool ClickHeadlessTrayIcon(HWND owner, UINT id, UINT mouseMessage);

}  // namespace ui

#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Constants.h"

// The notification-area icon (Shell_NotifyIcon). A click on an icon reaches its owner as the
// callback message: wParam the icon id, lParam the mouse message (WM_LBUTTONUP, WM_RBUTTONUP,
// WM_LBUTTONDBLCLK ...); GetCursorPos then gives the click's point.
// Backends: headless (recorded icons that tests click) and x11 (the XEmbed system tray; without a
// tray owner NIM_ADD fails). Chosen on first use: x11 when the display backend is x11.
// Missing: a StatusNotifierItem road for desktops without an XEmbed tray; balloon tips.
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
};

// Replaces the backend and forgets the icons; null lets the next use choose again.
void UseTrayBackend(std::unique_ptr<TrayBackend> backend);
std::unique_ptr<TrayBackend> CreateHeadlessTray();
// Null when the display cannot be opened.
std::unique_ptr<TrayBackend> CreateX11Tray(const std::string& displayName);

// The icons of the headless tray, and a click on one (the cursor moves to its place first).
std::vector<TrayIconState> HeadlessTrayIcons();
bool ClickHeadlessTrayIcon(HWND owner, UINT id, UINT mouseMessage);

}  // namespace ui

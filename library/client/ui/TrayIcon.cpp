/*
 * Adds, changes and deletes one notification-area icon through Shell_NotifyIcon. The owner window
 * and the id together identify the icon, so Add keeps them for the later calls, and uFlags tells
 * the shell which other fields to take over.
 */
#include "library/client/ui/TrayIcon.h"

#include "platform/ui/Tray.h"

namespace tavlin {

bool TrayIcon::Add(win::HWND owner, win::UINT id, ui::HICON icon, const char* tip, win::UINT callbackMessage) {
    ui::NOTIFYICONDATA data;
    data.hWnd = owner;
    data.uID = id;
    data.uFlags = ui::NIF_MESSAGE | ui::NIF_ICON | ui::NIF_TIP;
    data.uCallbackMessage = callbackMessage;
    data.hIcon = icon;
    data.szTip = tip ? tip : "";
    if (!ui::Shell_NotifyIcon(ui::NIM_ADD, &data)) return false;
    // Kept after success alone, because Remove takes a non-null owner as the sign that an icon was
    // added.
    mOwner = owner;
    mId = id;
    return true;
}

bool TrayIcon::SetIcon(ui::HICON icon) {
    ui::NOTIFYICONDATA data;
    data.hWnd = mOwner;
    data.uID = mId;
    data.uFlags = ui::NIF_ICON;
    data.hIcon = icon;
    return ui::Shell_NotifyIcon(ui::NIM_MODIFY, &data);
}

bool TrayIcon::SetTip(const char* tip) {
    ui::NOTIFYICONDATA data;
    data.hWnd = mOwner;
    data.uID = mId;
    data.uFlags = ui::NIF_TIP;
    data.szTip = tip ? tip : "";
    return ui::Shell_NotifyIcon(ui::NIM_MODIFY, &data);
}

bool TrayIcon::Delete() {
    ui::NOTIFYICONDATA data;
    data.hWnd = mOwner;
    data.uID = mId;
    return ui::Shell_NotifyIcon(ui::NIM_DELETE, &data);
}

bool TrayIcon::Remove() { return mOwner ? Delete() : false; }

}  // namespace tavlin

#pragma once

#include <string>

#include "platform/ui/Tray.h"

// Adds an icon with its callback message, picture and tip, as the client does.
inline bool AddTrayIcon(ui::HWND owner, ui::UINT id, ui::UINT callbackMessage, ui::HICON icon, const std::string& tip) {
    ui::NOTIFYICONDATA data;
    data.hWnd = owner;
    data.uID = id;
    data.uFlags = ui::NIF_MESSAGE | ui::NIF_ICON | ui::NIF_TIP;
    data.uCallbackMessage = callbackMessage;
    data.hIcon = icon;
    data.szTip = tip;
    return ui::Shell_NotifyIcon(ui::NIM_ADD, &data);
}

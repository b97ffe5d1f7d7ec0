#pragma once

#include <cstdint>

#include "platform/ui/Constants.h"

namespace tavlin {

// The notification-area icon of the hidden main window. UI thread only.
class TrayIcon {
public:
    // NIM_ADD with the callback message, the icon and the tip (empty when null); remembers owner
    // and id only on success.
    bool Add(win::HWND owner, win::UINT id, ui::HICON icon, const char* tip, win::UINT callbackMessage);
    bool SetIcon(ui::HICON icon);
    bool SetTip(const char* tip);  // null: an empty tip
    bool Delete();                 // with the remembered owner and id, also when nothing was added
    bool Remove();                 // Delete when an owner is remembered, otherwise false

private:
    win::HWND mOwner = nullptr;
    win::UINT mId = 0;
};

}  // namespace tavlin

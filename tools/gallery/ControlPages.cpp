#include "platform/ui/Controls.h"
#include "platform/ui/Dialog.h"
#include "tools/gallery/GalleryPages.h"

namespace gallery {
namespace {

using namespace ui;
constexpr DWORD kVisible = win::WS_VISIBLE | win::WS_TABSTOP;

const DialogItem kPlainItems[] = {
    {"Static", 0xFFFF, "Static, left", kVisible | SS_LEFT, 0, 7, 7, 90, 10},
    {"Static", 0xFFFF, "Static, centred", kVisible | SS_CENTER | SS_NOTIFY, 0, 100, 7, 90, 10},
    {"Button", 101, "Push", kVisible | BS_PUSHBUTTON, 0, 7, 20, 50, 14},
    {"Button", 102, "Default", kVisible | BS_DEFPUSHBUTTON, 0, 62, 20, 50, 14},
    {"Button", 103, "Disabled", kVisible | BS_PUSHBUTTON | win::WS_DISABLED, 0, 117, 20, 50, 14},
    {"Button", 104, "Check box", kVisible | BS_AUTOCHECKBOX, 0, 7, 40, 70, 10},
    {"Button", 105, "Radio one", kVisible | BS_AUTORADIOBUTTON | WS_GROUP, 0, 80, 40, 60, 10},
    {"Button", 106, "Radio two", kVisible | BS_AUTORADIOBUTTON, 0, 140, 40, 60, 10},
    {"Edit", 107, "single line 文字", kVisible | ES_AUTOHSCROLL, 0, 7, 55, 90, 13},
    {"Edit", 108, "secret", kVisible | ES_PASSWORD | ES_AUTOHSCROLL, 0, 100, 55, 60, 13},
    {"Edit", 109, "first line\r\nsecond line\r\nthird line\r\nfourth line", kVisible | ES_MULTILINE | ES_AUTOVSCROLL | WS_VSCROLL,
     0, 7, 72, 120, 34},
    {"Edit", 110, "read only", kVisible | ES_READONLY | ES_AUTOHSCROLL, 0, 132, 72, 60, 13},
    {"Button", 111, "Group", win::WS_VISIBLE | BS_GROUPBOX, 0, 132, 88, 60, 20},
};

const DialogTemplate kControls{30002,
                               win::WS_POPUP | win::WS_CAPTION | win::WS_SYSMENU | DS_SETFONT | DS_CENTER |
                                   win::WS_VISIBLE,
                               0, "Controls", "Tahoma", 9, 0, 0, 200, 116, kPlainItems};

}  // namespace

std::vector<std::unique_ptr<ui::Wnd>> OpenControls() {
    std::vector<std::unique_ptr<ui::Wnd>> windows;
    auto dialog = std::make_unique<ui::Dialog>();
    if (dialog->CreateIndirect(kControls, nullptr)) windows.push_back(std::move(dialog));
    return windows;
}

}  // namespace gallery

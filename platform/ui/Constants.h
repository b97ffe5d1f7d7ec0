#pragma once

#include "platform/win/Constants.h"
#include "platform/win/Types.h"

// Numbers of the window classes' frame: dialogs, controls' notifications, menus and accelerators
// (Win32's values).
namespace ui {

using win::DWORD;
using win::HWND;
using win::LPARAM;
using win::LRESULT;
using win::UINT;
using win::WPARAM;

using HICON = uint32_t;  // an icon id of the program's pictures; 0 = none

// Messages of dialogs and controls.
using win::ICON_BIG;
using win::ICON_SMALL;
using win::WM_SETICON;
constexpr UINT WM_SETFONT = 0x0030, WM_GETFONT = 0x0031, WM_DRAWITEM = 0x002B, WM_NOTIFY = 0x004E,
               WM_GETDLGCODE = 0x0087, WM_INITDIALOG = 0x0110,
               WM_CTLCOLORMSGBOX = 0x0132, WM_CTLCOLOREDIT = 0x0133, WM_CTLCOLORLISTBOX = 0x0134,
               WM_CTLCOLORBTN = 0x0135, WM_CTLCOLORDLG = 0x0136, WM_CTLCOLORSCROLLBAR = 0x0137,
               WM_CTLCOLORSTATIC = 0x0138, DM_GETDEFID = 0x0400, DM_SETDEFID = 0x0401;
// Reflected messages reach the control as this base plus the message.
constexpr UINT WM_REFLECT_BASE = 0xBC00;

// Dialog results and the usual command ids.
constexpr int32_t IDOK = 1, IDCANCEL = 2, IDABORT = 3, IDRETRY = 4, IDIGNORE = 5, IDYES = 6, IDNO = 7;
constexpr WPARAM DC_HASDEFID = 0x534B;

// Dialog template styles.
constexpr DWORD DS_ABSALIGN = 0x01, DS_SYSMODAL = 0x02, DS_3DLOOK = 0x04, DS_FIXEDSYS = 0x08,
                DS_NOFAILCREATE = 0x10, DS_LOCALEDIT = 0x20, DS_SETFONT = 0x40, DS_MODALFRAME = 0x80,
                DS_NOIDLEMSG = 0x100, DS_SETFOREGROUND = 0x200, DS_CONTROL = 0x400, DS_CENTER = 0x800,
                DS_CENTERMOUSE = 0x1000, DS_CONTEXTHELP = 0x2000;

// Button styles and notifications.
constexpr DWORD BS_PUSHBUTTON = 0x0, BS_DEFPUSHBUTTON = 0x1, BS_TYPEMASK = 0xF;
constexpr UINT BN_CLICKED = 0;

// WM_GETDLGCODE answers.
constexpr LRESULT DLGC_WANTARROWS = 0x0001, DLGC_WANTTAB = 0x0002, DLGC_WANTALLKEYS = 0x0004,
                  DLGC_WANTMESSAGE = 0x0004, DLGC_HASSETSEL = 0x0008, DLGC_DEFPUSHBUTTON = 0x0010,
                  DLGC_UNDEFPUSHBUTTON = 0x0020, DLGC_RADIOBUTTON = 0x0040, DLGC_WANTCHARS = 0x0080,
                  DLGC_STATIC = 0x0100, DLGC_BUTTON = 0x2000;

// The header of WM_NOTIFY's lParam.
struct NMHDR {
    HWND hwndFrom = nullptr;
    uintptr_t idFrom = 0;
    UINT code = 0;
};

// WM_DRAWITEM's lParam; hDC is the 2D layer's device context (a gdi::Dc*).
struct DRAWITEMSTRUCT {
    UINT CtlType = 0;
    UINT CtlID = 0;
    UINT itemID = 0;
    UINT itemAction = 0;
    UINT itemState = 0;
    HWND hwndItem = nullptr;
    void* hDC = nullptr;
    win::RECT rcItem;
    uintptr_t itemData = 0;
};

inline constexpr WPARAM MAKEWPARAM(uint32_t low, uint32_t high) {
    return static_cast<WPARAM>((high & 0xFFFF) << 16 | (low & 0xFFFF));
}

}  // namespace ui

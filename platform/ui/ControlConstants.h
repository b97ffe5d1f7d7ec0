#pragma once

#include "platform/ui/Constants.h"

// Styles, messages and notifications of the controls (Win32's values).
// WM_CTLCOLOR*: wParam is the control's gdi::Dc*, lParam the control; a parent that answers with a
// gdi::Brush* (cast to LRESULT) gives the background, 0 keeps the control's own.
namespace ui {

constexpr DWORD WS_GROUP = 0x00020000, WS_VSCROLL = 0x00200000, WS_HSCROLL = 0x00100000;

// Buttons.
constexpr DWORD BS_CHECKBOX = 0x2, BS_AUTOCHECKBOX = 0x3, BS_RADIOBUTTON = 0x4, BS_3STATE = 0x5,
                BS_AUTO3STATE = 0x6, BS_GROUPBOX = 0x7, BS_AUTORADIOBUTTON = 0x9, BS_OWNERDRAW = 0xB,
                BS_LEFT = 0x100, BS_RIGHT = 0x200, BS_CENTER = 0x300, BS_TOP = 0x400, BS_BOTTOM = 0x800,
                BS_VCENTER = 0xC00;
constexpr UINT BM_GETCHECK = 0x00F0, BM_SETCHECK = 0x00F1, BM_GETSTATE = 0x00F2, BM_SETSTATE = 0x00F3,
               BM_CLICK = 0x00F5;
constexpr WPARAM BST_UNCHECKED = 0, BST_CHECKED = 1, BST_INDETERMINATE = 2, BST_PUSHED = 4, BST_FOCUS = 8;
constexpr UINT BN_DOUBLECLICKED = 5;
// Where the caption of a check box or radio button starts, right of its box.
constexpr int32_t kCheckCaptionLeft = 17;

// Owner draw.
constexpr UINT ODT_BUTTON = 4, ODT_STATIC = 5;
constexpr UINT ODA_DRAWENTIRE = 1, ODA_SELECT = 2, ODA_FOCUS = 4;
constexpr UINT ODS_SELECTED = 0x1, ODS_DISABLED = 0x4, ODS_CHECKED = 0x8, ODS_FOCUS = 0x10, ODS_HOTLIGHT = 0x40;

// Statics.
constexpr DWORD SS_LEFT = 0x0, SS_CENTER = 0x1, SS_RIGHT = 0x2, SS_TYPEMASK = 0x1F, SS_NOPREFIX = 0x80,
                SS_NOTIFY = 0x100, SS_CENTERIMAGE = 0x200, SS_LEFTNOWORDWRAP = 0xC, SS_WORDELLIPSIS = 0xC000;
constexpr UINT STN_CLICKED = 0, STN_DBLCLK = 1;

// Edits.
constexpr DWORD ES_LEFT = 0x0, ES_CENTER = 0x1, ES_RIGHT = 0x2, ES_MULTILINE = 0x4, ES_PASSWORD = 0x20,
                ES_AUTOVSCROLL = 0x40, ES_AUTOHSCROLL = 0x80, ES_READONLY = 0x800, ES_WANTRETURN = 0x1000,
                ES_NUMBER = 0x2000;
constexpr UINT EM_GETSEL = 0x00B0, EM_SETSEL = 0x00B1, EM_SCROLLCARET = 0x00B7, EM_GETLINECOUNT = 0x00BA,
               EM_LIMITTEXT = 0x00C5, EM_REPLACESEL = 0x00C2, EM_SETREADONLY = 0x00CF, EM_SETMARGINS = 0x00D3,
               EM_GETLIMITTEXT = 0x00D5, WM_CUT = 0x0300, WM_COPY = 0x0301, WM_PASTE = 0x0302, WM_CLEAR = 0x0303;
constexpr WPARAM EC_LEFTMARGIN = 0x1, EC_RIGHTMARGIN = 0x2;
constexpr UINT EN_SETFOCUS = 0x0100, EN_KILLFOCUS = 0x0200, EN_CHANGE = 0x0300, EN_UPDATE = 0x0400,
               EN_MAXTEXT = 0x0501;

}  // namespace ui

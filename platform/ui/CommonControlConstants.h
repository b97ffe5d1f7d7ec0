/*
 * Gives the numbers and records through which a window and its common controls talk: messages go
 * to a control, notifications come back to its parent. Message numbers based on WM_USER are
 * private to a window class, so one value can mean different things to different controls. The
 * records travel as pointers in lParam, and mask or flag members say which of the others count.
 */
#pragma once

#include "platform/ui/ControlConstants.h"

// Messages, styles, notifications and records of the common controls (Win32's values; text is UTF-8).
namespace ui {

using win::WM_USER;
constexpr UINT WM_HSCROLL = 0x0114, WM_VSCROLL = 0x0115, WM_GETTEXTLENGTH = 0x000E;
constexpr WPARAM SB_LINEUP = 0, SB_LINEDOWN = 1, SB_PAGEUP = 2, SB_PAGEDOWN = 3, SB_TOP = 6, SB_BOTTOM = 7;
constexpr UINT EM_SCROLL = 0x00B5, EM_LINESCROLL = 0x00B6;

// Common notifications.
constexpr UINT NM_CLICK = static_cast<UINT>(-2), NM_DBLCLK = static_cast<UINT>(-3), NM_RCLICK = static_cast<UINT>(-5),
               NM_CUSTOMDRAW = static_cast<UINT>(-12);

// Progress bars ("msctls_progress32").
constexpr UINT PBM_SETRANGE = WM_USER + 1, PBM_SETPOS = WM_USER + 2, PBM_DELTAPOS = WM_USER + 3,
               PBM_SETSTEP = WM_USER + 4, PBM_STEPIT = WM_USER + 5, PBM_SETRANGE32 = WM_USER + 6,
               PBM_GETRANGE = WM_USER + 7, PBM_GETPOS = WM_USER + 8, PBM_SETBARCOLOR = WM_USER + 9,
               PBM_SETBKCOLOR = 0x2001;

// Sliders ("msctls_trackbar32").
constexpr DWORD TBS_HORZ = 0x0, TBS_VERT = 0x2;
// WM_USER + 1 is TBM_GETRANGEMIN here but PBM_SETRANGE to a progress bar and TTM_ACTIVATE to a
// tooltip, so check the class of the receiving window.
constexpr UINT TBM_GETPOS = WM_USER, TBM_GETRANGEMIN = WM_USER + 1, TBM_GETRANGEMAX = WM_USER + 2,
               TBM_SETPOS = WM_USER + 5, TBM_SETRANGE = WM_USER + 6, TBM_SETRANGEMIN = WM_USER + 7,
               TBM_SETRANGEMAX = WM_USER + 8, TBM_SETPAGESIZE = WM_USER + 21, TBM_GETPAGESIZE = WM_USER + 22,
               TBM_SETLINESIZE = WM_USER + 23, TBM_GETLINESIZE = WM_USER + 24;
constexpr UINT TB_LINEUP = 0, TB_LINEDOWN = 1, TB_PAGEUP = 2, TB_PAGEDOWN = 3, TB_THUMBPOSITION = 4,
               TB_THUMBTRACK = 5, TB_TOP = 6, TB_BOTTOM = 7, TB_ENDTRACK = 8;

// Combo boxes ("ComboBox").
constexpr DWORD CBS_SIMPLE = 0x1, CBS_DROPDOWN = 0x2, CBS_DROPDOWNLIST = 0x3, CBS_TYPEMASK = 0x3;
constexpr UINT CB_ADDSTRING = 0x0143, CB_DELETESTRING = 0x0144, CB_GETCOUNT = 0x0146, CB_GETCURSEL = 0x0147,
               CB_GETLBTEXT = 0x0148, CB_GETLBTEXTLEN = 0x0149, CB_INSERTSTRING = 0x014A, CB_RESETCONTENT = 0x014B,
               CB_SETCURSEL = 0x014E, CB_SHOWDROPDOWN = 0x014F, CB_GETITEMDATA = 0x0150, CB_SETITEMDATA = 0x0151,
               CB_GETDROPPEDSTATE = 0x0157, CB_FINDSTRINGEXACT = 0x0158;
// Negative, and LRESULT is signed, so a wrapper can test for failure with < 0.
constexpr LRESULT CB_ERR = -1;
constexpr UINT CBN_SELCHANGE = 1, CBN_DBLCLK = 2, CBN_SETFOCUS = 3, CBN_KILLFOCUS = 4, CBN_EDITCHANGE = 5,
               CBN_DROPDOWN = 7, CBN_CLOSEUP = 8;

// Trees ("SysTreeView32").
struct TreeItem;
using HTREEITEM = TreeItem*;
// These three are markers, not addresses of items, and must not be dereferenced. They are const
// rather than constexpr because reinterpret_cast is not allowed in a constant expression.
inline const HTREEITEM TVI_ROOT = reinterpret_cast<HTREEITEM>(static_cast<intptr_t>(-0x10000));
inline const HTREEITEM TVI_FIRST = reinterpret_cast<HTREEITEM>(static_cast<intptr_t>(-0x0FFFF));
inline const HTREEITEM TVI_LAST = reinterpret_cast<HTREEITEM>(static_cast<intptr_t>(-0x0FFFE));
constexpr DWORD TVS_HASBUTTONS = 0x1, TVS_HASLINES = 0x2, TVS_LINESATROOT = 0x4, TVS_SHOWSELALWAYS = 0x20,
                TVS_NOTOOLTIPS = 0x80, TVS_FULLROWSELECT = 0x1000, TVS_NOSCROLL = 0x2000, TVS_NOHSCROLL = 0x8000;
constexpr UINT TVM_INSERTITEM = 0x1100, TVM_DELETEITEM = 0x1101, TVM_EXPAND = 0x1102, TVM_GETITEMRECT = 0x1104,
               TVM_GETCOUNT = 0x1105, TVM_GETNEXTITEM = 0x110A, TVM_SELECTITEM = 0x110B, TVM_GETITEM = 0x110C,
               TVM_SETITEM = 0x110D, TVM_HITTEST = 0x1111, TVM_ENSUREVISIBLE = 0x1114, TVM_SETITEMHEIGHT = 0x111B,
               TVM_GETITEMHEIGHT = 0x111C, TVM_SETBKCOLOR = 0x111D;
// TVGN_CARET serves two messages: with TVM_GETNEXTITEM it asks for the selected item, with
// TVM_SELECTITEM it sets it.
constexpr WPARAM TVGN_ROOT = 0, TVGN_NEXT = 1, TVGN_PREVIOUS = 2, TVGN_PARENT = 3, TVGN_CHILD = 4,
                 TVGN_FIRSTVISIBLE = 5, TVGN_NEXTVISIBLE = 6, TVGN_PREVIOUSVISIBLE = 7, TVGN_CARET = 9;
constexpr WPARAM TVE_COLLAPSE = 1, TVE_EXPAND = 2, TVE_TOGGLE = 3;
constexpr UINT TVIF_TEXT = 0x1, TVIF_PARAM = 0x4, TVIF_STATE = 0x8, TVIF_HANDLE = 0x10, TVIF_CHILDREN = 0x40;
constexpr UINT TVIS_SELECTED = 0x2, TVIS_EXPANDED = 0x20;
// Bits, to be tested with &: TVHT_ONITEM is 0x46, so a label hit (0x4 & 0x46 = 0x4) counts as on
// the item while a button hit (0x10 & 0x46 = 0) does not.
constexpr UINT TVHT_NOWHERE = 0x1, TVHT_ONITEMICON = 0x2, TVHT_ONITEMLABEL = 0x4, TVHT_ONITEMINDENT = 0x8,
               TVHT_ONITEMBUTTON = 0x10, TVHT_ONITEMRIGHT = 0x20, TVHT_ONITEM = 0x46, TVHT_BELOW = 0x200;
constexpr UINT TVN_SELCHANGING = static_cast<UINT>(-401), TVN_SELCHANGED = static_cast<UINT>(-402),
               TVN_ITEMEXPANDING = static_cast<UINT>(-405), TVN_ITEMEXPANDED = static_cast<UINT>(-406);
constexpr UINT TVC_UNKNOWN = 0, TVC_BYMOUSE = 1, TVC_BYKEYBOARD = 2;

// Used both to set and to query an item. The sender sets the mask bits of the members it fills or
// wants; a member whose bit is missing takes no part in the exchange.
struct TVITEM {
    UINT mask = 0;
    HTREEITEM hItem = nullptr;
    UINT state = 0;
    // Picks the bits of state that take part, so TVIS_EXPANDED can change without touching
    // TVIS_SELECTED.
    UINT stateMask = 0;
    const char* pszText = nullptr;  // TVM_GETITEM copies into a buffer of cchTextMax bytes
    int32_t cchTextMax = 0;
    int32_t iImage = 0;
    int32_t iSelectedImage = 0;
    int32_t cChildren = 0;
    LPARAM lParam = 0;
};
struct TVINSERTSTRUCT {
    HTREEITEM hParent = nullptr;
    HTREEITEM hInsertAfter = nullptr;
    TVITEM item;
};
// hdr comes first so that WM_NOTIFY's lParam can be read as an NMHDR, its code checked, and only
// then cast to this type.
struct NMTREEVIEW {
    NMHDR hdr;
    UINT action = 0;
    TVITEM itemOld;
    TVITEM itemNew;
    win::POINT ptDrag;
};
struct TVHITTESTINFO {
    win::POINT pt;
    UINT flags = 0;
    HTREEITEM hItem = nullptr;
};

// Custom draw (NM_CUSTOMDRAW): hdc is the control's gdi::Dc*.
constexpr DWORD CDDS_PREPAINT = 0x1, CDDS_POSTPAINT = 0x2, CDDS_ITEM = 0x10000, CDDS_ITEMPREPAINT = 0x10001,
                CDDS_ITEMPOSTPAINT = 0x10002;
// Answers to a draw stage, combined as bits: the parent must return CDRF_NOTIFYITEMDRAW at
// CDDS_PREPAINT to be sent the item stages.
constexpr LRESULT CDRF_DODEFAULT = 0x0, CDRF_NEWFONT = 0x2, CDRF_SKIPDEFAULT = 0x4, CDRF_NOTIFYPOSTPAINT = 0x10,
                  CDRF_NOTIFYITEMDRAW = 0x20;
constexpr UINT CDIS_SELECTED = 0x1, CDIS_FOCUS = 0x10, CDIS_HOT = 0x40;
struct NMCUSTOMDRAW {
    NMHDR hdr;
    DWORD dwDrawStage = 0;
    void* hdc = nullptr;
    win::RECT rc;
    uintptr_t dwItemSpec = 0;  // the HTREEITEM of an item stage
    UINT uItemState = 0;
    LPARAM lItemlParam = 0;
};
// Places the generic record first, so one pointer can be read as NMHDR, NMCUSTOMDRAW or this type.
struct NMTVCUSTOMDRAW {
    NMCUSTOMDRAW nmcd;
    win::COLORREF clrText = 0;
    win::COLORREF clrTextBk = 0;
    int32_t iLevel = 0;
};

// Tooltips ("tooltips_class32").
constexpr DWORD TTS_ALWAYSTIP = 0x1, TTS_NOPREFIX = 0x2;
constexpr UINT TTF_IDISHWND = 0x1, TTF_CENTERTIP = 0x2, TTF_SUBCLASS = 0x10;
constexpr UINT TTM_ACTIVATE = WM_USER + 1, TTM_SETDELAYTIME = WM_USER + 3, TTM_ADDTOOL = WM_USER + 4,
               TTM_DELTOOL = WM_USER + 5, TTM_RELAYEVENT = WM_USER + 7, TTM_UPDATETIPTEXT = WM_USER + 12,
               TTM_POP = WM_USER + 28;
constexpr WPARAM TTDT_AUTOMATIC = 0, TTDT_RESHOW = 1, TTDT_AUTOPOP = 2, TTDT_INITIAL = 3;
// hwnd and uId together identify a tool, so a later update must repeat the pair given when it was
// added.
struct TOOLINFO {
    // The struct's own size can be taken here because a class counts as complete inside its
    // default member initialisers.
    UINT cbSize = sizeof(TOOLINFO);
    UINT uFlags = 0;
    HWND hwnd = nullptr;    // the window holding the tool
    uintptr_t uId = 0;      // with TTF_IDISHWND the tool's own window
    win::RECT rect;         // the tool's area in hwnd's client, without TTF_IDISHWND
    const char* lpszText = nullptr;
    LPARAM lParam = 0;
};

// Rich edits ("RichEdit20A", "RichEdit20W").
constexpr UINT EM_EXGETSEL = WM_USER + 52, EM_EXLIMITTEXT = WM_USER + 53, EM_EXLINEFROMCHAR = WM_USER + 54,
               EM_EXSETSEL = WM_USER + 55, EM_GETCHARFORMAT = WM_USER + 58, EM_SETBKGNDCOLOR = WM_USER + 67,
               EM_SETCHARFORMAT = WM_USER + 68, EM_SETEVENTMASK = WM_USER + 69;
constexpr WPARAM SCF_DEFAULT = 0x0, SCF_SELECTION = 0x1, SCF_ALL = 0x4;
constexpr DWORD CFM_BOLD = 0x1, CFM_ITALIC = 0x2, CFM_UNDERLINE = 0x4, CFM_WEIGHT = 0x00400000,
                CFM_FACE = 0x20000000, CFM_COLOR = 0x40000000, CFM_SIZE = 0x80000000;
constexpr DWORD CFE_BOLD = 0x1, CFE_ITALIC = 0x2, CFE_UNDERLINE = 0x4, CFE_AUTOCOLOR = 0x40000000;
// dwMask says which members apply and dwEffects gives the on/off values: CFM_BOLD set with
// CFE_BOLD clear turns bold off, while CFM_BOLD clear leaves it alone.
struct CHARFORMAT {
    UINT cbSize = sizeof(CHARFORMAT);
    DWORD dwMask = 0;
    DWORD dwEffects = 0;
    int32_t yHeight = 0;  // twips (1/1440 inch)
    int32_t yOffset = 0;
    win::COLORREF crTextColor = 0;
    uint8_t bCharSet = 0;
    uint8_t bPitchAndFamily = 0;
    char szFaceName[32] = {};
    uint16_t wWeight = 0;
};
// Character positions, cpMax being just past the last one selected: 2 to 5 covers three
// characters, and equal values mean a bare caret.
struct CHARRANGE {
    int32_t cpMin = 0;
    int32_t cpMax = 0;
};

}  // namespace ui

/*
 * Implements the wrapper methods that pass a local record or buffer to the control, plus the
 * creation of tooltips. Pointers to locals work because SendMessage returns only after the message
 * has been handled, so an answer can be read from the same storage.
 */
#include "platform/ui/CommonControls.h"

#include <cstring>
#include <vector>

namespace ui {

bool ComboBox::GetLBText(int index, std::string& text) const {
    text.clear();
    // Asking for the length first both sizes the buffer and rejects a bad index; the extra byte
    // below takes the terminator, so a 5-byte entry needs 6.
    const LRESULT length = SendMessage(CB_GETLBTEXTLEN, static_cast<WPARAM>(index));
    if (length < 0) return false;
    std::vector<char> buffer(static_cast<size_t>(length) + 1);
    if (SendMessage(CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(buffer.data())) < 0) return false;
    text.assign(buffer.data(), static_cast<size_t>(length));
    return true;
}

HTREEITEM TreeCtrl::InsertItem(const std::string& text, HTREEITEM parent, HTREEITEM after) {
    TVINSERTSTRUCT insert;
    insert.hParent = parent;
    insert.hInsertAfter = after;
    insert.item.mask = TVIF_TEXT;
    insert.item.pszText = text.c_str();
    return reinterpret_cast<HTREEITEM>(SendMessage(TVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&insert)));
}

HTREEITEM TreeCtrl::HitTest(win::POINT point, UINT* flags) const {
    TVHITTESTINFO info;
    info.pt = point;
    SendMessage(TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&info));
    if (flags) *flags = info.flags;
    return info.hItem;
}

bool TreeCtrl::GetItemRect(HTREEITEM item, win::RECT* rect, bool textOnly) const {
    // The message takes the item handle in the first bytes of the same rectangle it later fills,
    // so rect must not be null and its old contents are lost; read it only after a true result.
    std::memcpy(static_cast<void*>(rect), &item, sizeof(item));
    return SendMessage(TVM_GETITEMRECT, textOnly ? 1 : 0, reinterpret_cast<LPARAM>(rect)) != 0;
}

bool TreeCtrl::SetItemData(HTREEITEM item, LPARAM data) {
    TVITEM info;
    info.mask = TVIF_PARAM | TVIF_HANDLE;
    info.hItem = item;
    info.lParam = data;
    return SendMessage(TVM_SETITEM, 0, reinterpret_cast<LPARAM>(&info)) != 0;
}

LPARAM TreeCtrl::GetItemData(HTREEITEM item) const {
    TVITEM info;
    info.mask = TVIF_PARAM | TVIF_HANDLE;
    info.hItem = item;
    SendMessage(TVM_GETITEM, 0, reinterpret_cast<LPARAM>(&info));
    // lParam starts at 0, so a query that fills nothing looks the same as an item whose data is 0.
    return info.lParam;
}

std::string TreeCtrl::GetItemText(HTREEITEM item) const {
    char buffer[1024] = {};
    TVITEM info;
    info.mask = TVIF_TEXT | TVIF_HANDLE;
    info.hItem = item;
    info.pszText = buffer;
    // Limits the text to 1023 bytes plus the terminator; the zeroed buffer gives an empty string
    // if nothing is written.
    info.cchTextMax = sizeof(buffer);
    SendMessage(TVM_GETITEM, 0, reinterpret_cast<LPARAM>(&info));
    return buffer;
}

// Calls CreateEx directly because CreateControl would add WS_CHILD, while a tip is a popup.
bool ToolTipCtrl::Create(Wnd* parent, DWORD style) {
    RegisterControlClasses();
    return CreateEx(win::WS_EX_TOPMOST | win::WS_EX_TOOLWINDOW | win::WS_EX_NOACTIVATE, "tooltips_class32", "",
                    style | win::WS_POPUP, win::RECT{}, parent ? parent->GetSafeHwnd() : nullptr, 0);
}

bool ToolTipCtrl::AddTool(Wnd* tool, const std::string& text, const win::RECT* rect, uintptr_t id) {
    if (!tool) return false;
    TOOLINFO info;
    // A whole-window tool is named by its parent and its own handle, a rectangle tool by its
    // window and the given id.
    info.hwnd = rect ? tool->GetSafeHwnd() : tool->GetParent();
    info.uFlags = rect ? TTF_SUBCLASS : TTF_IDISHWND | TTF_SUBCLASS;
    info.uId = rect ? id : reinterpret_cast<uintptr_t>(tool->GetSafeHwnd());
    if (rect) info.rect = *rect;
    info.lpszText = text.c_str();
    return SendMessage(TTM_ADDTOOL, 0, reinterpret_cast<LPARAM>(&info)) != 0;
}

void ToolTipCtrl::UpdateTipText(const std::string& text, Wnd* tool, uintptr_t id) {
    if (!tool) return;
    TOOLINFO info;
    // Id 0 selects the pair AddTool uses for a whole window, so a rectangle tool needs a non-zero
    // id to be updated here.
    const bool whole = id == 0;
    info.hwnd = whole ? tool->GetParent() : tool->GetSafeHwnd();
    info.uId = whole ? reinterpret_cast<uintptr_t>(tool->GetSafeHwnd()) : id;
    info.lpszText = text.c_str();
    SendMessage(TTM_UPDATETIPTEXT, 0, reinterpret_cast<LPARAM>(&info));
}

void RichEditCtrl::GetSel(int& start, int& end) const {
    CHARRANGE range;
    SendMessage(EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&range));
    start = range.cpMin;
    end = range.cpMax;
}

std::string RichEditCtrl::GetText() const {
    // The extra byte holds the terminator and keeps the buffer non-empty for an empty control.
    std::vector<char> buffer(static_cast<size_t>(GetTextLength()) + 1);
    SendMessage(win::WM_GETTEXT, buffer.size(), reinterpret_cast<LPARAM>(buffer.data()));
    return buffer.data();
}

}  // namespace ui

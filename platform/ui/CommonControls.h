/*
 * Turns method calls into window messages for progress bars, sliders, combo boxes, trees, tooltips
 * and rich edits. The wrappers declare no data members; ranges, items, selections and text live in
 * the control window, so Create must succeed before the other calls mean anything. Creation goes
 * through a shared base that registers the classes first, except for tooltips, which have their
 * own path.
 */
#pragma once

#include <string>

#include "platform/ui/CommonControlConstants.h"
#include "platform/ui/Controls.h"

// Wrappers of the common controls: each sends its control's messages.
namespace ui {

// Creates a control window of a class under this object (the classes registered first).
class CommonControl : public Wnd {
protected:
    // WS_CHILD is the one style added here; visibility, borders and the control's own style bits
    // come from the caller.
    bool CreateControl(const char* className, DWORD style, const win::RECT& rect, Wnd* parent, UINT id) {
        RegisterControlClasses();
        return Wnd::Create(className, "", style | win::WS_CHILD, rect, parent, id);
    }
};

class ProgressCtrl : public CommonControl {
public:
    std::string_view GetRuntimeClassName() const override { return "ProgressCtrl"; }
    bool Create(DWORD style, const win::RECT& rect, Wnd* parent, UINT id) {
        return CreateControl("msctls_progress32", style, rect, parent, id);
    }
    // low travels in the unsigned WPARAM: -10 wraps, but its low 32 bits still hold -10 for the
    // receiver to cast back.
    void SetRange32(int low, int high) { SendMessage(PBM_SETRANGE32, static_cast<WPARAM>(low), high); }
    int SetPos(int pos) { return static_cast<int>(SendMessage(PBM_SETPOS, static_cast<WPARAM>(pos))); }
    int GetPos() const { return static_cast<int>(SendMessage(PBM_GETPOS)); }
    int SetStep(int step) { return static_cast<int>(SendMessage(PBM_SETSTEP, static_cast<WPARAM>(step))); }
    // Moves by the amount set with SetStep, whereas OffsetPos brings its own distance.
    int StepIt() { return static_cast<int>(SendMessage(PBM_STEPIT)); }
    int OffsetPos(int delta) { return static_cast<int>(SendMessage(PBM_DELTAPOS, static_cast<WPARAM>(delta))); }
};

class SliderCtrl : public CommonControl {
public:
    std::string_view GetRuntimeClassName() const override { return "SliderCtrl"; }
    bool Create(DWORD style, const win::RECT& rect, Wnd* parent, UINT id) {
        return CreateControl("msctls_trackbar32", style, rect, parent, id);
    }
    // Sends the minimum without asking for a repaint and lets only the second message carry the
    // redraw flag, so no redraw is requested for a half-changed range.
    void SetRange(int low, int high, bool redraw = false) {
        SendMessage(TBM_SETRANGEMIN, 0, low);
        SendMessage(TBM_SETRANGEMAX, redraw ? 1 : 0, high);
    }
    void SetRangeMin(int low) { SendMessage(TBM_SETRANGEMIN, 1, low); }
    void SetRangeMax(int high) { SendMessage(TBM_SETRANGEMAX, 1, high); }
    void SetPos(int pos) { SendMessage(TBM_SETPOS, 1, pos); }
    int GetPos() const { return static_cast<int>(SendMessage(TBM_GETPOS)); }
    int SetLineSize(int size) { return static_cast<int>(SendMessage(TBM_SETLINESIZE, 0, size)); }
    int SetPageSize(int size) { return static_cast<int>(SendMessage(TBM_SETPAGESIZE, 0, size)); }
};

// Entries are addressed by index from 0, and inserting or deleting one shifts those after it, so
// do not keep an index across such calls. Failures come back as CB_ERR (-1).
class ComboBox : public CommonControl {
public:
    std::string_view GetRuntimeClassName() const override { return "ComboBox"; }
    bool Create(DWORD style, const win::RECT& rect, Wnd* parent, UINT id) {
        return CreateControl("ComboBox", style, rect, parent, id);
    }
    int AddString(const std::string& text) { return static_cast<int>(SendMessage(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()))); }
    int InsertString(int index, const std::string& text) {
        return static_cast<int>(SendMessage(CB_INSERTSTRING, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.c_str())));
    }
    int DeleteString(int index) { return static_cast<int>(SendMessage(CB_DELETESTRING, static_cast<WPARAM>(index))); }
    void ResetContent() { SendMessage(CB_RESETCONTENT); }
    int GetCount() const { return static_cast<int>(SendMessage(CB_GETCOUNT)); }
    int GetCurSel() const { return static_cast<int>(SendMessage(CB_GETCURSEL)); }
    int SetCurSel(int index) { return static_cast<int>(SendMessage(CB_SETCURSEL, static_cast<WPARAM>(index))); }
    // Data of -1 cannot be told from a failure, since CB_ERR has the same value.
    LPARAM GetItemData(int index) const { return SendMessage(CB_GETITEMDATA, static_cast<WPARAM>(index)); }
    int SetItemData(int index, LPARAM data) { return static_cast<int>(SendMessage(CB_SETITEMDATA, static_cast<WPARAM>(index), data)); }
    // The entry's text; false (text emptied) for an index out of range.
    bool GetLBText(int index, std::string& text) const;
    // The search begins after the entry `after`; -1, which becomes all ones as a WPARAM, starts it
    // at the first entry.
    int FindStringExact(int after, const std::string& text) const {
        return static_cast<int>(SendMessage(CB_FINDSTRINGEXACT, static_cast<WPARAM>(after), reinterpret_cast<LPARAM>(text.c_str())));
    }
    void ShowDropDown(bool show = true) { SendMessage(CB_SHOWDROPDOWN, show ? 1 : 0); }
};

// Items are known by opaque handles. A walk takes GetRootItem or GetChildItem and then
// GetNextSiblingItem until null; fetch the next handle before deleting an item, since the deleted
// handle is no longer valid.
class TreeCtrl : public CommonControl {
public:
    std::string_view GetRuntimeClassName() const override { return "TreeCtrl"; }
    bool Create(DWORD style, const win::RECT& rect, Wnd* parent, UINT id) {
        return CreateControl("SysTreeView32", style, rect, parent, id);
    }
    HTREEITEM InsertItem(const std::string& text, HTREEITEM parent = TVI_ROOT, HTREEITEM after = TVI_LAST);
    bool DeleteItem(HTREEITEM item) { return SendMessage(TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(item)) != 0; }
    // TVI_ROOT is a marker rather than an item; deleting it stands for removing the whole tree.
    bool DeleteAllItems() { return DeleteItem(TVI_ROOT); }
    bool Expand(HTREEITEM item, UINT code) { return SendMessage(TVM_EXPAND, code, reinterpret_cast<LPARAM>(item)) != 0; }
    bool SelectItem(HTREEITEM item) { return SendMessage(TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item)) != 0; }
    // code is a TVGN_ value. The item matters for relations such as TVGN_CHILD and is null when
    // asking for the root or the selection.
    HTREEITEM GetNextItem(HTREEITEM item, UINT code) const {
        return reinterpret_cast<HTREEITEM>(SendMessage(TVM_GETNEXTITEM, code, reinterpret_cast<LPARAM>(item)));
    }
    HTREEITEM GetSelectedItem() const { return GetNextItem(nullptr, TVGN_CARET); }
    HTREEITEM GetRootItem() const { return GetNextItem(nullptr, TVGN_ROOT); }
    HTREEITEM GetChildItem(HTREEITEM item) const { return GetNextItem(item, TVGN_CHILD); }
    HTREEITEM GetNextSiblingItem(HTREEITEM item) const { return GetNextItem(item, TVGN_NEXT); }
    HTREEITEM GetParentItem(HTREEITEM item) const { return GetNextItem(item, TVGN_PARENT); }
    HTREEITEM HitTest(win::POINT point, UINT* flags = nullptr) const;
    int SetItemHeight(int height) { return static_cast<int>(SendMessage(TVM_SETITEMHEIGHT, static_cast<WPARAM>(height))); }
    bool GetItemRect(HTREEITEM item, win::RECT* rect, bool textOnly) const;
    bool SetItemData(HTREEITEM item, LPARAM data);
    LPARAM GetItemData(HTREEITEM item) const;
    std::string GetItemText(HTREEITEM item) const;
    int GetCount() const { return static_cast<int>(SendMessage(TVM_GETCOUNT)); }
};

// A tool is known by its window and id, so UpdateTipText must get the same tool and id that
// AddTool got.
class ToolTipCtrl : public CommonControl {
public:
    std::string_view GetRuntimeClassName() const override { return "ToolTipCtrl"; }
    // A topmost popup owned by the parent's window.
    bool Create(Wnd* parent, DWORD style = 0);
    // A tool over a whole window (TTF_IDISHWND | TTF_SUBCLASS), or over a rectangle of it.
    bool AddTool(Wnd* tool, const std::string& text, const win::RECT* rect = nullptr, uintptr_t id = 0);
    void UpdateTipText(const std::string& text, Wnd* tool, uintptr_t id = 0);
    // In Win32 this is for tools without TTF_SUBCLASS; AddTool sets that flag in both of its
    // forms, which has the tip watch the tool's messages itself.
    void RelayEvent(win::MSG* msg) { SendMessage(TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(msg)); }
    void Activate(bool active) { SendMessage(TTM_ACTIVATE, active ? 1 : 0); }
    void SetDelayTime(UINT ms) { SendMessage(TTM_SETDELAYTIME, TTDT_AUTOMATIC, static_cast<LPARAM>(ms)); }
    void Pop() { SendMessage(TTM_POP); }
};

// Mixes plain edit messages such as EM_SETSEL and EM_REPLACESEL with the extended ones, which pass
// positions and limits in lParam or a CHARRANGE.
class RichEditCtrl : public CommonControl {
public:
    std::string_view GetRuntimeClassName() const override { return "RichEditCtrl"; }
    bool Create(DWORD style, const win::RECT& rect, Wnd* parent, UINT id) {
        return CreateControl("RichEdit20A", style, rect, parent, id);
    }
    void SetSel(int start, int end) { SendMessage(EM_SETSEL, static_cast<WPARAM>(start), end); }
    void GetSel(int& start, int& end) const;
    // Replaces the selection, or inserts at the caret when it is empty, so a SetSel before it
    // decides where the text lands; wParam 0 asks for no undo.
    void ReplaceSel(const std::string& text) { SendMessage(EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(text.c_str())); }
    // Applies just the members named in format.dwMask to the current selection; call SetSel first
    // to aim it.
    bool SetSelectionCharFormat(const CHARFORMAT& format) {
        return SendMessage(EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&format)) != 0;
    }
    bool SetDefaultCharFormat(const CHARFORMAT& format) {
        return SendMessage(EM_SETCHARFORMAT, SCF_DEFAULT, reinterpret_cast<LPARAM>(&format)) != 0;
    }
    // With system true the control is to use the system's window colour, and `colour` does not
    // count.
    win::COLORREF SetBackgroundColor(bool system, win::COLORREF colour) {
        return static_cast<win::COLORREF>(SendMessage(EM_SETBKGNDCOLOR, system ? 1 : 0, static_cast<LPARAM>(colour)));
    }
    // EM_EXLIMITTEXT takes the limit in lParam, while the plain Edit wrapper sends its limit in
    // wParam.
    void LimitText(long characters) { SendMessage(EM_EXLIMITTEXT, 0, characters); }
    void SetReadOnly(bool readOnly = true) { SendMessage(EM_SETREADONLY, readOnly ? 1 : 0); }
    int GetLineCount() const { return static_cast<int>(SendMessage(EM_GETLINECOUNT)); }
    // The shown line (from 0) that holds the character at `index`.
    int LineFromChar(int index) const { return static_cast<int>(SendMessage(EM_EXLINEFROMCHAR, 0, index)); }
    int GetTextLength() const { return static_cast<int>(SendMessage(WM_GETTEXTLENGTH)); }
    std::string GetText() const;
    void ScrollToEnd() { SendMessage(WM_VSCROLL, SB_BOTTOM); }
    void Copy() { SendMessage(WM_COPY); }
};

}  // namespace ui

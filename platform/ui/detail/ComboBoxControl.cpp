/*
 * Keeps the entries, item data and selection of a combo box and shows them in a separate popup
 * window. The popup stores no entries: it reads count, text and selection from the combo through
 * CB_ messages and sends kPick back when the mouse is released on a row. Mouse, keyboard and kPick
 * choices go through Choose, which tells the parent; CB_SETCURSEL changes the selection without
 * CBN_SELCHANGE. ShowList creates the popup on first use, then only hides and shows it again. With
 * CBS_DROPDOWN a child Edit covers the face and receives the text of the selected entry.
 */
#include <algorithm>
#include <cstring>
#include <strings.h>
#include <vector>

#include "platform/gdi/FontFace.h"
#include "platform/ui/CommonControlConstants.h"
#include "platform/ui/detail/Control.h"
#include "platform/ui/detail/PlainLook.h"

namespace ui::detail {
namespace {

constexpr UINT kPick = WM_USER + 0x300;  // from the popup list: wParam the chosen entry
constexpr int32_t kArrowWidth = 16;
constexpr int32_t kMaxVisibleEntries = 8;
constexpr int32_t kEditId = 1001;

// Row height shared by the popup's hit test, its painting and the height ShowList gives it, so the
// three must keep using the same value. Without a font face a row is 13 + 4 = 17 pixels.
int32_t EntryHeight(const gdi::Font& font) { return (font.Face() ? font.Face()->Height() : 13) + 4; }

// "ComboLBox": the popup list of a combo box (the combo comes as the creation parameter); entries
// come from the combo's messages.
class ComboListControl : public Control {
public:
    using Control::Control;

    LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam) override {
        switch (message) {
            case win::WM_CREATE:
                // The creation parameter is the last argument of CreateWindowEx in ShowList, the
                // combo's own window.
                mCombo = static_cast<HWND>(reinterpret_cast<const win::CREATESTRUCT*>(lParam)->lpCreateParams);
                return 0;
            case win::WM_MOUSEMOVE: {
                const int32_t hot = EntryAt(win::GET_Y_LPARAM(lParam));
                // The capture also delivers moves from outside the list. Those leave the last
                // highlighted row as it is, and a move within the same row costs no repaint.
                if (hot != mHot && Client().Contains({win::GET_X_LPARAM(lParam), win::GET_Y_LPARAM(lParam)})) {
                    mHot = hot;
                    Redraw();
                }
                return 0;
            }
            case win::WM_LBUTTONDOWN:
            case win::WM_LBUTTONUP: {
                const win::POINT point{win::GET_X_LPARAM(lParam), win::GET_Y_LPARAM(lParam)};
                if (!Client().Contains(point)) {
                    // A press anywhere outside reaches the list through its capture and closes it
                    // without choosing.
                    if (message == win::WM_LBUTTONDOWN) win::SendMessage(Owner(), CB_SHOWDROPDOWN, 0, 0);
                    return 0;
                }
                // The choice is made on release. The release of the click that opened the list
                // normally falls on the combo, outside this client, and was dropped above, so the
                // list stays open. EntryAt may give a row past the last entry; Choose rejects it.
                if (message == win::WM_LBUTTONUP) win::SendMessage(Owner(), kPick, static_cast<WPARAM>(EntryAt(point.y)), 0);
                return 0;
            }
            case win::WM_SHOWWINDOW:
                if (wParam) {
                    // Each opening starts with the combo's current selection highlighted, and the
                    // capture is taken so that clicks outside the list are seen.
                    mHot = static_cast<int32_t>(win::SendMessage(Owner(), CB_GETCURSEL, 0, 0));
                    win::SetCapture(Hwnd());
                }
                return 0;
            default: return Control::Handle(message, wParam, lParam);
        }
    }

private:
    HWND Owner() const { return mCombo; }
    // Takes off the one-pixel border before dividing. With rows of 17 pixels, y 1 to 17 gives
    // entry 0 and y 18 gives entry 1; a negative y gives 0.
    int32_t EntryAt(int32_t y) const { return std::max(0, (y - 1) / EntryHeight(Font())); }
    void Paint(gdi::Dc& dc) override {
        const win::RECT client = Client();
        dc.FillSolidRect(client, kWindowColor);
        DrawBorder(dc, client);
        const int32_t height = EntryHeight(Font());
        const auto count = static_cast<int32_t>(win::SendMessage(Owner(), CB_GETCOUNT, 0, 0));
        for (int32_t i = 0; i < count && 1 + i * height < client.bottom; ++i) {
            const win::RECT row{1, 1 + i * height, client.right - 1, 1 + (i + 1) * height};
            if (i == mHot) dc.FillSolidRect(row, kHighlightColor);
            dc.SetTextColor(i == mHot ? kHighlightTextColor : kTextColor);
            const LRESULT length = win::SendMessage(Owner(), CB_GETLBTEXTLEN, static_cast<WPARAM>(i), 0);
            if (length < 0) continue;
            // One byte more than the reported length, because CB_GETLBTEXT also copies the
            // terminating zero.
            std::vector<char> buffer(static_cast<size_t>(length) + 1);
            win::SendMessage(Owner(), CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(buffer.data()));
            dc.DrawText(buffer.data(), row.Offset(3, 0), gdi::DT_LEFT | gdi::DT_VCENTER | gdi::DT_SINGLELINE | gdi::DT_NOPREFIX);
        }
    }

    int32_t mHot = -1;
    HWND mCombo = nullptr;  // the owner is the combo's top-level window
};

// "ComboBox": a list of entries with item data, shown in a popup list; CBS_DROPDOWN adds an edit.
class ComboBoxControl : public Control {
public:
    using Control::Control;

    LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam) override {
        switch (message) {
            case win::WM_CREATE:
                // Shrinks the window before the edit is made, so the edit is created with the
                // height of the face and not of the whole list room.
                KeepFaceHeight();
                if ((Style() & CBS_TYPEMASK) == CBS_DROPDOWN) {
                    const win::RECT client = Client();
                    mEdit = win::CreateWindowEx(0, "Edit", "", win::WS_CHILD | win::WS_VISIBLE | ES_AUTOHSCROLL, 0, 0,
                                                client.right - kArrowWidth, client.bottom, Hwnd(), kEditId, nullptr);
                }
                return 0;
            case win::WM_SIZE:
                KeepFaceHeight();
                if (mEdit) win::MoveWindow(mEdit, 0, 0, std::max(0, Client().right - kArrowWidth), Client().bottom, true);
                return 0;
            case win::WM_DESTROY:
                // The list is a popup owned by the top-level window, so it would outlive the combo
                // if it were not destroyed here.
                if (mList) win::DestroyWindow(mList);
                mList = nullptr;
                return 0;
            case WM_SETFONT:
                // The edit gets the same font message, then the base class stores its own copy of
                // the font.
                if (mEdit) win::SendMessage(mEdit, WM_SETFONT, wParam, lParam);
                return Control::Handle(message, wParam, lParam);
            case win::WM_COMMAND:
                if (win::LOWORD(wParam) == kEditId && win::HIWORD(wParam) == EN_CHANGE) Notify(CBN_EDITCHANGE);
                return 0;
            case CB_ADDSTRING: return Insert(static_cast<int32_t>(mEntries.size()), lParam);
            case CB_INSERTSTRING:
                // An index of -1 appends. WPARAM is unsigned, so the sign shows only after the
                // cast to intptr_t.
                return Insert(static_cast<intptr_t>(wParam) < 0 ? static_cast<int32_t>(mEntries.size()) : static_cast<int32_t>(wParam),
                              lParam);
            case CB_DELETESTRING: {
                if (!Valid(wParam)) return CB_ERR;
                mEntries.erase(mEntries.begin() + static_cast<std::ptrdiff_t>(wParam));
                // Keeps the selection on the same entry. With entry 3 selected, deleting entry 1
                // makes it 2, and deleting entry 3 itself leaves nothing selected. No
                // CBN_SELCHANGE is sent.
                if (mSel == static_cast<int32_t>(wParam)) mSel = -1;
                else if (mSel > static_cast<int32_t>(wParam)) --mSel;
                Redraw();
                return static_cast<LRESULT>(mEntries.size());
            }
            case CB_RESETCONTENT:
                mEntries.clear();
                // Must be cleared before ShowSelection, which would otherwise index into the
                // emptied vector.
                mSel = -1;
                ShowSelection();
                return 0;
            case CB_GETCOUNT: return static_cast<LRESULT>(mEntries.size());
            case CB_GETCURSEL: return mSel;
            case CB_SETCURSEL:
                mSel = Valid(wParam) ? static_cast<int32_t>(wParam) : -1;
                ShowSelection();
                return mSel < 0 ? CB_ERR : mSel;
            case CB_GETLBTEXTLEN: return Valid(wParam) ? static_cast<LRESULT>(mEntries[wParam].text.size()) : CB_ERR;
            case CB_GETLBTEXT: {
                if (!Valid(wParam) || !lParam) return CB_ERR;
                const std::string& text = mEntries[wParam].text;
                // The caller's buffer must hold the length from CB_GETLBTEXTLEN plus one byte; no
                // size is passed that could be checked.
                std::memcpy(reinterpret_cast<char*>(lParam), text.c_str(), text.size() + 1);
                return static_cast<LRESULT>(text.size());
            }
            case CB_GETITEMDATA: return Valid(wParam) ? mEntries[wParam].data : CB_ERR;
            case CB_SETITEMDATA:
                if (!Valid(wParam)) return CB_ERR;
                mEntries[wParam].data = lParam;
                return 0;
            case CB_FINDSTRINGEXACT: return FindExact(static_cast<int32_t>(wParam), lParam);
            case CB_SHOWDROPDOWN: ShowList(wParam != 0); return 1;
            case CB_GETDROPPEDSTATE: return mList && win::IsWindowVisible(mList) ? 1 : 0;
            case kPick:
                // Closing first means the parent gets CBN_CLOSEUP before CBN_SELCHANGE.
                ShowList(false);
                Choose(static_cast<int32_t>(wParam));
                return 0;
            case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
            case win::WM_LBUTTONDOWN:
                win::SetFocus(mEdit ? mEdit : Hwnd());
                ShowList(!win::SendMessage(Hwnd(), CB_GETDROPPEDSTATE, 0, 0));
                return 0;
            case win::WM_KEYDOWN: Key(static_cast<UINT>(wParam)); return 0;
            case win::WM_SETFOCUS:
            case win::WM_KILLFOCUS:
                Notify(message == win::WM_SETFOCUS ? CBN_SETFOCUS : CBN_KILLFOCUS);
                Redraw();
                return 0;
            default: return Control::Handle(message, wParam, lParam);
        }
    }

private:
    struct Entry {
        std::string text;
        LPARAM data = 0;
    };

    // A WPARAM made from -1 is a huge unsigned number, so this one comparison rejects negative
    // indexes too.
    bool Valid(WPARAM index) const { return index < mEntries.size(); }

    // A drop-down combo shows its face only: a taller height given to it is the room of its list,
    // which opens as a popup below it.
    void KeepFaceHeight() {
        if ((Style() & CBS_TYPEMASK) == CBS_SIMPLE) return;
        const int32_t face = EntryHeight(Font()) + 6;
        const win::RECT client = Client();
        // Also ends the recursion: the resize below can bring another WM_SIZE, which finds the
        // face height already reached.
        if (client.Height() <= face) return;
        win::SetWindowPos(Hwnd(), nullptr, 0, 0, client.Width(), face,
                          win::SWP_NOMOVE | win::SWP_NOZORDER | win::SWP_NOACTIVATE);
    }

    LRESULT Insert(int32_t index, LPARAM text) {
        // An index equal to the size is allowed and appends; a larger one is refused.
        if (index > static_cast<int32_t>(mEntries.size())) return CB_ERR;
        mEntries.insert(mEntries.begin() + index, Entry{text ? reinterpret_cast<const char*>(text) : "", 0});
        // An entry put at or before the selected one pushes it down. With entry 2 selected,
        // inserting at 2 makes the selection 3, still the same entry.
        if (mSel >= index) ++mSel;
        Redraw();
        return index;
    }

    LRESULT FindExact(int32_t after, LPARAM text) const {
        if (!text || mEntries.empty()) return CB_ERR;
        const auto count = static_cast<int32_t>(mEntries.size());
        // The search starts after the given entry and wraps around, so that entry is looked at
        // last. With 3 entries and after = 1 the order is 2, 0, 1. With after = 2 the start is 3,
        // which the remainder below turns into 0. Case is ignored.
        const int32_t start = after < 0 || after >= count ? 0 : after + 1;
        for (int32_t n = 0; n < count; ++n) {
            const int32_t i = (start + n) % count;
            if (strcasecmp(mEntries[static_cast<size_t>(i)].text.c_str(), reinterpret_cast<const char*>(text)) == 0) return i;
        }
        return CB_ERR;
    }

    void ShowSelection() {
        // The edit answers this with its own EN_CHANGE, which the WM_COMMAND case passes on as
        // CBN_EDITCHANGE.
        if (mEdit) win::SetWindowText(mEdit, mSel >= 0 ? mEntries[static_cast<size_t>(mSel)].text : "");
        Redraw();
    }

    void Choose(int32_t index) {
        // Callers rely on this check and pass unchecked indexes: Down on the last entry gives the
        // size, End on an empty combo gives -1. Choosing the selected entry again sends no
        // notification.
        if (index < 0 || index >= static_cast<int32_t>(mEntries.size()) || index == mSel) return;
        mSel = index;
        ShowSelection();
        Notify(CBN_SELCHANGE);
    }

    void ShowList(bool show) {
        const bool shown = mList && win::IsWindowVisible(mList);
        // Repeated requests for the same state stop here, so CBN_DROPDOWN and CBN_CLOSEUP are not
        // sent twice in a row for one change.
        if (show == shown) return;
        if (!show) {
            if (win::GetCapture() == mList) win::ReleaseCapture();
            win::ShowWindow(mList, win::SW_HIDE);
            Notify(CBN_CLOSEUP);
            return;
        }
        // Sent before the height is worked out, so entries the parent adds while handling it are
        // counted.
        Notify(CBN_DROPDOWN);
        win::RECT rect;
        win::GetWindowRect(Hwnd(), &rect);
        // An empty combo still opens one blank row, and 20 entries open 8. With rows of 17 pixels
        // that is 8 * 17 + 2 = 138 pixels, the 2 being the borders.
        const int32_t visible = std::clamp(static_cast<int32_t>(mEntries.size()), 1, kMaxVisibleEntries);
        const int32_t height = visible * EntryHeight(Font()) + 2;
        if (!mList)
            mList = win::CreateWindowEx(win::WS_EX_TOPMOST | win::WS_EX_TOOLWINDOW | win::WS_EX_NOACTIVATE, "ComboLBox", "",
                                        win::WS_POPUP, rect.left, rect.bottom, rect.Width(), height, Hwnd(), 0, Hwnd());
        if (!mList) return;
        win::SendMessage(mList, WM_SETFONT, reinterpret_cast<WPARAM>(&Font()), 0);
        // Placed anew at each opening, since the combo may have moved or its entry count changed
        // since the window was made.
        win::SetWindowPos(mList, win::HWND_TOPMOST, rect.left, rect.bottom, rect.Width(), height, win::SWP_NOACTIVATE);
        // Shown without activation, so the focus stays with the combo or its edit and keys keep
        // going there.
        win::ShowWindow(mList, win::SW_SHOWNA);
    }

    void Key(UINT key) {
        const bool dropped = mList && win::IsWindowVisible(mList);
        switch (key) {
            // With nothing selected, Up chooses the first entry.
            case win::VK_UP: Choose(mSel <= 0 ? 0 : mSel - 1); break;
            case win::VK_DOWN:
                if (win::GetKeyState(win::VK_MENU) < 0) ShowList(!dropped);
                else Choose(mSel + 1);
                break;
            case win::VK_HOME: Choose(0); break;
            case win::VK_END: Choose(static_cast<int32_t>(mEntries.size()) - 1); break;
            case win::VK_F1 + 3: ShowList(!dropped); break;  // F4
            case win::VK_RETURN:
            case win::VK_ESCAPE: ShowList(false); break;
            default: break;
        }
    }

    void Paint(gdi::Dc& dc) override {
        const win::RECT client = Client();
        dc.SetTextColor(Enabled() ? kTextColor : kGrayTextColor);
        // The text colour is set before this call because the parent receives the dc here and may
        // choose another colour.
        PaintBackground(dc, WM_CTLCOLOREDIT, Enabled() ? kWindowColor : kFaceColor);
        DrawBorder(dc, client);
        const win::RECT arrow{client.right - kArrowWidth, client.top, client.right, client.bottom};
        dc.FillSolidRect(arrow.left, arrow.top + 1, arrow.Width() - 1, arrow.Height() - 2, kFaceColor);
        const int32_t cx = arrow.left + arrow.Width() / 2;
        const int32_t cy = arrow.top + arrow.Height() / 2 - 1;
        // Draws the arrow as four rows, 7, 5, 3 and 1 pixels wide, each starting one pixel further
        // right.
        for (int32_t i = 0; i < 4; ++i) dc.FillSolidRect(cx - 3 + i, cy + i, 7 - 2 * i, 1, kTextColor);
        // With an edit, the child window shows the text itself.
        if (mEdit || mSel < 0) return;
        const win::RECT text{client.left + 3, client.top, arrow.left, client.bottom};
        if (Focused()) dc.FillSolidRect(text.left - 1, text.top + 2, text.Width(), text.Height() - 4, kHighlightColor);
        if (Focused()) dc.SetTextColor(kHighlightTextColor);
        dc.DrawText(mEntries[static_cast<size_t>(mSel)].text, text, gdi::DT_LEFT | gdi::DT_VCENTER | gdi::DT_SINGLELINE | gdi::DT_NOPREFIX);
    }

    std::vector<Entry> mEntries;
    // Either -1 for no selection or a valid index into mEntries; code that removes or inserts
    // entries has to keep it so.
    int32_t mSel = -1;
    HWND mEdit = nullptr;
    HWND mList = nullptr;
};

}  // namespace

// Both classes are needed: ShowList creates its popup by the name "ComboLBox".
void RegisterComboBoxClasses() {
    RegisterControlClass("ComboBox", &ControlProc<ComboBoxControl>, 0, win::IDC_ARROW);
    RegisterControlClass("ComboLBox", &ControlProc<ComboListControl>, 0, win::IDC_ARROW);
}

}  // namespace ui::detail

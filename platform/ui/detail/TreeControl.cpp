/*
 * Keeps a tree of items and shows it as a scrolled list of rows. The tree owns the items, and an
 * item's address is its handle; handles from outside are checked against the set of live items
 * before use. Structural changes only mark the row list stale, and Rows rebuilds it when something
 * next asks for it, which painting, hit tests, keys and scrolling all do. Expansion and selection
 * ask the parent first and inform it afterwards. Painting lets the parent take part through custom
 * draw, with one structure carrying the colours both ways.
 */
#include <algorithm>
#include <cstring>
#include <memory>
#include <unordered_set>
#include <utility>
#include <vector>

#include "platform/gdi/FontFace.h"
#include "platform/skin/SkinnedControls.h"
#include "platform/ui/CommonControlConstants.h"
#include "platform/ui/detail/Control.h"
#include "platform/ui/detail/PlainLook.h"

namespace ui {

// A node owns its children through pointers, so its address stays the same while the vectors
// around it grow or shift. That is what lets the address serve as the HTREEITEM. The parent
// pointer does not own and is null for a root item.
struct TreeItem {
    std::string text;
    LPARAM data = 0;
    int32_t children = 0;  // TVIF_CHILDREN: 1 shows a button before the first child arrives
    bool expanded = false;
    TreeItem* parent = nullptr;
    std::vector<std::unique_ptr<TreeItem>> kids;
};

namespace detail {
namespace {

constexpr int32_t kIndent = 16;
// Odd, so that the one-pixel strokes of the plus sign have an exact middle.
constexpr int32_t kButtonBox = 9;

// "SysTreeView32": items with children, expansion, a caret selection, custom draw and a vertical
// scroll bar inside the client area.
class TreeControl : public Control {
public:
    using Control::Control;

    LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam) override {
        switch (message) {
            case TVM_INSERTITEM: return reinterpret_cast<LRESULT>(Insert(*reinterpret_cast<const TVINSERTSTRUCT*>(lParam)));
            case TVM_DELETEITEM: return Delete(reinterpret_cast<HTREEITEM>(lParam)) ? 1 : 0;
            case TVM_EXPAND: return Expand(Item(lParam), wParam, TVC_UNKNOWN) ? 1 : 0;
            case TVM_SELECTITEM:
                if (wParam != TVGN_CARET) return 0;
                // Only a zero handle clears the selection. An unknown one also becomes null, but
                // arrives without the clear flag and fails.
                return Select(lParam ? Item(lParam) : nullptr, TVC_UNKNOWN, lParam == 0) ? 1 : 0;
            case TVM_GETNEXTITEM: return reinterpret_cast<LRESULT>(Next(wParam, Item(lParam)));
            case TVM_HITTEST: {
                auto* info = reinterpret_cast<TVHITTESTINFO*>(lParam);
                info->hItem = HitTest(info->pt, &info->flags);
                return reinterpret_cast<LRESULT>(info->hItem);
            }
            case TVM_SETITEMHEIGHT: {
                const int32_t old = RowHeight();
                // Zero or a negative height returns to the height derived from the font. The
                // answer is the height in use before.
                mItemHeight = static_cast<intptr_t>(wParam) < 0 ? 0 : static_cast<int32_t>(wParam);
                Redraw();
                return old;
            }
            case TVM_GETITEMHEIGHT: return RowHeight();
            case TVM_GETITEMRECT: {
                HTREEITEM item = nullptr;
                // The caller puts the item handle into the first bytes of the rectangle that
                // receives the answer, so it must be read before anything is written there.
                std::memcpy(&item, reinterpret_cast<void*>(lParam), sizeof(item));
                win::RECT rect;
                if (!Valid(item) || !RectOf(item, wParam != 0, &rect)) return 0;
                *reinterpret_cast<win::RECT*>(lParam) = rect;
                return 1;
            }
            // Counts items in collapsed branches too.
            case TVM_GETCOUNT: return static_cast<LRESULT>(mLive.size());
            case TVM_GETITEM: return GetItem(reinterpret_cast<TVITEM*>(lParam)) ? 1 : 0;
            case TVM_SETITEM: return SetItem(*reinterpret_cast<const TVITEM*>(lParam)) ? 1 : 0;
            case TVM_ENSUREVISIBLE: return EnsureVisible(Item(lParam)) ? 1 : 0;
            case TVM_SETBKCOLOR: return static_cast<LRESULT>(std::exchange(mBack, static_cast<gdi::ColorRef>(lParam)));
            case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
            case win::WM_LBUTTONDOWN:
            case win::WM_LBUTTONDBLCLK: Press(message == win::WM_LBUTTONDBLCLK, lParam); return 0;
            case win::WM_MOUSEMOVE: {
                TrackLeave();
                UINT flags = 0;
                HTREEITEM hot = HitTest({win::GET_X_LPARAM(lParam), win::GET_Y_LPARAM(lParam)}, &flags);
                // Redraws only when the item under the mouse changes, not on each move.
                if (hot != mHot) {
                    mHot = hot;
                    Redraw();
                }
                return 0;
            }
            case win::WM_MOUSELEAVE: mHot = nullptr; break;
            case win::WM_MOUSEWHEEL:
                // Three rows per notch, multiplied before dividing so that part of a notch still
                // counts: a delta of 120 scrolls -3 rows, a delta of 60 gives -180 / 120 = -1.
                Scroll(-3 * static_cast<int16_t>(win::HIWORD(wParam)) / win::WHEEL_DELTA);
                return 1;
            case WM_VSCROLL:
                Scroll(win::LOWORD(wParam) == SB_LINEUP ? -1 : win::LOWORD(wParam) == SB_LINEDOWN ? 1
                       : win::LOWORD(wParam) == SB_PAGEUP ? -PageRows() : PageRows());
                return 0;
            case win::WM_KEYDOWN: Key(static_cast<UINT>(wParam)); return 0;
            case win::WM_SETFOCUS:
            case win::WM_KILLFOCUS: Redraw(); return 0;
            default: break;
        }
        return Control::Handle(message, wParam, lParam);
    }

private:
    // One line of the flattened tree: an item whose ancestors are all expanded, with its depth
    // counted from 0.
    struct Row {
        TreeItem* item;
        int32_t level;
    };

    // Compares the address only, so a handle to a deleted item can be tested without reading freed
    // memory.
    bool Valid(HTREEITEM item) const { return item && mLive.count(item); }
    TreeItem* Item(LPARAM l) const {
        auto* item = reinterpret_cast<TreeItem*>(l);
        return Valid(item) ? item : nullptr;
    }
    // Without a set height it is the font's height plus 3, or 16 when there is no font face.
    int32_t RowHeight() const {
        return mItemHeight > 0 ? mItemHeight : (Font().Face() ? Font().Face()->Height() : 13) + 3;
    }
    std::vector<std::unique_ptr<TreeItem>>& KidsOf(TreeItem* parent) { return parent ? parent->kids : mRoots; }
    // True for an item that merely announces children, so a parent can show the button and add
    // them when it is expanded.
    bool HasButton(const TreeItem& item) const { return !item.kids.empty() || item.children > 0; }

    // A null parent or TVI_ROOT inserts at the top level; a parent handle that is not live is
    // refused, and null is returned.
    HTREEITEM Insert(const TVINSERTSTRUCT& insert) {
        TreeItem* parent = insert.hParent == TVI_ROOT || !insert.hParent ? nullptr : Item(reinterpret_cast<LPARAM>(insert.hParent));
        if (insert.hParent && insert.hParent != TVI_ROOT && !parent) return nullptr;
        auto item = std::make_unique<TreeItem>();
        item->parent = parent;
        if (insert.item.mask & TVIF_TEXT && insert.item.pszText) item->text = insert.item.pszText;
        if (insert.item.mask & TVIF_PARAM) item->data = insert.item.lParam;
        if (insert.item.mask & TVIF_CHILDREN) item->children = insert.item.cChildren;
        // The state counts only where stateMask also has the bit.
        if (insert.item.mask & TVIF_STATE) item->expanded = (insert.item.state & insert.item.stateMask & TVIS_EXPANDED) != 0;
        auto& kids = KidsOf(parent);
        // The end is the default place. It also serves when hInsertAfter is not found among these
        // siblings, since find_if then returns the end.
        auto at = kids.end();
        if (insert.hInsertAfter == TVI_FIRST) {
            at = kids.begin();
        } else if (insert.hInsertAfter != TVI_LAST && insert.hInsertAfter) {
            at = std::find_if(kids.begin(), kids.end(), [&](const auto& k) { return k.get() == insert.hInsertAfter; });
            if (at != kids.end()) ++at;
        }
        // Taken before the move below, which leaves the unique_ptr empty.
        TreeItem* raw = item.get();
        mLive.insert(raw);
        kids.insert(at, std::move(item));
        Changed();
        return raw;
    }

    // Removes an item and all its descendants from the live set and clears the selection and hover
    // if they point to one of them. It must run before the items are freed, because it walks them.
    void Forget(TreeItem* item) {
        for (auto& kid : item->kids) Forget(kid.get());
        mLive.erase(item);
        if (mSelected == item) mSelected = nullptr;
        if (mHot == item) mHot = nullptr;
    }

    bool Delete(HTREEITEM handle) {
        if (handle == TVI_ROOT || !handle) {
            for (auto& root : mRoots) Forget(root.get());
            mRoots.clear();
            Changed();
            return true;
        }
        TreeItem* item = Item(reinterpret_cast<LPARAM>(handle));
        if (!item) return false;
        // Remembered to find out whether Forget cleared the selection, which happens when the
        // selected item is the deleted one or lies below it.
        const bool hadSelection = mSelected != nullptr;
        Forget(item);
        // The list is looked up through the item's parent before the erase, which frees the item.
        auto& kids = KidsOf(item->parent);
        kids.erase(std::find_if(kids.begin(), kids.end(), [&](const auto& k) { return k.get() == item; }));
        // The former selection has been freed, so the parent gets null for both items.
        if (hadSelection && !mSelected) SendSelChanged(nullptr, nullptr, TVC_UNKNOWN);
        Changed();
        return true;
    }

    // Only marks the rows stale, so a run of inserts costs one rebuild at the next use instead of
    // one each.
    void Changed() {
        mRowsValid = false;
        Redraw();
    }

    // Flattens the expanded part of the tree, depth first. For A with children B and C, followed
    // by D, an expanded A gives A, B, C, D at levels 0, 1, 1, 0; a collapsed one gives A and D.
    const std::vector<Row>& Rows() {
        if (mRowsValid) return mRows;
        mRows.clear();
        // A lambda cannot call itself by name, so it receives itself as its first argument.
        auto walk = [&](auto& self, const std::vector<std::unique_ptr<TreeItem>>& kids, int32_t level) -> void {
            for (const auto& kid : kids) {
                mRows.push_back({kid.get(), level});
                if (kid->expanded) self(self, kid->kids, level + 1);
            }
        };
        walk(walk, mRoots, 0);
        mRowsValid = true;
        // Keeps the scroll position inside a list that may have shrunk, with the last page filled.
        // For 20 rows and 8 to a page the first row is at most 12.
        mFirst = std::clamp(mFirst, 0, std::max(0, static_cast<int32_t>(mRows.size()) - PageRows()));
        return mRows;
    }
    // Gives -1 for an item inside a collapsed branch, and for null.
    int32_t RowOf(const TreeItem* item) {
        const auto& rows = Rows();
        for (size_t i = 0; i < rows.size(); ++i)
            if (rows[i].item == item) return static_cast<int32_t>(i);
        return -1;
    }
    // Counts whole rows, at least one: a height of 100 with rows of 16 gives 6.
    int32_t PageRows() const { return std::max(1, Client().Height() / RowHeight()); }
    bool ShowsScrollBar() {
        return !(Style() & TVS_NOSCROLL) && static_cast<int32_t>(Rows().size()) > PageRows();
    }
    int32_t RowsRight() { return Client().right - (ShowsScrollBar() ? kScrollBarWidth : 0); }
    // TVS_LINESATROOT moves everything one step right: level 2 starts at 48 instead of 32. Without
    // it root items start at 0 and have no room for a button.
    int32_t LevelIndent(int32_t level) const {
        return (level + ((Style() & TVS_LINESATROOT) ? 1 : 0)) * kIndent;
    }

    // Fails for an item that has no row. The rectangle is relative to the scroll position, so it
    // may lie above or below the client area. The label starts 2 pixels after the indent and is 4
    // wider than the text.
    bool RectOf(TreeItem* item, bool textOnly, win::RECT* rect) {
        const int32_t row = RowOf(item);
        if (row < 0) return false;
        const int32_t top = (row - mFirst) * RowHeight();
        *rect = {0, top, RowsRight(), top + RowHeight()};
        if (textOnly) {
            gdi::Dc measure(gdi::Bitmap::Create(1, 1, true));
            measure.SelectFont(Font());
            rect->left = LevelIndent(Rows()[static_cast<size_t>(row)].level) + 2;
            rect->right = rect->left + measure.GetTextExtent(item->text).cx + 4;
        }
        return true;
    }

    HTREEITEM HitTest(win::POINT point, UINT* flags) {
        const win::RECT client = Client();
        if (!client.Contains(point)) {
            *flags = point.y >= client.bottom ? TVHT_BELOW : TVHT_NOWHERE;
            return nullptr;
        }
        const int32_t row = mFirst + point.y / RowHeight();
        const auto& rows = Rows();
        if (row >= static_cast<int32_t>(rows.size()) || point.x >= RowsRight()) {
            *flags = TVHT_NOWHERE;
            return nullptr;
        }
        const Row& hit = rows[static_cast<size_t>(row)];
        const int32_t indent = LevelIndent(hit.level);
        win::RECT label;
        RectOf(hit.item, true, &label);
        // The button answers over the whole indent step before the item, not just over its drawn
        // box. At an indent of 32 that is x from 16 to 31.
        if (point.x < indent) *flags = point.x >= indent - kIndent && HasButton(*hit.item) && (Style() & TVS_HASBUTTONS)
                                           ? TVHT_ONITEMBUTTON
                                           : TVHT_ONITEMINDENT;
        else if (point.x < label.right) *flags = TVHT_ONITEMLABEL;
        else *flags = TVHT_ONITEMRIGHT;
        return hit.item;
    }

    // Returns the parent's answer. The callers that ask before a change treat a nonzero answer as
    // a refusal.
    LRESULT NotifyTree(UINT code, UINT action, TreeItem* oldItem, TreeItem* newItem) {
        NMTREEVIEW info;
        info.action = action;
        info.itemOld.hItem = oldItem;
        info.itemOld.lParam = oldItem ? oldItem->data : 0;
        info.itemOld.mask = TVIF_HANDLE | TVIF_PARAM;
        info.itemNew.hItem = newItem;
        info.itemNew.lParam = newItem ? newItem->data : 0;
        info.itemNew.mask = TVIF_HANDLE | TVIF_PARAM | TVIF_STATE;
        info.itemNew.state = newItem && newItem->expanded ? TVIS_EXPANDED : 0;
        win::GetCursorPos(&info.ptDrag);
        return NotifyParent(info.hdr, code);
    }
    void SendSelChanged(TreeItem* oldItem, TreeItem* newItem, UINT action) {
        NotifyTree(TVN_SELCHANGED, action, oldItem, newItem);
    }

    // A request for the state the item already has succeeds without any notification. A value
    // other than TVE_TOGGLE and TVE_EXPAND collapses.
    bool Expand(TreeItem* item, WPARAM how, UINT) {
        if (!item) return false;
        const bool expand = how == TVE_TOGGLE ? !item->expanded : how == TVE_EXPAND;
        if (expand == item->expanded) return true;
        const UINT action = expand ? static_cast<UINT>(TVE_EXPAND) : static_cast<UINT>(TVE_COLLAPSE);
        // Sent before the state changes, so the parent can refuse, or add the children while
        // handling it.
        if (NotifyTree(TVN_ITEMEXPANDING, action, nullptr, item)) return false;
        item->expanded = expand;
        if (!expand && mSelected) {
            // Collapsing would hide a selection further down the branch, so the selection moves up
            // to the collapsed item. The parent is asked about that move like any other.
            for (TreeItem* p = mSelected->parent; p; p = p->parent)
                if (p == item) {
                    Select(item, TVC_UNKNOWN, false);
                    break;
                }
        }
        Changed();
        NotifyTree(TVN_ITEMEXPANDED, action, nullptr, item);
        return true;
    }

    // Null is accepted only with the clear flag. Selecting the current item again succeeds
    // silently; a refusal by the parent leaves the old selection in place.
    bool Select(TreeItem* item, UINT action, bool clear) {
        if (!item && !clear) return false;
        if (item == mSelected) return true;
        if (NotifyTree(TVN_SELCHANGING, action, mSelected, item)) return false;
        TreeItem* old = mSelected;
        mSelected = item;
        if (item) EnsureVisible(item);
        Redraw();
        SendSelChanged(old, item, action);
        return true;
    }

    // Opens collapsed ancestors without sending expansion notifications, because an item has a row
    // only when all of them are open.
    bool EnsureVisible(TreeItem* item) {
        if (!item) return false;
        for (TreeItem* p = item->parent; p; p = p->parent)
            if (!p->expanded) {
                p->expanded = true;
                mRowsValid = false;
            }
        const int32_t row = RowOf(item);
        // Scrolls by the least amount needed. With 6 rows to a page and the first row at 0, row 9
        // gives 9 - 6 + 1 = 4, which puts it last on the page.
        if (row < mFirst) mFirst = row;
        else if (row >= mFirst + PageRows()) mFirst = row - PageRows() + 1;
        Redraw();
        return true;
    }

    HTREEITEM Next(WPARAM flag, TreeItem* item) {
        // Finds the item in its parent's list and steps from there; null past either end.
        auto siblingOf = [&](TreeItem* of, int32_t step) -> TreeItem* {
            if (!of) return nullptr;
            auto& kids = KidsOf(of->parent);
            auto at = std::find_if(kids.begin(), kids.end(), [&](const auto& k) { return k.get() == of; });
            const auto index = (at - kids.begin()) + step;
            return index < 0 || index >= static_cast<std::ptrdiff_t>(kids.size()) ? nullptr : kids[static_cast<size_t>(index)].get();
        };
        // Steps through the rows, so the neighbour may belong to another parent. A null item gives
        // null.
        auto rowStep = [&](TreeItem* of, int32_t step) -> TreeItem* {
            const int32_t row = RowOf(of) + step;
            return of && row >= 0 && row < static_cast<int32_t>(Rows().size()) ? Rows()[static_cast<size_t>(row)].item : nullptr;
        };
        switch (flag) {
            case TVGN_ROOT: return mRoots.empty() ? nullptr : mRoots.front().get();
            case TVGN_NEXT: return siblingOf(item, 1);
            case TVGN_PREVIOUS: return siblingOf(item, -1);
            case TVGN_PARENT: return item ? item->parent : nullptr;
            case TVGN_CHILD: {
                auto& kids = item ? item->kids : mRoots;
                return kids.empty() ? nullptr : kids.front().get();
            }
            case TVGN_FIRSTVISIBLE: return mFirst < static_cast<int32_t>(Rows().size()) ? Rows()[static_cast<size_t>(mFirst)].item : nullptr;
            case TVGN_NEXTVISIBLE: return rowStep(item, 1);
            case TVGN_PREVIOUSVISIBLE: return rowStep(item, -1);
            case TVGN_CARET: return mSelected;
            default: return nullptr;
        }
    }

    bool GetItem(TVITEM* info) {
        TreeItem* item = Item(reinterpret_cast<LPARAM>(info->hItem));
        if (!item) return false;
        if (info->mask & TVIF_PARAM) info->lParam = item->data;
        // Reports whether a button is due, so an item with real children answers 1 even if its
        // stored count is 0.
        if (info->mask & TVIF_CHILDREN) info->cChildren = HasButton(*item) ? 1 : 0;
        if (info->mask & TVIF_STATE)
            info->state = (item->expanded ? TVIS_EXPANDED : 0) | (item == mSelected ? TVIS_SELECTED : 0);
        if ((info->mask & TVIF_TEXT) && info->pszText && info->cchTextMax > 0) {
            // Leaves room for the terminator: with cchTextMax 5, "folder" comes back as "fold".
            const size_t count = std::min(item->text.size(), static_cast<size_t>(info->cchTextMax - 1));
            auto* buffer = const_cast<char*>(info->pszText);
            std::memcpy(buffer, item->text.data(), count);
            buffer[count] = '\0';
        }
        return true;
    }

    bool SetItem(const TVITEM& info) {
        TreeItem* item = Item(reinterpret_cast<LPARAM>(info.hItem));
        if (!item) return false;
        if (info.mask & TVIF_PARAM) item->data = info.lParam;
        if ((info.mask & TVIF_TEXT) && info.pszText) item->text = info.pszText;
        if (info.mask & TVIF_CHILDREN) item->children = info.cChildren;
        Changed();
        return true;
    }

    void Press(bool doubleClick, LPARAM lParam) {
        win::SetFocus(Hwnd());
        const win::POINT point{win::GET_X_LPARAM(lParam), win::GET_Y_LPARAM(lParam)};
        // The scroll bar lies inside the client area, so its strip is handled before the hit test,
        // which reports nothing there.
        if (ShowsScrollBar() && point.x >= RowsRight()) {
            const win::RECT bar{RowsRight(), 0, Client().right, Client().bottom};
            mFirst = ScrollBarClick(bar, static_cast<int32_t>(Rows().size()), PageRows(), mFirst, point.y);
            Redraw();
            return;
        }
        UINT flags = 0;
        TreeItem* item = HitTest(point, &flags);
        NMHDR header;
        // The button toggles the branch without touching the selection. A click on the label
        // selects, and with TVS_FULLROWSELECT the rest of the row does too.
        if (item && flags == TVHT_ONITEMBUTTON) {
            Expand(item, TVE_TOGGLE, TVC_BYMOUSE);
        } else if (item && ((flags & TVHT_ONITEM) || (Style() & TVS_FULLROWSELECT))) {
            Select(item, TVC_BYMOUSE, false);
            if (doubleClick) Expand(item, TVE_TOGGLE, TVC_BYMOUSE);
        }
        NotifyParent(header, doubleClick ? NM_DBLCLK : NM_CLICK);
    }

    void Key(UINT key) {
        const auto& rows = Rows();
        if (rows.empty()) return;
        // With no selection the row is -1, so Down reaches row 0, and Up gives -2, which is
        // clamped to 0.
        const int32_t row = mSelected ? RowOf(mSelected) : -1;
        auto selectRow = [&](int32_t r) {
            r = std::clamp(r, 0, static_cast<int32_t>(Rows().size()) - 1);
            Select(Rows()[static_cast<size_t>(r)].item, TVC_BYKEYBOARD, false);
        };
        switch (key) {
            case win::VK_UP: selectRow(row - 1); break;
            case win::VK_DOWN: selectRow(row + 1); break;
            case win::VK_HOME: selectRow(0); break;
            case win::VK_END: selectRow(static_cast<int32_t>(rows.size()) - 1); break;
            case win::VK_PRIOR: selectRow(row - PageRows()); break;
            case win::VK_NEXT: selectRow(row + PageRows()); break;
            case win::VK_LEFT:
                // Left closes an open item first and moves to its parent only once it is closed;
                // Right opens first and then enters the first child.
                if (mSelected && mSelected->expanded) Expand(mSelected, TVE_COLLAPSE, TVC_BYKEYBOARD);
                else if (mSelected && mSelected->parent) Select(mSelected->parent, TVC_BYKEYBOARD, false);
                break;
            case win::VK_RIGHT:
                if (mSelected && !mSelected->expanded) Expand(mSelected, TVE_EXPAND, TVC_BYKEYBOARD);
                else if (mSelected && !mSelected->kids.empty()) Select(mSelected->kids.front().get(), TVC_BYKEYBOARD, false);
                break;
            default: break;
        }
    }

    void Scroll(int32_t rows) {
        mFirst = std::clamp(mFirst + rows, 0, std::max(0, static_cast<int32_t>(Rows().size()) - PageRows()));
        Redraw();
    }

    // Fills in one drawing stage and sends it. The colours are not reset here, so what the parent
    // writes into the structure is still there for the caller.
    LRESULT CustomDraw(gdi::Dc& dc, DWORD stage, const win::RECT& rect, TreeItem* item, int32_t level, UINT state,
                       NMTVCUSTOMDRAW& draw) {
        draw.nmcd.dwDrawStage = stage;
        draw.nmcd.hdc = &dc;
        draw.nmcd.rc = rect;
        draw.nmcd.dwItemSpec = reinterpret_cast<uintptr_t>(item);
        draw.nmcd.uItemState = state;
        draw.nmcd.lItemlParam = item ? item->data : 0;
        draw.iLevel = level;
        return NotifyParent(draw.nmcd.hdr, NM_CUSTOMDRAW);
    }

    void Paint(gdi::Dc& dc) override {
        const win::RECT client = Client();
        const bool skinned = skin::HasControlSkin(Hwnd(), skin::kTreeCut);
        if (skinned) skin::DrawControlPart(Hwnd(), skin::kTreeCut, 0, dc, client);
        else dc.FillSolidRect(client, mBack);
        NMTVCUSTOMDRAW draw;
        const LRESULT answer = CustomDraw(dc, CDDS_PREPAINT, client, nullptr, 0, 0, draw);
        // The parent has drawn everything itself; the rows, the scroll bar and the later stages
        // are skipped.
        if (answer & CDRF_SKIPDEFAULT) return;
        const auto& rows = Rows();
        const int32_t height = RowHeight();
        const int32_t right = RowsRight();
        const bool showSelection = Focused() || (Style() & TVS_SHOWSELALWAYS);
        for (int32_t r = mFirst; r < static_cast<int32_t>(rows.size()); ++r) {
            const int32_t top = (r - mFirst) * height;
            // Ends at the first row wholly below the window. A partly visible last row is still
            // drawn, though PageRows does not count it.
            if (top >= client.bottom) break;
            const Row& row = rows[static_cast<size_t>(r)];
            const win::RECT rect{0, top, right, top + height};
            const bool selected = row.item == mSelected && showSelection;
            const UINT state = (selected ? CDIS_SELECTED : 0) | (row.item == mHot ? CDIS_HOT : 0) |
                               (row.item == mSelected && Focused() ? CDIS_FOCUS : 0);
            // Set afresh for each row before the parent is asked, so it can override them and its
            // changes do not carry over to the next row.
            draw.clrText = selected && Focused() ? kHighlightTextColor : kTextColor;
            // A selection kept visible without focus by TVS_SHOWSELALWAYS is drawn in grey.
            draw.clrTextBk = selected ? (Focused() ? kHighlightColor : win::RGB(217, 217, 217)) : mBack;
            LRESULT itemAnswer = CDRF_DODEFAULT;
            // Rows are announced only if the parent asked for it in its answer to the first stage.
            if (answer & CDRF_NOTIFYITEMDRAW) itemAnswer = CustomDraw(dc, CDDS_ITEMPREPAINT, rect, row.item, row.level, state, draw);
            if (!(itemAnswer & CDRF_SKIPDEFAULT)) PaintRow(dc, row, rect, selected, skinned, draw);
            if (itemAnswer & CDRF_NOTIFYPOSTPAINT) CustomDraw(dc, CDDS_ITEMPOSTPAINT, rect, row.item, row.level, state, draw);
        }
        if (ShowsScrollBar())
            DrawVScrollBar(dc, {right, 0, client.right, client.bottom}, static_cast<int32_t>(rows.size()), PageRows(), mFirst);
        if (answer & CDRF_NOTIFYPOSTPAINT) CustomDraw(dc, CDDS_POSTPAINT, client, nullptr, 0, 0, draw);
    }

    void PaintRow(gdi::Dc& dc, const Row& row, const win::RECT& rect, bool selected, bool skinned,
                  const NMTVCUSTOMDRAW& draw) {
        const int32_t indent = LevelIndent(row.level);
        win::RECT label;
        RectOf(row.item, true, &label);
        const win::RECT fill = (Style() & TVS_FULLROWSELECT) ? rect : label;
        // In the skin's pictures 0 is the background, 1 the hovered row and 2 the selected one;
        // selection wins over hover.
        if (skinned && (selected || row.item == mHot)) {
            skin::DrawControlPart(Hwnd(), skin::kTreeCut, selected ? 2 : 1, dc, fill);
        } else if (selected || draw.clrTextBk != mBack) {
            dc.FillSolidRect(fill, draw.clrTextBk);
        }
        if ((Style() & TVS_HASBUTTONS) && HasButton(*row.item) && indent >= kIndent) {
            // Centres the box in the last indent step: for an indent of 16, (16 - 9) / 2 = 3, so
            // it covers x from 3 to 11.
            const int32_t x = indent - kIndent + (kIndent - kButtonBox) / 2;
            const int32_t y = rect.top + (rect.Height() - kButtonBox) / 2;
            dc.FillSolidRect(x, y, kButtonBox, kButtonBox, kWindowColor);
            dc.FrameRect({x, y, x + kButtonBox, y + kButtonBox}, gdi::Brush::Solid(kBorderColor));
            dc.FillSolidRect(x + 2, y + kButtonBox / 2, kButtonBox - 4, 1, kTextColor);
            // The stroke above makes a minus; this one turns it into a plus for a collapsed item.
            if (!row.item->expanded) dc.FillSolidRect(x + kButtonBox / 2, y + 2, 1, kButtonBox - 4, kTextColor);
        }
        dc.SetTextColor(draw.clrText);
        // Starts 2 pixels inside the label, half of the 4 that RectOf adds, and may run on to the
        // end of the row.
        dc.DrawText(row.item->text, win::RECT{label.left + 2, rect.top, rect.right, rect.bottom},
                    gdi::DT_LEFT | gdi::DT_VCENTER | gdi::DT_SINGLELINE | gdi::DT_NOPREFIX);
    }

    std::vector<std::unique_ptr<TreeItem>> mRoots;
    // Holds the address of each item in the tree. Insert and Forget must keep it in step, since
    // handles are accepted or refused by it.
    std::unordered_set<const TreeItem*> mLive;
    TreeItem* mSelected = nullptr;
    TreeItem* mHot = nullptr;
    // Plain pointers into the tree, to be used only through Rows, which rebuilds the list when
    // mRowsValid is false.
    std::vector<Row> mRows;
    bool mRowsValid = false;
    // Index of the top row on screen, counted in rows and not pixels.
    int32_t mFirst = 0;
    int32_t mItemHeight = 0;
    gdi::ColorRef mBack = kWindowColor;
};

}  // namespace

// Windows sends WM_LBUTTONDBLCLK only to classes with CS_DBLCLKS; Press needs it to toggle a
// branch on a double click.
void RegisterTreeClass() { RegisterControlClass("SysTreeView32", &ControlProc<TreeControl>, win::CS_DBLCLKS, win::IDC_ARROW); }

}  // namespace detail
}  // namespace ui
